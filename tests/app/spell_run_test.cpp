// Stars to a spell tier through the runner, as a player's finger would make it: from a fresh save,
// stars are collected (the developer key, as bonus blades give them), building 1 opens after the
// first, the player walks in and holds the button until a tier is bought, leaves, and casts the new
// spell; a restart keeps the tier and the stars left.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/headless.h"

namespace fs = std::filesystem;

namespace {

struct SpellRun : testing::Test {
    fs::path folder = fs::temp_directory_path() /
                      ("graze-spell-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));

    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    graze::app::RunResult Run(int frames, const std::string& script) {
        graze::app::Options o;
        o.headless = true;
        o.frames = frames;
        o.saveDir = (folder / "save").string();
        o.assetsDir = GRAZE_ASSETS_DIR;
        if (!script.empty()) {
            std::ofstream(folder / "script.jsonl") << script;
            o.scriptFile = (folder / "script.jsonl").string();
        }
        return graze::app::RunHeadless(o);
    }
};

std::string At(double t, const std::string& line) { return "{\"at\": " + std::to_string(t) + ", " + line + "}\n"; }

const nlohmann::json* Ui(const nlohmann::json& dump, const std::string& name) {
    const auto& ui = dump["ui"];
    const auto it = std::find_if(ui.begin(), ui.end(), [&](const nlohmann::json& o) { return o["name"] == name; });
    return it == ui.end() ? nullptr : &*it;
}

}  // namespace

TEST_F(SpellRun, StarsOpenTheSpellBuildingAndBuyTheNextTierOfTheCowsSpell) {
    std::string script = At(0.3, "\"drag\": {\"from\": [540, 1900], \"to\": [540, 1500], \"over\": 4}");
    for (int i = 0; i < 25; ++i) script += At(5 + 0.1 * i, "\"key\": \"K\"");
    // Before: the stars have landed and building 1 has opened (1.5 s after the first star).
    const auto collected = Run(60 * 11, script);
    ASSERT_EQ(collected.exitCode, 0) << collected.error;
    EXPECT_EQ(collected.dump["stars"], 25);
    EXPECT_TRUE(collected.dump["buildingsOpen"][1].get<bool>()) << "the first star opens the spell building";
    EXPECT_EQ(collected.dump["spell"]["name"], "Giant Moo");
    fs::remove_all(folder / "save");

    // Twenty stars poured in, one a repeat (the twentieth lands 19.0 to 19.5 s into the hold, the
    // next half a second after), the tier bought, out, and a cast.
    script += At(12, "\"enter\": \"SpellPlace\"");
    script += At(15, "\"press\": \"buttonUpgradeSpell\", \"for\": 19.25");
    script += At(37, "\"click\": \"ButtonLeave\"");
    script += At(40.5, "\"click\": \"ButtonSpell\"");
    const auto bought = Run(60 * 41, script);
    ASSERT_EQ(bought.exitCode, 0) << bought.error;
    EXPECT_EQ(bought.dump["stars"], 5) << "20 paid of 25";
    EXPECT_EQ(bought.dump["spell"]["name"], "Giant Moo II");
    EXPECT_TRUE(bought.dump["spell"]["active"].get<bool>()) << "the button casts the new tier";
    EXPECT_EQ(bought.dump["gameplay"], "PLAYING");
    ASSERT_NE(Ui(bought.dump, "ButtonSpell"), nullptr);
    EXPECT_FALSE((*Ui(bought.dump, "ButtonSpell"))["interactable"].get<bool>()) << "cooling down after the cast";

    // A restart keeps both.
    const auto again = Run(30, "");
    ASSERT_EQ(again.exitCode, 0) << again.error;
    EXPECT_EQ(again.dump["stars"], 5);
    EXPECT_EQ(again.dump["spell"]["name"], "Giant Moo II");
    ASSERT_NE(Ui(again.dump, "textNumber"), nullptr);
    EXPECT_EQ((*Ui(again.dump, "textNumber"))["text"], "5") << "the counter shows what was saved";
}
