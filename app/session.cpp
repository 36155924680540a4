/*
 * Builds a world ready to play from the options and owns it together with its save. Open works in
 * steps: the save is opened and seeded, the world is made and given its services, content is
 * registered, and a scene is loaded last. A step that fails returns its reason and ends Open
 * there, leaving what was built to the destructor. The world holds a plain pointer to the save, so
 * the save has to outlive it.
 */
#include "app/session.h"

#include <fmt/format.h>

#include <exception>
#include <filesystem>

#include "app/demo_scene.h"
#include "engine/input/gesture.h"
#include "engine/input/input.h"
#include "engine/input/text_keyboard.h"
#include "engine/platform/platform.h"
#include "engine/storage/holding_prefs.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_system.h"
#include "game/content/assembly/content.h"
#include "game/content/data/tuning.h"
#include "game/content/data/ui_layouts.h"
#include "game/framework/tk_bootstrapper.h"
#include "game/services/journal.h"
#include "game/services/tk_config.h"

namespace graze::app {

std::string DefaultAssetsFolder() {
#ifdef __EMSCRIPTEN__
    return "/assets";  // embedded in the page
#else
    // The build lays the assets beside the app folder: build/<preset>/assets.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "assets";
    // The first parent_path drops the program's name and the second its folder:
    // /build/dev/app/graze gives /build/dev/assets. When the link cannot be read, the relative
    // "assets" depends on the working directory.
    return (exe.parent_path().parent_path() / "assets").string();
#endif
}

bool IsReleaseBuild() {
#ifdef GRAZE_RELEASE
    return true;
#else
    return false;
#endif
}

// Takes the kind of build as an argument and not from the macro, so either result can be had in
// one build.
engine::BuildMode HostBuildMode(bool releaseBuild) {
    return releaseBuild ? engine::BuildMode::Store : engine::BuildMode::Development;
}

Session::Session() = default;

Session::~Session() {
    // The world goes first: its quit and destruction hooks may still save.
    _world.reset();
}

std::string Session::Open(const Options& options) {
    const std::string folder = options.saveDir.empty() ? engine::storage::DefaultSaveFolder() : options.saveDir;
    try {
        // A save that stops taking writes mid-run keeps play going: the values wait in memory.
        _prefs = engine::storage::KeepRefusedWrites(engine::storage::OpenPrefs(folder));
    } catch (const std::exception& e) {
        return fmt::format("cannot open the save in '{}': {}", folder, e.what());
    }
    try {
        // Seeds are written before the world exists, so the game finds them at startup like values
        // saved by an earlier run.
        for (const SeedPref& p : options.prefs) {
            switch (p.type) {
                case SeedPref::Type::Int: _prefs->SetInt(p.name, p.intValue); break;
                case SeedPref::Type::Float: _prefs->SetFloat(p.name, p.floatValue); break;
                case SeedPref::Type::String: _prefs->SetString(p.name, p.stringValue); break;
            }
        }
    } catch (const std::exception& e) {
        return fmt::format("cannot seed the save in '{}': {}", folder, e.what());
    }
    _world = std::make_unique<engine::World>(options.seed);
    _world->time().SetFixedDeltaTime(options.fixedDt);
    // Lends the save without giving it away: `_prefs` stays the owner.
    _world->Provide<engine::storage::Prefs>(_prefs.get());
    _world->Emplace<engine::Input>(*_world);
    engine::HostTextKeyboard::Install(*_world);
    engine::Platform& platform = _world->Emplace<engine::Platform>(
        *_prefs, engine::PlatformSettings{.buildMode = HostBuildMode(IsReleaseBuild())});
    platform.SetScreenSize(options.screenWidth, options.screenHeight);
    _world->Emplace<Tarvek::Velkit::Journal>(folder + "/" + Tarvek::Velkit::Journal::kFileName);
    const std::string assets = options.assetsDir.empty() ? DefaultAssetsFolder() : options.assetsDir;
    // Loaded into a local first and put into the world only on success, so a failed load leaves no
    // half-read config there.
    Tarvek::Velkit::TKConfig config;
    if (std::string err = Tarvek::Velkit::TKConfig::Load(assets + "/" + Tarvek::Velkit::TKConfig::kAssetPath, config);
        !err.empty())
        return err;
    _world->Emplace<Tarvek::Velkit::TKConfig>(config);
    if (std::string why;
        !engine::ui::UISystem::Of(*_world).LoadDefaultFont(assets + "/" + engine::ui::kDefaultFontAsset, &why))
        return fmt::format("cannot load the interface font: {}", why);
    engine::ui::UISystem::Of(*_world).AttachInput();
    if (std::string err = Tarvek::content::InstallTuning(*_world, assets); !err.empty()) return err;
    if (std::string err = Tarvek::content::InstallUiLayouts(*_world, assets); !err.empty()) return err;
    _world->Emplace<engine::GestureHost>(*_world);
    if (std::string err = Tarvek::content::Register(*_world); !err.empty()) return err;
    Tarvek::Velkit::TKBootstrapper::ExecuteTKManager(*_world);
    RegisterDemoScene(*_world);
    // Loaded after the services, tuning, layouts and content are in place, and after the demo
    // scene is registered so that it can be asked for by name.
    const std::string scene = options.scene.empty() ? Tarvek::content::kLevelScene : options.scene;
    if (!_world->LoadScene(scene)) return fmt::format("there is no scene named \"{}\"", scene);
    return {};
}

void Session::Quit() {
    // The world is null until Open has got past the save, and quitting then does nothing.
    if (_world) _world->Quit();
}

// Needs an Open that got as far as opening the save, as `_prefs` is used without a test.
nlohmann::json Session::PrefsJson() const {
    // Starts as an object because a default JSON value is null: an empty save then reads as {}.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& e : _prefs->Entries()) {
        switch (e.type) {
            case engine::storage::PrefType::Int: out[e.key] = e.intValue; break;
            case engine::storage::PrefType::Float: out[e.key] = e.floatValue; break;
            case engine::storage::PrefType::String: out[e.key] = e.stringValue; break;
        }
    }
    return out;
}

}  // namespace graze::app
