// Whole runs over a save that holds values outside their ranges, and over tuning outside its own:
// the run ends cleanly with the clamped values in the dump, or stops the start with the message.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "app/headless.h"

namespace fs = std::filesystem;

namespace {

// Removes what an earlier run may have left but does not make the folder; a test that puts files
// there itself makes it first.
fs::path TempFolder(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("graze-ranges-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(p);
    return p;
}

// Counts the log lines that contain the text, each once, so a case may give just a part of the
// message.
int CountLines(const nlohmann::json& log, const std::string& text) {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const nlohmann::json& line) {
        return line.get<std::string>().find(text) != std::string::npos;
    }));
}

// One saved value outside its range, with the value the dump must show in its place and the log
// line that must report it.
struct RunCase {
    const char* name;  // of the saved key
    int value;
    const char* field;  // in the dump
    int expected;
    const char* line;
};

// Lets GoogleTest print a case as "LEVEL1=-5" when it fails, instead of the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const RunCase& c) { return os << c.name << "=" << c.value; }

class SavedOutOfRange : public testing::TestWithParam<RunCase> {};

TEST_P(SavedOutOfRange, RunEndsCleanlyWithTheClampedValue) {
    const RunCase& c = GetParam();
    // The name carries the key and the sign of the value. Two cases with the same key and sign get
    // the same path in one process, which works because the path is cleared first.
    const fs::path save = TempFolder(std::string(c.name) + std::to_string(c.value < 0 ? -1 : 1));
    graze::app::Options o;
    o.headless = true;
    o.frames = 120;
    o.saveDir = save.string();
    o.assetsDir = GRAZE_ASSETS_DIR;
    o.prefs.push_back({c.name, graze::app::SeedPref::Type::Int, c.value, 0, ""});
    const auto r = graze::app::RunHeadless(o);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.dump["frames"], 120);
    EXPECT_EQ(r.dump[c.field], c.expected);
    // Exactly one line: the clamp must be reported, and not again on later frames.
    EXPECT_EQ(CountLines(r.dump["log"], c.line), 1) << r.dump["log"].dump(1);
    fs::remove_all(save);
}

// Covers values above and below the ranges, up to both ends of an int. The lowest int is written
// as a subtraction because 2147483648 does not fit an int. The cases are named by their index, as
// keys repeat and test names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Runs, SavedOutOfRange,
    testing::Values(
        RunCase{"LEVEL1", 99999999, "level", 100000,
                "DataManager: saved LEVEL1 = 99999999 is outside 1..100000; playing with 100000"},
        RunCase{"LEVEL1", -5, "level", 1, "DataManager: saved LEVEL1 = -5 is outside 1..100000; playing with 1"},
        RunCase{"LEVEL1", -2147483647 - 1, "level", 1,
                "DataManager: saved LEVEL1 = -2147483648 is outside 1..100000; playing with 1"},
        RunCase{"LITTLEANIMALNUMBER1", 2147483647, "herd", 5000,
                "DataManager: saved LITTLEANIMALNUMBER1 = 2147483647 is outside 0..5000; playing with 5000"},
        RunCase{"LITTLEANIMALNUMBER1", -7, "herd", 0, "saved LITTLEANIMALNUMBER1 = -7 is outside 0..5000"},
        RunCase{"CURRENTMAXFIELD1", -3, "fieldMax", 0, "saved CURRENTMAXFIELD1 = -3 is outside 0..100000"}),
    [](const testing::TestParamInfo<RunCase>& info) { return "Case" + std::to_string(info.index); });

#ifdef GRAZE_BINARY
// Seeds the value through --pref as key=type:value, in a process of its own. The dump and the save
// folder "s" lie under one folder, so a single removal clears both.
TEST(SavedOutOfRange, TheRunnersOwnCommandLineCarriesAHugeHerdToACleanExit) {
    const fs::path save = TempFolder("cli-herd");
    fs::create_directories(save);
    const fs::path dump = save / "out.json";
    const std::string cmd = std::string(GRAZE_BINARY) + " --headless --frames 60 --save-dir " + (save / "s").string() +
                            " --dump " + dump.string() + " --assets " + GRAZE_ASSETS_DIR +
                            " --pref LITTLEANIMALNUMBER1=int:2147483647 >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_EQ(WEXITSTATUS(status), 0);
    nlohmann::json out;
    std::ifstream(dump) >> out;
    EXPECT_EQ(out["herd"], 5000);
    EXPECT_EQ(out["prefs"]["LITTLEANIMALNUMBER1"], 5000) << "the herd is saved again as it was rebuilt";
    fs::remove_all(save);
}
#endif

// 1e38 still fits a float, whose largest value is about 3.4e38, so it is the range check and not
// an overflow that must stop the start.
TEST(TuningOutOfRange, StopsTheStartBeforePlayWithItsMessage) {
    const fs::path save = TempFolder("badspeed");
    const fs::path assets = save / "assets";
    fs::create_directories(save);
    fs::copy(GRAZE_ASSETS_DIR, assets, fs::copy_options::recursive);
    nlohmann::json stats;
    std::ifstream(assets / "tuning" / "stats.json") >> stats;
    stats["TestStatsUtils"]["playerBaseSpeed"] = 1e38;
    // The statement that read the file has closed it by now, so it can be emptied and written
    // again.
    std::ofstream(assets / "tuning" / "stats.json", std::ios::trunc) << stats.dump(2);
    graze::app::Options o;
    o.headless = true;
    o.frames = 1;
    o.saveDir = (save / "save").string();
    o.assetsDir = assets.string();
    const auto r = graze::app::RunHeadless(o);
    EXPECT_EQ(r.exitCode, 1);
    // The whole message is compared, with the path of the edited copy in front, so that the file
    // and the setting to correct are both named.
    EXPECT_EQ(r.error, (assets / "tuning" / "stats.json").string() +
                           ": TestStatsUtils.playerBaseSpeed: expected a number above 0 and at most 500, got 1e+38");
    fs::remove_all(save);
}

}  // namespace
