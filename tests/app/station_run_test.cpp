// A whole visit to the upgrade station through the runner, as a player's finger would make it: from
// a fresh save, mow until building 0 opens, walk in, level the cow, browse to the elephant and buy
// it, ride it, upgrade a stat, leave, and play on.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/headless.h"

namespace fs = std::filesystem;

namespace {

struct StationRun : testing::Test {
    fs::path folder = fs::temp_directory_path() /
                      ("graze-station-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));

    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    graze::app::RunResult Run(int frames, const std::string& script, std::vector<graze::app::SeedPref> prefs) {
        graze::app::Options o;
        o.headless = true;
        o.frames = frames;
        o.saveDir = (folder / "save").string();
        o.assetsDir = GRAZE_ASSETS_DIR;
        o.prefs = std::move(prefs);
        std::ofstream(folder / "script.jsonl") << script;
        o.scriptFile = (folder / "script.jsonl").string();
        return graze::app::RunHeadless(o);
    }
};

bool Logged(const nlohmann::json& dump, const std::string& line) {
    const auto& log = dump["log"];
    return std::any_of(log.begin(), log.end(), [&](const nlohmann::json& l) { return l.get<std::string>() == line; });
}

bool Shown(const nlohmann::json& dump, const std::string& name) {
    const auto& ui = dump["ui"];
    return std::any_of(ui.begin(), ui.end(), [&](const nlohmann::json& o) { return o["name"] == name; });
}

}  // namespace

TEST_F(StationRun, AFreshSaveMowsTheStationOpenAndSpendsItsHerdThere) {
    // The herd a few fields of play would have made; the station itself opens through play.
    const std::vector<graze::app::SeedPref> herd = {
        {"LITTLEANIMALNUMBER1", graze::app::SeedPref::Type::Int, 60, 0, ""}};
    const std::string mow = "{\"at\": 0.5, \"drag\": {\"from\": [540, 1900], \"to\": [540, 1500], \"over\": 15}}\n";
    const auto mown = Run(60 * 20, mow, herd);
    ASSERT_EQ(mown.exitCode, 0) << mown.error;
    ASSERT_TRUE(mown.dump["buildingsOpen"][0].get<bool>()) << "six full stomachs on the first field open building 0";
    EXPECT_EQ(mown.dump["gameplay"], "PLAYING");
    const int mownHerd = mown.dump["herd"].get<int>();
    ASSERT_GE(mownHerd, 66);
    EXPECT_EQ(mown.dump["pendingUnlocks"], nlohmann::json::array({"UNICORN"})) << "offered to a fresh install";
    fs::remove_all(folder / "save");

    // The same play, then the visit. The unicorn every fresh install is offered is presented first
    // (about 2.5 s after walking in); the carousel then stands on it, five slots right of the cow.
    std::string visit = mow;
    const double in = 20;
    auto at = [&](double t, const std::string& line) {
        visit += "{\"at\": " + std::to_string(in + t) + ", " + line + "}\n";
    };
    at(0, "\"enter\": \"UpgradePlace\"");
    for (int i = 0; i < 5; ++i) at(4.0 + 0.7 * i, "\"click\": \"leftArrow\"");
    at(7.8, "\"click\": \"CustomButton0\"");
    at(8.6, "\"click\": \"rightArrow\"");
    at(9.3, "\"click\": \"rightArrow\"");
    at(10.0, "\"click\": \"CustomButton2\"");
    at(11.0, "\"press\": \"buttonUpgrade0\", \"for\": 0.5");
    const auto inside = Run(static_cast<int>(60 * (in + 11.8)), visit, herd);
    ASSERT_EQ(inside.exitCode, 0) << inside.error;
    EXPECT_EQ(inside.dump["gameplay"], "UPGRADING");
    EXPECT_EQ(inside.dump["camera"], "UPGRADE");
    EXPECT_TRUE(Shown(inside.dump, "ButtonLeave"));
    EXPECT_TRUE(Shown(inside.dump, "CustomButton2"));
    EXPECT_TRUE(Logged(inside.dump, "Custom event : Enter shop"));
    EXPECT_TRUE(Logged(inside.dump, "Unlocked UNICORN"));
    EXPECT_EQ(inside.dump["animal"], "ELEPHANT") << "bought and ridden at once";
    EXPECT_EQ(inside.dump["carousel"], "ELEPHANT");
    EXPECT_EQ(inside.dump["pendingUnlocks"], nlohmann::json::array());
    const auto& prefs = inside.dump["prefs"];
    EXPECT_EQ(prefs["LEVELANIMAL01"], 2) << "the cow levelled once";
    EXPECT_EQ(prefs["LEVELANIMAL21"], 1);
    EXPECT_EQ(prefs["LEVELANIMAL51"], 1) << "the unicorn presented";
    EXPECT_EQ(prefs["STATSCOST01"], 1) << "the first speed upgrade, free";
    EXPECT_EQ(inside.dump["herd"].get<int>(), mownHerd - 5 - 40);
    fs::remove_all(folder / "save");

    at(12.0, "\"click\": \"ButtonLeave\"");
    const auto out = Run(static_cast<int>(60 * (in + 14)), visit, herd);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    EXPECT_EQ(out.dump["gameplay"], "PLAYING");
    EXPECT_EQ(out.dump["camera"], "LARGE");
    EXPECT_FALSE(out.dump["cantMove"].get<bool>());
    EXPECT_FALSE(Shown(out.dump, "ButtonLeave"));
    EXPECT_EQ(out.dump["animal"], "ELEPHANT");
    EXPECT_EQ(out.dump["prefs"]["PREVIOUSANIMAL1"], 2);
}
