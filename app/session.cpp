#include "app/session.h"

#include <fmt/format.h>

#include <exception>

#include "game/content/content.h"
#include "game/framework/tk_bootstrapper.h"

namespace graze::app {

Session::Session() = default;

Session::~Session() {
    // The world goes first: its quit and destruction hooks may still save.
    _world.reset();
}

std::string Session::Open(const Options& options) {
    const std::string folder = options.saveDir.empty() ? engine::storage::DefaultSaveFolder() : options.saveDir;
    try {
        _prefs = engine::storage::OpenPrefs(folder);
    } catch (const std::exception& e) {
        return fmt::format("cannot open the save in '{}': {}", folder, e.what());
    }
    _world = std::make_unique<engine::World>(options.seed);
    _world->time().SetFixedDeltaTime(options.fixedDt);
    _world->Provide<engine::storage::Prefs>(_prefs.get());
    if (std::string err = Tarvek::content::Register(*_world); !err.empty()) return err;
    Tarvek::Velkit::TKBootstrapper::ExecuteTKManager(*_world);
    if (!_world->LoadScene(Tarvek::content::kLevelScene)) return "the level scene could not be built";
    return {};
}

void Session::Quit() {
    if (_world) _world->Quit();
}

nlohmann::json Session::PrefsJson() const {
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
