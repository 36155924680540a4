/*
 * Plays the whole game headless inside the test process and judges it by the JSON dump left at the
 * end. A test hands Run a number of frames, and if needed a script and seeded preferences; Run
 * turns them into options and returns the result, whose exit code is checked before the values so
 * that a failed start shows its error. The runs of one test share one save folder, so a second run
 * resumes what the first one saved unless the test removes that folder in between. Sixty frames
 * make one second of play, which ties the frame counts to the times in the scripts.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/headless.h"
#include "game/services/journal.h"

namespace fs = std::filesystem;

namespace {

// Gives a test its own folder, named after the test, so that different tests running at the same
// time do not touch each other's saves. The name of a TownRun case holds a slash, which makes the
// folder a nested one; create_directories makes the parents too.
struct LevelRun : testing::Test {
    fs::path folder = fs::temp_directory_path() /
                      ("graze-level-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A member, not a constant, so that a test can point its later runs at an edited copy of the
    // assets.
    std::string assets = GRAZE_ASSETS_DIR;

    // Clears first as well as afterwards: a run that crashed never reached TearDown, and its old
    // save would be resumed here.
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes the script to a file because the options take a path, and leaves the path unset when
    // the text is empty. The save folder is the same on each call and is not cleared here.
    graze::app::RunResult Run(int frames, const std::string& script = "",
                              std::vector<graze::app::SeedPref> prefs = {}) {
        graze::app::Options o;
        o.headless = true;
        o.frames = frames;
        o.saveDir = (folder / "save").string();
        o.assetsDir = assets;
        o.prefs = std::move(prefs);
        if (!script.empty()) {
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before the game opens the file.
            std::ofstream(folder / "script.jsonl") << script;
            o.scriptFile = (folder / "script.jsonl").string();
        }
        return graze::app::RunHeadless(o);
    }
};

}  // namespace

// Ten frames on an empty save, with no script and no seeds, so the values are those of a brand-new
// player.
TEST_F(LevelRun, OpensPlayingOnTheTownViewRidingTheCow) {
    const auto r = Run(10);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.dump["state"], "Playing");
    EXPECT_EQ(r.dump["gameplay"], "PLAYING");
    EXPECT_EQ(r.dump["camera"], "LARGE");
    EXPECT_EQ(r.dump["animal"], "COW");
    EXPECT_EQ(r.dump["level"], 1);
    EXPECT_EQ(r.dump["prefs"]["TK_PLAYER_GAME_COUNT1"], 1) << "one game started on the first frame";
}

TEST_F(LevelRun, DraggingUpRidesOntoTheFieldsAndTheFollowViewTakesOver) {
    // Script positions count down from the top of the screen, so going from 1900 to 1500 drags
    // upwards. The drag lasts from 0.5 s to 4.5 s, inside the 5 s that 300 frames take.
    const auto r = Run(300, "{\"at\": 0.5, \"drag\": {\"from\": [540, 1900], \"to\": [540, 1500], \"over\": 4}}\n");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // One frame gives the place where a start puts the player. This run opens the save the ride
    // above has left, since nothing clears the folder between them.
    const double startZ = Run(1).dump["player"][2].get<double>();
    EXPECT_GT(r.dump["player"][2].get<double>(), startZ + 10) << r.dump.dump();
    EXPECT_EQ(r.dump["camera"], "PLAYING");
}

// A level-8 save starts at the start of its group of fields, past the town's trigger.
TEST_F(LevelRun, ASaveResumedOnTheFieldsStartsOnTheFollowView) {
    // For an Int the value is the third field; the two after it stay zero and empty.
    const auto r = Run(30, "", {{"LEVEL1", graze::app::SeedPref::Type::Int, 8, 0, ""}});
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.dump["level"], 8);
    // The comparison can be exact because no script means no finger: after 30 frames the player
    // still stands where the start put it.
    EXPECT_EQ(r.dump["player"][2].get<double>(), 310.0);
    EXPECT_EQ(r.dump["camera"], "PLAYING");
}

// The walking speed is the tuning file's, 3 lower with the close fields; 2 s is past the recovery.
TEST_F(LevelRun, TheTuningFileDecidesTheWalkingSpeed) {
    const auto shipped = Run(120);
    ASSERT_EQ(shipped.exitCode, 0) << shipped.error;
    EXPECT_EQ(shipped.dump["speed"].get<double>(), 9.0) << "the shipped 12, less 3";

    const fs::path copy = folder / "assets";
    // The assets are copied whole because the options name one folder for all of them; the edit
    // below then leaves the shipped files alone.
    fs::copy(GRAZE_ASSETS_DIR, copy, fs::copy_options::recursive);
    const fs::path stats = copy / "tuning" / "stats.json";
    nlohmann::json j = nlohmann::json::parse(std::ifstream(stats));
    j["TestStatsUtils"]["playerBaseSpeed"] = 20;
    // Opening the file for writing empties it, so the JSON had to be read in full by the statement
    // above.
    std::ofstream(stats) << j.dump(2);
    assets = copy.string();
    // Without this the second run would resume the first one's save; now the tuning is the one
    // thing that differs between the two.
    fs::remove_all(folder / "save");
    const auto edited = Run(120);
    ASSERT_EQ(edited.exitCode, 0) << edited.error;
    // 20 from the edited file, less the same 3 as before.
    EXPECT_EQ(edited.dump["speed"].get<double>(), 17.0);
}

// The 20th launch reports itself to attribution, and the first won field sends the profile store's
// first milestone, both into the journal in the save folder.
TEST_F(LevelRun, TheTwentiethLaunchAndTheFirstMilestoneReachTheJournal) {
    // The seed is the count before this start: 19 saved, and this launch makes it 20. The drag
    // covers the full 5 s of the 300 frames, to give the ride time to win a field.
    const auto r = Run(300, "{\"at\": 0.0, \"drag\": {\"from\": [540, 1900], \"to\": [540, 1500], \"over\": 5}}\n",
                       {{"TK_PLAYER_LAUNCH_COUNT1", graze::app::SeedPref::Type::Int, 19, 0, ""}});
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // Checked ahead of the journal, so that a ride too short to win a field is not mistaken for a
    // milestone that was not sent.
    ASSERT_GE(r.dump["level"].get<int>(), 2) << "a field was won";
    std::vector<std::string> sent;
    std::ifstream journal(folder / "save" / Tarvek::Velkit::Journal::kFileName);
    // The journal holds one JSON object per line. Entries of other services, and entries that are
    // not sends, are passed over.
    for (std::string line; std::getline(journal, line);) {
        const auto entry = nlohmann::json::parse(line);
        if (entry["service"] == "mmp" && entry["event"] == "send") sent.push_back(entry["name"]);
    }
    // An exact count, so an event sent twice fails just as a missing one does.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "20_game_launch"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "1_level_played"), 1);
}

TEST_F(LevelRun, SeededRiddenSpeciesIsRiddenAgain) {
    // The species is saved as a number, and 2 comes back as the elephant; a fresh save would ride
    // the cow.
    const auto r = Run(5, "", {{"PREVIOUSANIMAL1", graze::app::SeedPref::Type::Int, 2, 0, ""}});
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.dump["animal"], "ELEPHANT");
}

// From a fresh save, steady forward steering: the first baby within 10 s, the sixth within a
// minute, and tougher fields reached on the way.
TEST_F(LevelRun, AFreshSaveRidingForwardMeetsThePace) {
    // The finger takes the given number of seconds to cover the same 400 pixels, so the steering
    // lasts as long as the run: 10 s for 600 frames, 60 s for 3600.
    const auto hold = [](int seconds) {
        // The doubled braces are how fmt prints a single one; the lone pair near the end takes the
        // seconds.
        return fmt::format("{{\"at\": 0.0, \"drag\": {{\"from\": [540, 1900], \"to\": [540, 1500], \"over\": {}}}}}\n",
                           seconds);
    };
    const auto ten = Run(600, hold(10));
    ASSERT_EQ(ten.exitCode, 0) << ten.error;
    EXPECT_GE(ten.dump["herd"].get<int>(), 1);
    // The minute has to start from nothing too, or the babies of the first ten seconds would count
    // towards its six.
    fs::remove_all(folder / "save");
    const auto minute = Run(3600, hold(60));
    ASSERT_EQ(minute.exitCode, 0) << minute.error;
    EXPECT_GE(minute.dump["herd"].get<int>(), 6);
    EXPECT_GE(minute.dump["fieldMax"].get<int>(), 2) << "the level advances on new fields";
}

// Tries each threshold on both sides: 10 still gives evolution 0 and 11 gives 1, 25 still gives 1
// and 26 gives 2.
TEST_F(LevelRun, TheSavedLevelPicksTheEvolvedModel) {
    // The cow evolves at levels 10 and 25: an evolution counts once the level has passed it.
    const std::pair<int, int> cases[] = {{1, 0}, {10, 0}, {11, 1}, {25, 1}, {26, 2}, {90, 2}};
    // One model name per evolution. The first case of an evolution fills its slot and the next
    // must match it: level 1 sets models[0], level 10 is compared with it, and level 11 sets
    // models[1].
    std::string models[3];
    for (const auto& [level, evolution] : cases) {
        const auto r = Run(3, "", {{"LEVELANIMAL01", graze::app::SeedPref::Type::Int, level, 0, ""}});
        ASSERT_EQ(r.exitCode, 0) << r.error;
        EXPECT_EQ(r.dump["evolution"], evolution) << "level " << level;
        const std::string model = r.dump["model"].get<std::string>();
        if (models[evolution].empty()) models[evolution] = model;
        EXPECT_EQ(model, models[evolution]) << "level " << level;
        // Puts the next case on a fresh save, so that the seeded level is all that changes.
        fs::remove_all(folder / "save");
    }
    EXPECT_NE(models[0], models[1]);
    EXPECT_NE(models[1], models[2]);
}

// The drag ends at 8.5 s and the run at 10 s, which leaves 1.5 s of play after the finger lifts.
TEST_F(LevelRun, RidingIntoTheFieldMowsBladesAndGrowsTheHerd) {
    const auto r = Run(600, "{\"at\": 0.5, \"drag\": {\"from\": [540, 1900], \"to\": [540, 1500], \"over\": 8}}\n");
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_GT(r.dump["bladesCut"].get<int>(), 50) << r.dump.dump();
    EXPECT_GE(r.dump["herd"].get<int>(), 1) << "full stomachs became babies";
    EXPECT_GT(r.dump["radius"].get<double>(), 0.0);
    // Looked for on its own because the exit code above does not cover it: one such line in the
    // log fails the test even when the run ended with 0.
    for (const auto& line : r.dump["log"])
        EXPECT_EQ(line.get<std::string>().find("no physics layer"), std::string::npos);
}

// The town row through the runner: a developer key opens a building, "enter" sets the player on its
// entrance zone, whose own rules decide, and the building's leave control brings play back.
struct TownCase {
    // Also becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* script;
    int frames;
    const char* gameplay;
    const char* camera;
    // In the dump's order: the station (UpgradePlace), the spell building (SpellPlace), the
    // incubator (PensionPlace).
    std::vector<bool> open;
    bool leaveShown;
};

// Takes the folder and Run from LevelRun and adds the parameter through the interface class, since
// LevelRun is itself already a testing::Test.
class TownRun : public LevelRun, public testing::WithParamInterface<TownCase> {};

TEST_P(TownRun, EntrancesFollowTheirOwnRules) {
    const TownCase& c = GetParam();
    const auto r = Run(c.frames, c.script);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.dump["gameplay"], c.gameplay);
    EXPECT_EQ(r.dump["camera"], c.camera);
    // Compares the whole list, so a building that opened when it should not have fails the case as
    // well.
    EXPECT_EQ(r.dump["buildingsOpen"], nlohmann::json(c.open));
    // Holds for every row, inside a building as well as outside: the run must not end with the
    // player still held.
    EXPECT_FALSE(r.dump["cantMove"].get<bool>());
    bool leaveShown = false;
    for (const auto& widget : r.dump["ui"]) leaveShown = leaveShown || widget["name"] == "ButtonLeave";
    EXPECT_EQ(leaveShown, c.leaveShown);
}

// The times in a row depend on each other. The key must come early enough for the building to be
// open at the "enter", since entering a shut one leaves the player in play, as the first row
// shows; and the frames must run on past the last event. In the second row, 240 frames end at 4 s,
// 1.5 s after the "enter". The K rows leave 5.5 s between key and "enter", where the H and J rows
// leave 2 s.
INSTANTIATE_TEST_SUITE_P(
    Table, TownRun,
    testing::Values(TownCase{"LockedStationKeepsThePlayerOut",
                             "{\"at\": 1, \"enter\": \"UpgradePlace\"}\n",
                             150,
                             "PLAYING",
                             "LARGE",
                             {false, false, false},
                             false},
                    TownCase{"KeyHOpensTheStationAndThePlayerWalksIn",
                             "{\"at\": 0.5, \"key\": \"H\"}\n{\"at\": 2.5, \"enter\": \"UpgradePlace\"}\n",
                             240,
                             "UPGRADING",
                             "UPGRADE",
                             {true, false, false},
                             true},
                    TownCase{"LeavingTheStationGoesBackToPlay",
                             "{\"at\": 0.5, \"key\": \"H\"}\n{\"at\": 2.5, \"enter\": \"UpgradePlace\"}\n"
                             "{\"at\": 4, \"click\": \"ButtonLeave\"}\n",
                             300,
                             "PLAYING",
                             "LARGE",
                             {true, false, false},
                             false},
                    TownCase{"KeyJOpensTheIncubatorAndThePlayerWalksIn",
                             "{\"at\": 0.5, \"key\": \"J\"}\n{\"at\": 2.5, \"enter\": \"PensionPlace\"}\n",
                             240,
                             "UPGRADING",
                             "UPGRADE",
                             {false, false, true},
                             true},
                    TownCase{"AFirstStarOpensTheSpellBuildingAndThePlayerWalksIn",
                             "{\"at\": 0.5, \"key\": \"K\"}\n{\"at\": 6, \"enter\": \"SpellPlace\"}\n",
                             420,
                             "UPGRADING",
                             "UPGRADE",
                             {false, true, false},
                             true},
                    TownCase{"LeavingTheSpellBuildingGoesBackToTheWideView",
                             "{\"at\": 0.5, \"key\": \"K\"}\n{\"at\": 6, \"enter\": \"SpellPlace\"}\n"
                             "{\"at\": 7.5, \"click\": \"ButtonLeave\"}\n",
                             540,
                             "PLAYING",
                             "LARGE",
                             {false, true, false},
                             false},
                    TownCase{"TheSpellBuildingStaysShutWhileTheIncubatorOpens",
                             "{\"at\": 0.5, \"key\": \"J\"}\n{\"at\": 2.5, \"enter\": \"SpellPlace\"}\n",
                             240,
                             "PLAYING",
                             "LARGE",
                             {false, false, true},
                             false}),
    [](const testing::TestParamInfo<TownCase>& info) { return std::string(info.param.name); });

// Six full stomachs on the first field open the station with the camera on it; the arrow then
// points the way until the player walks in.
TEST_F(LevelRun, SixStomachsOpenTheStationAndTheArrowShowsTheWayIn) {
    // Starts at 0.5 s and would end at 40.5 s, so the finger is still down when either run stops,
    // at 15 s and at 16 s.
    const std::string ride = "{\"at\": 0.5, \"drag\": {\"from\": [540, 1900], \"to\": [540, 1500], \"over\": 40}}\n";
    const auto mowing = Run(900, ride);
    ASSERT_EQ(mowing.exitCode, 0) << mowing.error;
    EXPECT_EQ(mowing.dump["buildingsOpen"], nlohmann::json({true, false, false})) << "herd " << mowing.dump["herd"];
    EXPECT_EQ(mowing.dump["prefs"]["BUILDINGUNLOCK01"], 1) << "saved";
    EXPECT_TRUE(mowing.dump["arrow"].get<bool>());
    EXPECT_FALSE(mowing.dump["cantMove"].get<bool>()) << "the unlock's hold is over";

    // Resumes the save of the first run, in which the station is already unlocked, and rides for
    // 15 s again. The "enter" then has the last 60 frames, one second, to take effect.
    const auto inside = Run(960, ride + "{\"at\": 15, \"enter\": \"UpgradePlace\"}\n");
    ASSERT_EQ(inside.exitCode, 0) << inside.error;
    EXPECT_EQ(inside.dump["gameplay"], "UPGRADING");
    EXPECT_FALSE(inside.dump["arrow"].get<bool>()) << "walking in puts the arrow away";
}
