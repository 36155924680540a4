#include "app/headless.h"

#include <fmt/format.h>

#include <fstream>

#include "app/session.h"
#include "engine/core/log.h"

namespace graze::app {

RunResult RunHeadless(const Options& options) {
    RunResult result;
    engine::log::MemorySink journal;
    Session session;
    if (std::string err = session.Open(options); !err.empty()) {
        result.exitCode = 1;
        result.error = err;
        return result;
    }
    engine::World& world = session.world();
    for (int i = 0; i < options.frames; ++i) world.Step(options.fixedDt);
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
