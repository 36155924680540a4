#pragma once
// The headless runner: the real game without a window, at a fixed frame time, ending with a
// JSON dump of what happened.
#include <nlohmann/json.hpp>

#include <string>

#include "app/cli.h"

namespace graze::app {

struct RunResult {
    int exitCode = 0;
    nlohmann::json dump;
    std::string error;
};

RunResult RunHeadless(const Options& options);

}  // namespace graze::app
