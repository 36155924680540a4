#include "app/headless.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/egl/headless_context.h"
#include "app/script.h"
#include "app/session.h"
#include "engine/core/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/renderer.h"
#include "game/fields/grass_manager.h"
#include "game/flow/game.h"
#include "game/player/animal.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/progression/data_manager.h"

namespace graze::app {

namespace {

// The game's state as a tester reads it, enumerations by their names.
void GameDump(engine::World& world, nlohmann::json& dump, int bladesCut) {
    using namespace Tarvek;
    if (auto* game = world.FindObjectOfType<Game>(true)) {
        dump["state"] = Name(game->state());
        dump["gameplay"] = Name(game->currentState());
        dump["fieldMax"] = game->CurrentFieldMax();
    }
    if (auto* data = world.FindObjectOfType<DataManager>(true)) dump["level"] = data->GetLevel();
    if (auto* player = world.FindObjectOfType<Player>(true)) {
        const glm::vec3 p = player->transform().position();
        dump["player"] = {p.x, p.y, p.z};
        if (player->currentAnimal) {
            dump["animal"] = Name(player->currentAnimal->myType);
            dump["evolution"] = player->currentAnimal->GetEvolutionLevel();
            if (player->currentAnimal->animalModel) dump["model"] = player->currentAnimal->animalModel->name();
        }
        if (player->agent) dump["speed"] = player->agent->speed;
        dump["herd"] = player->babies.size();
        if (player->currentAnimal) dump["radius"] = player->currentAnimal->radius();
    }
    if (auto* cam = world.FindObjectOfType<Cam>(true)) dump["camera"] = Name(cam->currentPos);
    dump["bladesCut"] = bladesCut;
}

}  // namespace

RunResult RunHeadless(const Options& options) {
    RunResult result;
    engine::log::MemorySink journal;
    // The GL context comes first: the renderer makes its resources in it.
    std::unique_ptr<::app::egl::HeadlessContext> gl;
    if (!options.screenshotFile.empty()) {
        std::string err;
        gl = ::app::egl::HeadlessContext::Create(options.screenWidth, options.screenHeight, &err, 4);
        if (!gl) {
            result.exitCode = 1;
            result.error = fmt::format("cannot render the screenshot: {}", err);
            return result;
        }
    }
    std::optional<ScriptPlayer> script;
    if (!options.scriptFile.empty()) {
        std::ifstream in(options.scriptFile);
        if (!in) {
            result.exitCode = 2;
            result.error = fmt::format("cannot read the script '{}'", options.scriptFile);
            return result;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Script parsed;
        if (std::string err = ParseScript(text, options.scriptFile, parsed); !err.empty()) {
            result.exitCode = 2;
            result.error = err;
            return result;
        }
        script.emplace(std::move(parsed), options.screenHeight);
    }
    Session session;
    if (std::string err = session.Open(options); !err.empty()) {
        result.exitCode = 1;
        result.error = err;
        return result;
    }
    engine::World& world = session.world();
    int frames = options.frames;
    int shotFrame = frames;  // after the last frame
    if (gl && options.screenshotAt >= 0) {
        shotFrame = static_cast<int>(std::ceil(options.screenshotAt / options.fixedDt - 1e-4));
        frames = std::max(frames, shotFrame);
    }
    // Counted from the fields' own event, so the dump says what was really mowed.
    int bladesCut = 0;
    if (Tarvek::GrassManager* fields = Tarvek::GrassManager::Instance.get())
        fields->onGrassCutted.Subscribe(&fields->gameObject(), [&bladesCut](float) { ++bladesCut; });
    bool shot = false;
    auto takeScreenshot = [&] {
        shot = true;
        gl->MakeCurrent();
        engine::render::Renderer::Of(world).Render({gl->width(), gl->height()});
        std::string err;
        if (!gl->SaveScreenshot(options.screenshotFile, &err)) {
            result.exitCode = 1;
            result.error = err;
        }
        result.dump["screenshot"] = options.screenshotFile;
        result.dump["drawCalls"] = engine::render::Renderer::Of(world).stats().drawCalls;
    };
    for (int i = 0; i < frames; ++i) {
        if (gl && i == shotFrame) takeScreenshot();
        // A script that quits ends the run there.
        if (script && !script->Apply(world, world.time().unscaledTime())) break;
        world.Step(options.fixedDt);
    }
    if (gl && !shot) takeScreenshot();
    GameDump(world, result.dump, bladesCut);
    // A headless run ends the way closing the window does: through the quit hooks.
    session.Quit();

    nlohmann::json& dump = result.dump;
    dump["frames"] = world.time().frameCount();
    dump["time"] = world.time().time();
    dump["prefs"] = session.PrefsJson();
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& line : journal.lines()) lines.push_back(line.text);
    dump["log"] = lines;

    if (!options.dumpFile.empty()) {
        std::ofstream out(options.dumpFile, std::ios::trunc);
        out << dump.dump(2) << '\n';
        if (!out) {
            result.exitCode = 1;
            result.error = fmt::format("cannot write the dump to '{}'", options.dumpFile);
        }
    }
    return result;
}

}  // namespace graze::app
