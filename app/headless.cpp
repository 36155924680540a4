/*
 * Runs the game for a set number of fixed steps without a window and gathers the outcome in a
 * RunResult. The GL context and the script are prepared first, then the session opens, and each
 * turn of the loop feeds the script's input before stepping the world. A screenshot is taken
 * between steps, or after the loop if its frame was not reached. Script file errors give exit code
 * 2, other failures 1.
 */
#include "app/headless.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

#include "app/egl/headless_context.h"
#include "app/script.h"
#include "app/session.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "game/framework/dump.h"

namespace graze::app {

RunResult RunHeadless(const Options& options) {
    RunResult result;
    engine::log::MemorySink journal;
    // The GL context comes first: the renderer makes its resources in it.
    std::unique_ptr<::app::egl::HeadlessContext> gl;
    // `gl` is declared before the session, so it is destroyed after it: the world goes while the
    // context still exists.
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
        std::string text;
        if (std::string err = ReadScriptFile(options.scriptFile, text); !err.empty()) {
            result.exitCode = 2;
            result.error = err;
            return result;
        }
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
    // Picks the first frame boundary at or after the asked time. 1 s at 0.02 s a frame gives
    // ceil(50 - 0.0001) = 50 steps before the shot; the 1e-4 keeps a quotient such as 50.00000001
    // from becoming 51. A negative time leaves the shot after the last frame.
    if (gl && options.screenshotAt >= 0) {
        // The command line bounds --at and --fixed-dt, so the frame fits; the clamp keeps it so.
        const double frame = std::ceil(static_cast<double>(options.screenshotAt) / options.fixedDt - 1e-4);
        shotFrame = static_cast<int>(std::clamp(frame, 0.0, static_cast<double>(kMaxFrames)));
        // The run is lengthened to reach the shot but never shortened: 30 frames with a shot at 50
        // makes 50 steps.
        frames = std::max(frames, shotFrame);
    }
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
        // Comes before the script's input for this turn, so the picture shows the world after
        // exactly `i` steps.
        if (gl && i == shotFrame) takeScreenshot();
        // A script that quits ends the run there.
        if (script && !script->Apply(world, world.time().unscaledTime())) break;
        world.Step(options.fixedDt);
    }
    // Covers a shot due at the very end, where `i` never equals `shotFrame`, and a script that
    // quit before it.
    if (gl && !shot) takeScreenshot();
    Tarvek::Dump::Of(world).Write(world, result.dump);
    // A headless run ends the way closing the window does: through the quit hooks.
    session.Quit();

    nlohmann::json& dump = result.dump;
    dump["frames"] = world.time().frameCount();
    dump["time"] = world.time().time();
    // Read after Quit, so values the quit hooks saved are included.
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
