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

// The ranges of the numeric options; a value outside (or NaN, or inf) is refused with the range.
inline constexpr long long kMaxFrames = 100000000;  // --frames: 0 to this (about 19 days at 60 fps)
inline constexpr float kMinFixedDt = 1e-4f;         // --fixed-dt: seconds per frame, this to kMaxFixedDt
inline constexpr float kMaxFixedDt = 1.0f;
inline constexpr long long kMaxSeed = INT64_MAX;  // --seed: 0 to this
inline constexpr int kMinScreenSide = 16;         // --screen: each side this to kMaxScreenSide pixels
inline constexpr int kMaxScreenSide = 8192;
inline constexpr float kMaxScreenshotAt = 3600.0f;  // --at: 0 to this many seconds (an hour of game)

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
