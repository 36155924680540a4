// Stars to a spell tier through the runner, as a player's finger would make it: from a fresh save,
// stars are collected (the developer key, as bonus blades give them), building 1 opens after the
// first, the player walks in and holds the button until a tier is bought, leaves, and casts the new
// spell; a restart keeps the tier and the stars left.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/headless.h"

namespace fs = std::filesystem;

namespace {

struct SpellRun : testing::Test {
    // The process's own, so two test runs at once (two build folders) never share it; one level
    // deep, as a parameterised test's name holds a slash.
    fs::path folder = fs::temp_directory_path() / FolderName();

    static std::string FolderName() {
        std::string name =
            fmt::format("graze-spell-{}-{}", getpid(), testing::UnitTest::GetInstance()->current_test_info()->name());
        std::replace(name.begin(), name.end(), '/', '-');
        return name;
    }

    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    graze::app::RunResult Run(int frames, const std::string& script,
                              const std::vector<graze::app::SeedPref>& prefs = {}) {
        graze::app::Options o;
        o.prefs = prefs;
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

// Every species the player can ride casts its own spell from the button while its finger steers,
// and the spell shows in play: more grass cut than the same walk without it, and each its own way.
struct EverySpecies {
    const char* animal;
    int species;
    const char* spell;
    bool dashes;  // the walk runs at the spell's speed
    bool holds;   // the player is held in place (the elephant's jump)
};

class EverySpeciesSpell : public SpellRun, public testing::WithParamInterface<EverySpecies> {};

TEST_P(EverySpeciesSpell, CastsFromTheButtonDuringADragAndCutsMore) {
    const EverySpecies& c = GetParam();
    const std::vector<graze::app::SeedPref> ride = {
        {fmt::format("LEVELANIMAL{}1", c.species), graze::app::SeedPref::Type::Int, 1},
        {"PREVIOUSANIMAL1", graze::app::SeedPref::Type::Int, c.species},
        {"BUILDINGUNLOCK01", graze::app::SeedPref::Type::Int, 1},  // no building-opening camera
    };
    const std::string walk = At(0.3, "\"drag\": {\"from\": [540, 1900], \"to\": [540, 1500], \"over\": 6}");
    // 4.47 s: the cast at 3 s is still on, and the elephant has made both landings (0.6 s and 1.4 s in).
    const int frames = 268;
    const auto plain = Run(frames, walk, ride);
    ASSERT_EQ(plain.exitCode, 0) << plain.error;
    fs::remove_all(folder / "save");
    const auto cast = Run(frames, walk + At(3, "\"click\": \"ButtonSpell\""), ride);
    ASSERT_EQ(cast.exitCode, 0) << cast.error;

    EXPECT_EQ(cast.dump["animal"], c.animal);
    EXPECT_EQ(cast.dump["spell"]["name"], c.spell);
    EXPECT_FALSE(plain.dump["spell"]["active"].get<bool>());
    EXPECT_TRUE(cast.dump["spell"]["active"].get<bool>()) << "a click lands while the other finger drags";
    EXPECT_GT(cast.dump["bladesCut"].get<int>(), plain.dump["bladesCut"].get<int>() * 5 / 4)
        << "plain " << plain.dump["bladesCut"] << ", with the spell " << cast.dump["bladesCut"];
    if (c.dashes) {
        EXPECT_FLOAT_EQ(cast.dump["speed"].get<float>(), 20);
    }
    EXPECT_EQ(cast.dump["cantMove"].get<bool>(), c.holds);
    ASSERT_NE(Ui(cast.dump, "ButtonSpell"), nullptr);
    EXPECT_FALSE((*Ui(cast.dump, "ButtonSpell"))["interactable"].get<bool>()) << "cooling down";
}

INSTANTIATE_TEST_SUITE_P(Runs, EverySpeciesSpell,
                         testing::Values(EverySpecies{"COW", 0, "Giant Moo", false, false},
                                         EverySpecies{"DONKEY", 1, "Donkey Roll", true, false},
                                         EverySpecies{"ELEPHANT", 2, "Ground Stomp", false, true},
                                         EverySpecies{"TIGER", 3, "Tiger Rush", true, false},
                                         EverySpecies{"SHEEP", 4, "Fluff Up", false, false},
                                         EverySpecies{"UNICORN", 5, "Rainbow Roll", true, false}),
                         [](const testing::TestParamInfo<EverySpecies>& info) {
                             return std::string(info.param.animal);
                         });
