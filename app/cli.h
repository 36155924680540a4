#pragma once
// The command line of the game binary: what to run and how, checked before anything starts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace graze::app {

// A value a tester seeds into the store before the game starts, under its stored name.
struct SeedPref {
    std::string name;
    enum class Type { Int, Float, String } type = Type::Int;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Options {
    bool headless = false;
    int frames = 60;
    float fixedDt = 1.0f / 60.0f;
    uint64_t seed = 1;
    std::string saveDir;  // empty: the user's data folder
    std::string dumpFile;
    int screenWidth = 1080;  // a common phone, portrait
    int screenHeight = 2340;
    int windowWidth = 540;  // the desktop window: half a phone
    int windowHeight = 1170;
    std::string screenshotFile;
    float screenshotAt = -1;  // seconds of game time; below 0: after the last frame
    std::string scene;        // empty: the level
    std::string assetsDir;    // empty: the assets folder beside the build's app folder
    std::string scriptFile;
    std::vector<SeedPref> prefs;
    bool help = false;
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;  // why parsing failed, for the usage message
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string Usage();

}  // namespace graze::app
