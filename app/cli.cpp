/*
 * Turns the words of the command line into an Options value, or into one message saying why it
 * could not. A static table maps a flag name to whether it takes a value and to a setter that
 * checks the text and stores it. ParseCommandLine walks the arguments, splits off an inline value,
 * looks the name up and runs the setter on an Options that starts with its defaults. An empty
 * string from a setter means success, and the first error ends parsing. Checks look at one flag at
 * a time, so no rule here ties two flags together.
 */
#include "app/cli.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

namespace graze::app {
namespace {

// Accepts a decimal whole number that fills the entire text. from_chars takes no leading space or
// plus sign and reports overflow through ec. It stores what it has read before the end is checked,
// so "12x" returns false yet leaves 12 in out: use out only after true.
bool ParseInt(const std::string& text, long long& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
}

bool ParseFloat(const std::string& text, float& out) {
    // from_chars for floats is missing in the browser's libc++; strtof with a full-match check.
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    // The end must match the full length, so "1/60" fails at the slash. isfinite drops "nan",
    // "inf" and overflow such as "1e99"; NaN in particular would slip through the callers' range
    // tests, as its comparisons with < and > are false.
    return end == text.c_str() + text.size() && std::isfinite(out);
}

using Setter = std::function<std::string(Options&, const std::string&)>;

// One table row. When takesValue is false, the setter gets an empty string and ignores it. A
// setter returns the error text, or an empty string once the option is stored.
struct Flag {
    bool takesValue;
    Setter set;
};

// The table is built on the first call and shared from then on, so iterators into it stay valid
// between the two calls ParseCommandLine makes. To add a flag, add a row here, a field in Options
// and a line in Usage.
const std::map<std::string, Flag>& Flags() {
    static const std::map<std::string, Flag> flags = {
        {"--headless",
         {false,
          [](Options& o, const std::string&) {
              o.headless = true;
              return std::string();
          }}},
        {"--help",
         {false,
          [](Options& o, const std::string&) {
              o.help = true;
              return std::string();
          }}},
        {"--frames",
         {true,
          [](Options& o, const std::string& v) {
              long long n = 0;
              // ParseInt runs first, so n is compared only once it holds a full number. The upper
              // limit also makes the cast to int below lossless.
              if (!ParseInt(v, n) || n < 0 || n > kMaxFrames)
                  return fmt::format("--frames expects a count of frames from 0 to {}, got '{}'", kMaxFrames, v);
              o.frames = static_cast<int>(n);
              return std::string();
          }}},
        {"--fixed-dt",
         {true,
          [](Options& o, const std::string& v) {
              float s = 0;
              if (!ParseFloat(v, s) || s < kMinFixedDt || s > kMaxFixedDt)
                  return fmt::format("--fixed-dt expects seconds per frame from {} to {}, got '{}'", kMinFixedDt,
                                     kMaxFixedDt, v);
              o.fixedDt = s;
              return std::string();
          }}},
        {"--seed",
         {true,
          [](Options& o, const std::string& v) {
              long long n = 0;
              // The negative check matters because the value is cast to unsigned: -1 would become
              // 2^64-1. A number above 2^63-1 already fails in ParseInt, which cannot fit it in a
              // long long.
              if (!ParseInt(v, n) || n < 0 || n > kMaxSeed)
                  return fmt::format("--seed expects a whole number from 0 to {}, got '{}'", kMaxSeed, v);
              o.seed = static_cast<uint64_t>(n);
              return std::string();
          }}},
        {"--save-dir",
         {true,
          [](Options& o, const std::string& v) {
              if (v.empty()) return std::string("--save-dir expects a folder");
              o.saveDir = v;
              return std::string();
          }}},
        {"--screenshot",
         {true,
          [](Options& o, const std::string& v) {
              if (v.empty()) return std::string("--screenshot expects a PNG file name");
              o.screenshotFile = v;
              return std::string();
          }}},
        {"--at",
         {true,
          [](Options& o, const std::string& v) {
              float s = 0;
              // Refusing negatives keeps the default of -1 out of the user's reach, so a value
              // below 0 still means that no time was given.
              if (!ParseFloat(v, s) || s < 0 || s > kMaxScreenshotAt)
                  return fmt::format("--at expects seconds from 0 to {}, got '{}'", kMaxScreenshotAt, v);
              o.screenshotAt = s;
              return std::string();
          }}},
        {"--screen",
         {true,
          [](Options& o, const std::string& v) {
              long long w = 0, h = 0;
              const size_t x = v.find('x');
              // The npos test must come first, since x + 1 would wrap to 0 and parse the whole
              // text as the height. "800x600" splits at index 3 into 800 and 600; "800x600x2"
              // fails because "600x2" is not a whole number.
              if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) ||
                  w < kMinScreenSide || h < kMinScreenSide || w > kMaxScreenSide || h > kMaxScreenSide)
                  return fmt::format("--screen expects WIDTHxHEIGHT, each side from {} to {} pixels, got '{}'",
                                     kMinScreenSide, kMaxScreenSide, v);
              o.screenWidth = static_cast<int>(w);
              o.screenHeight = static_cast<int>(h);
              return std::string();
          }}},
        {"--scene",
         {true,
          [](Options& o, const std::string& v) {
              if (v.empty()) return std::string("--scene expects a scene name");
              o.scene = v;
              return std::string();
          }}},
        {"--assets",
         {true,
          [](Options& o, const std::string& v) {
              if (v.empty()) return std::string("--assets expects a folder");
              o.assetsDir = v;
              return std::string();
          }}},
        {"--script",
         {true,
          [](Options& o, const std::string& v) {
              if (v.empty()) return std::string("--script expects a file of JSON lines");
              o.scriptFile = v;
              return std::string();
          }}},
        {"--pref",
         {true,
          [](Options& o, const std::string& v) {
              const std::string form = "--pref expects NAME=int:V, NAME=float:V or NAME=string:V";
              const size_t eq = v.find('=');
              // The colon is searched for after the equals sign, so a name may contain one. For
              // "gold=int:8", eq is 4 and colon is 8, which gives the name "gold", the type "int"
              // and the value "8". In "motd=string:a=b:c" the value is "a=b:c", as later
              // separators belong to it.
              const size_t colon = eq == std::string::npos ? eq : v.find(':', eq);
              // An empty name is refused here, but an empty value is not: "motd=string:" stores an
              // empty string.
              if (eq == 0 || eq == std::string::npos || colon == std::string::npos)
                  return fmt::format("{}, got '{}'", form, v);
              SeedPref p;
              p.name = v.substr(0, eq);
              const std::string type = v.substr(eq + 1, colon - eq - 1);
              const std::string value = v.substr(colon + 1);
              long long n = 0;
              if (type == "int") {
                  if (!ParseInt(value, n) || n < INT32_MIN || n > INT32_MAX)
                      return fmt::format("--pref {}: '{}' is not a whole number", p.name, value);
                  p.type = SeedPref::Type::Int;
                  p.intValue = static_cast<int>(n);
              } else if (type == "float") {
                  if (!ParseFloat(value, p.floatValue))
                      return fmt::format("--pref {}: '{}' is not a number", p.name, value);
                  p.type = SeedPref::Type::Float;
              } else if (type == "string") {
                  p.type = SeedPref::Type::String;
                  p.stringValue = value;
              } else {
                  return fmt::format("{}, got the type '{}'", form, type);
              }
              // Appends where the other setters overwrite, so repeated --pref flags add up in the
              // order given, duplicates included. A value that failed its check has returned
              // before this point and leaves no entry.
              o.prefs.push_back(p);
              return std::string();
          }}},
        {"--dump",
         {true,
          [](Options& o, const std::string& v) {
              if (v.empty()) return std::string("--dump expects a file name");
              o.dumpFile = v;
              return std::string();
          }}},
    };
    return flags;
}

}  // namespace

// Later flags overwrite earlier ones, except for --pref. On failure the half-filled Options is
// dropped and the result carries just the message, so callers test options before using it.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Splits at the first equals sign, so "--pref=gold=int:8" keeps "gold=int:8" as its value.
        // inlineValue is kept apart from value because "--headless=" has an empty value and must
        // still be refused.
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        auto it = Flags().find(name);
        if (it == Flags().end()) return {std::nullopt, fmt::format("unknown option '{}'", args[i])};
        if (it->second.takesValue && !inlineValue) {
            if (i + 1 >= args.size()) return {std::nullopt, fmt::format("{} needs a value", name)};
            // Moves the loop past the value, so that word is not looked up as a flag. It is taken
            // as it stands: in "--frames -5" the -5 reaches the setter and fails the range check
            // there.
            value = args[++i];
        } else if (!it->second.takesValue && inlineValue) {
            return {std::nullopt, fmt::format("{} takes no value", name)};
        }
        if (std::string err = it->second.set(o, value); !err.empty()) return {std::nullopt, err};
    }
    return {o, {}};
}

// One literal joined from adjacent pieces. The ranges and defaults are typed in by hand, so a
// change to the constants or to the defaults of Options must be repeated here.
std::string Usage() {
    return "usage: graze [--headless] [--frames N] [--fixed-dt S] [--seed N] [--save-dir DIR] [--dump FILE]\n"
           "             [--screenshot FILE [--at SECONDS]] [--screen WxH] [--scene NAME]\n"
           "             [--script FILE] [--pref NAME=TYPE:VALUE]... [--assets DIR]\n"
           "  --headless      run without a window (tests, replays, the autoplay bot)\n"
           "  --frames N      frames to run headless, 0 to 100000000 (default 60)\n"
           "  --fixed-dt S    seconds per headless frame, 0.0001 to 1 (default 1/60)\n"
           "  --seed N        random seed, 0 to 2^63-1 (default 1)\n"
           "  --save-dir DIR  where the save lives (default: the user's data folder)\n"
           "  --dump FILE     write the final state as JSON\n"
           "  --screenshot F  headless: render one frame to the PNG file F\n"
           "  --at SECONDS    when to take the screenshot, 0 to 3600 (default: after the last frame)\n"
           "  --screen WxH    headless screen size in pixels, each side 16 to 8192 (default 1080x2340)\n"
           "  --script FILE   headless: replay the timed inputs in FILE (JSON lines; a regular file of 4 MB at most)\n"
           "  --pref N=T:V    seed the save before start: N=int:8, N=float:0.5, N=string:text (repeatable)\n"
           "  --assets DIR    where the game's data lives (default: beside the binary)\n"
           "  --scene NAME    the scene to run (default: the level; \"Demo\" shows the engine's demo)\n";
}

}  // namespace graze::app
