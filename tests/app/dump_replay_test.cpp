// Recorded runs replayed: the same scripts, seeds and seeded saves must end in the same state as
// when the recordings in dumps/ were made. A change of play shows here as a field that moved.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/cli.h"
#include "app/headless.h"

namespace fs = std::filesystem;

namespace {

struct Recording {
    const char* name;
    std::vector<std::string> args;  // the runner's own options, as a tester would type them
};

const fs::path kDumps = fs::path(GRAZE_SOURCE_DIR) / "tests/app/dumps";

// The fields the recording holds, read from a run now: what a run prints that is not play (the
// log's wording, the device's identity, the wall clock) was never recorded, and fields added to the
// dump since are not compared.
nlohmann::json PlayOf(const nlohmann::json& dump, const nlohmann::json& recorded) {
    nlohmann::json play = nlohmann::json::object();
    for (const auto& [key, value] : recorded.items())
        if (dump.contains(key)) play[key] = dump[key];
    play["prefs"].erase("DEVICEID");
    play["prefs"].erase("TIMESTAMP1");
    return play;
}

class DumpReplay : public testing::TestWithParam<Recording> {};

TEST_P(DumpReplay, EndsWhereTheRecordingEnded) {
    const Recording& rec = GetParam();
    const fs::path save =
        fs::temp_directory_path() / (std::string("graze-replay-") + rec.name + "-" + std::to_string(getpid()));
    fs::remove_all(save);
    std::vector<std::string> args = {"--headless", "--save-dir", save.string(), "--assets", GRAZE_ASSETS_DIR};
    for (const std::string& a : rec.args)
        args.push_back(a.rfind("dumps/", 0) == 0 ? (kDumps / a.substr(6)).string() : a);
    const auto parsed = graze::app::ParseCommandLine(args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto r = graze::app::RunHeadless(*parsed.options);
    ASSERT_EQ(r.exitCode, 0) << r.error;

    std::ifstream in(kDumps / (std::string(rec.name) + ".json"));
    ASSERT_TRUE(in) << "no recording for " << rec.name;
    const nlohmann::json recorded = nlohmann::json::parse(in);
    const nlohmann::json now = PlayOf(r.dump, recorded);
    EXPECT_EQ(now, recorded) << "differences (recording -> now): " << nlohmann::json::diff(recorded, now).dump();
    fs::remove_all(save);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, DumpReplay,
    testing::Values(Recording{"idle", {"--frames", "300", "--seed", "1"}},
                    Recording{"forward60", {"--frames", "3600", "--seed", "1", "--script", "dumps/forward.jsonl"}},
                    Recording{"turns", {"--frames", "1800", "--seed", "7", "--script", "dumps/turns.jsonl"}},
                    Recording{
                        "elephant",
                        {"--frames", "1200", "--seed", "3", "--script", "dumps/forward.jsonl", "--pref",
                         "PREVIOUSANIMAL1=int:2", "--pref", "LEVEL1=int:3", "--pref", "LITTLEANIMALNUMBER1=int:12"}},
                    Recording{"herd40",
                              {"--frames", "900", "--seed", "5", "--script", "dumps/turns.jsonl", "--pref",
                               "LITTLEANIMALNUMBER1=int:40", "--pref", "LEVELANIMAL01=int:30"}}),
    [](const testing::TestParamInfo<Recording>& info) { return std::string(info.param.name); });

}  // namespace
