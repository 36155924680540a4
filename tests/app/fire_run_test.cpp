// The fire bonus through the runner: granted by a script line as a watched ad would grant it, seen
// in the dump while it burns, gone after 30 s of walking.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "app/headless.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a folder named after itself, so tests of this fixture do not share scripts or
// saves. The name can be read in a member initialiser because GoogleTest builds the fixture while
// that test is already the current one.
struct FireRun : testing::Test {
    fs::path folder = fs::temp_directory_path() /
                      ("graze-fire-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));

    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Plays one script for a number of frames from an empty save. The save is removed on each call
    // because a test may run twice and compare the results, and leftovers of the first run would
    // colour the second.
    graze::app::RunResult Run(int frames, const std::string& script) {
        fs::remove_all(folder / "save");
        graze::app::Options o;
        o.headless = true;
        o.frames = frames;
        o.saveDir = (folder / "save").string();
        o.assetsDir = GRAZE_ASSETS_DIR;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the runner opens the script.
        std::ofstream(folder / "script.jsonl") << script;
        o.scriptFile = (folder / "script.jsonl").string();
        return graze::app::RunHeadless(o);
    }
};

// The drag begins at 0.6 s, just after the bonus at 0.5 s, and is held until 31.6 s, so the walk
// outlasts the 30 s of burning.
constexpr const char* kWalkThirtyOneSeconds =
    "{\"at\": 0.6, \"drag\": {\"from\": [540, 1900], \"to\": [540, 1500], \"over\": 31}}\n";

}  // namespace

TEST_F(FireRun, TwoFiresBurnTogetherAndTheRewardSpeedsThePlayer) {
    // The baseline has the same length and a bonus line at the same time, leaving the fire as the
    // difference between the two speeds.
    const auto plain = Run(60 * 3, "{\"at\": 0.5, \"bonus\": \"NONE\"}\n");
    ASSERT_EQ(plain.exitCode, 0) << plain.error;
    EXPECT_EQ(plain.dump["fires"], 0);
    EXPECT_EQ(plain.dump["rewardSpeed"], 0);

    const auto fired = Run(60 * 3, "{\"at\": 0.5, \"bonus\": \"FIRE\"}\n{\"at\": 1, \"bonus\": \"FIRE\"}\n");
    ASSERT_EQ(fired.exitCode, 0) << fired.error;
    EXPECT_EQ(fired.dump["fires"], 2);
    // Still 6 with two fires, the same as with one: the reward does not add up per fire.
    EXPECT_EQ(fired.dump["rewardSpeed"], 6);
    EXPECT_FLOAT_EQ(fired.dump["speed"].get<float>(), plain.dump["speed"].get<float>() + 6)
        << "the reward rides on the normal walking speed";
}

TEST_F(FireRun, ThirtySecondsOfWalkingPutTheFireOut) {
    // 33 s at 60 frames a second is 1980 frames, enough to reach the end of the drag at 31.6 s.
    const auto r = Run(60 * 33, std::string("{\"at\": 0.5, \"bonus\": \"FIRE\"}\n") + kWalkThirtyOneSeconds);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.dump["fires"], 0);
    EXPECT_EQ(r.dump["rewardSpeed"], 0);
    EXPECT_GT(r.dump["player"][2].get<float>(), 50) << "the player really walked up the field";
}

TEST_F(FireRun, StandingStillKeepsItBurning) {
    // 40 s without a drag is longer than the burning time, so this fails if the fire counts
    // elapsed time instead of walking.
    const auto r = Run(60 * 40, "{\"at\": 0.5, \"bonus\": \"FIRE\"}\n");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.dump["fires"], 1);
    EXPECT_EQ(r.dump["rewardSpeed"], 6);
}

TEST_F(FireRun, AnUnknownBonusIsAScriptErrorNamingTheLineAndTheBonuses) {
    const auto r = Run(10, "{\"at\": 0.5, \"bonus\": \"FIRE\"}\n{\"at\": 1, \"bonus\": \"LAVA\"}\n");
    EXPECT_EQ(r.exitCode, 2);
    // The first line is valid, which shows that the reported number is that of the faulty line,
    // counted from 1.
    EXPECT_NE(r.error.find("script.jsonl line 2: \"bonus\" must name a bonus: FIRE, RESCUE_ANIMAL, NONE"),
              std::string::npos)
        << r.error;
}
