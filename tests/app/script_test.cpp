/*
 * Checks how replay scripts are read and how they are played into an engine World. ParseScript
 * turns text with one JSON object per line into events sorted by time, and returns an empty string
 * or a message naming the file and the line. ScriptPlayer takes the parsed script and the height
 * of the screen; its Apply is called with the current unscaled time before each World::Step, and
 * the input is looked at after the step. Apply returns false once the script quits, and the caller
 * then stops stepping.
 */
#include "app/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

using graze::app::ParseScript;
using graze::app::Script;
using graze::app::ScriptEvent;
using graze::app::ScriptPlayer;

// The text is out of order on purpose: the key at 2 s stands first in the file and must become the
// fourth event.
TEST(Script, EveryKindOfLineParsesAndSortsByTime) {
    Script s;
    const std::string text =
        "{\"at\": 2, \"key\": \"H\"}\n"
        "\n"
        "{\"at\": 0.5, \"down\": [10, 20]}\n"
        "{\"at\": 1, \"drag\": {\"from\": [0, 0], \"to\": [5, 5], \"over\": 2}}\n"
        "{\"at\": 1, \"hold\": \"k\", \"for\": 1.5}\n"
        "{\"at\": 3, \"click\": \"ButtonPlay\"}\n"
        "{\"at\": 3.5, \"enter\": \"SpellPlace\"}\n"
        "{\"at\": 4, \"pause\": true}\n"
        "{\"at\": 5, \"quit\": true}\n"
        "{\"at\": 6, \"bonus\": \"RESCUE_ANIMAL\"}\n";
    ASSERT_EQ(ParseScript(text, "s.jsonl", s), "");
    // Nine events from ten lines, as the empty one is skipped without a message.
    ASSERT_EQ(s.events.size(), 9u);
    EXPECT_EQ(s.events[0].kind, ScriptEvent::Kind::Down);
    EXPECT_EQ(s.events[1].kind, ScriptEvent::Kind::Drag) << "equal times keep file order";
    EXPECT_EQ(s.events[2].kind, ScriptEvent::Kind::Hold);
    // The event keeps its line in the file, not its place after sorting, so that later messages
    // can point at the right line.
    EXPECT_EQ(s.events[3].line, 1);
    EXPECT_EQ(s.events[4].name, "ButtonPlay");
    EXPECT_EQ(s.events[5].kind, ScriptEvent::Kind::Enter);
    EXPECT_EQ(s.events[5].name, "SpellPlace");
    // The value of "pause" travels in the flag.
    EXPECT_TRUE(s.events[6].flag);
    EXPECT_EQ(s.events[8].kind, ScriptEvent::Kind::Bonus);
    EXPECT_EQ(s.events[8].name, "RESCUE_ANIMAL");
}

// What the runner reads as a script: a regular file below the size limit, or a message naming it.
TEST(ScriptFile, OnlyARegularFileBelowTheLimitIsRead) {
    const std::string folder = ::testing::TempDir() + "script_file_test";
    std::filesystem::create_directories(folder);
    // The sizes sit on both sides of the limit: edge holds exactly 4194304 bytes and is read, big
    // holds one more and is refused.
    const std::string good = folder + "/ride.jsonl", big = folder + "/big.jsonl", edge = folder + "/edge.jsonl";
    std::ofstream(good) << "{\"at\": 1, \"key\": \"H\"}\n";
    std::ofstream(big) << std::string(graze::app::kMaxScriptBytes + 1, ' ');
    std::ofstream(edge) << std::string(graze::app::kMaxScriptBytes, ' ');
    struct Case {
        std::string path;
        const char* mentions;  // nullptr: read
    };
    // The folder, the device and the missing file each need a message of their own. /dev/zero
    // never comes to an end, so reading it until the end would not return.
    for (const Case& c :
         {Case{good, nullptr}, Case{edge, nullptr}, Case{big, "more than the 4194304 a script may hold"},
          Case{folder, "is a folder"}, Case{"/dev/zero", "is not a regular file"},
          Case{folder + "/missing.jsonl", "there is no such file"}}) {
        std::string text;
        const std::string err = graze::app::ReadScriptFile(c.path, text);
        if (!c.mentions) {
            EXPECT_EQ(err, "") << c.path;
            // The size shows that the file was read to its end and not cut at the limit.
            EXPECT_EQ(text.size(), std::filesystem::file_size(c.path)) << c.path;
            continue;
        }
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        EXPECT_NE(err.find("'" + c.path + "'"), std::string::npos) << err;
    }
    std::filesystem::remove_all(folder);
}

// A faulty line, and a part of the message it must bring.
struct BadLine {
    const char* text;
    const char* mentions;
};

class BadScript : public testing::TestWithParam<BadLine> {};

TEST_P(BadScript, NamesTheFileTheLineAndTheProblem) {
    Script s;
    const std::string text = std::string("{\"at\": 0, \"key\": \"A\"}\n") + GetParam().text + "\n";
    const std::string err = ParseScript(text, "play.jsonl", s);
    EXPECT_NE(err.find("play.jsonl line 2: "), std::string::npos) << err;
    EXPECT_NE(err.find(GetParam().mentions), std::string::npos) << err;
}

// "exactly one of" appears both for a line with no action and for lines with two. Numbers are
// tried for sign as well as for presence: -1 for "at" and -2 for "for" are refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadScript,
    testing::Values(
        BadLine{"{\"at\": 1, \"down\": [1, 2]", "not valid JSON"}, BadLine{"[1, 2]", "expected an object"},
        BadLine{"{\"down\": [1, 2]}", "\"at\" must be seconds"},
        BadLine{"{\"at\": -1, \"down\": [1, 2]}", "\"at\" must be seconds"}, BadLine{"{\"at\": 1}", "exactly one of"},
        BadLine{"{\"at\": 1, \"down\": [1, 2], \"up\": [1, 2]}", "exactly one of"},
        BadLine{"{\"at\": 1, \"down\": [1]}", "\"down\" must be [x, y]"},
        BadLine{"{\"at\": 1, \"drag\": {\"from\": [0, 0], \"to\": [1, 1]}}", "\"over\""},
        BadLine{"{\"at\": 1, \"key\": \"F13\"}", "must name a key"}, BadLine{"{\"at\": 1, \"hold\": \"K\"}", "\"for\""},
        BadLine{"{\"at\": 1, \"click\": 3}", "\"click\""}, BadLine{"{\"at\": 1, \"pause\": \"yes\"}", "\"pause\""},
        BadLine{"{\"at\": 1, \"press\": \"CustomButton0\"}", "\"press\" needs \"for\": seconds"},
        BadLine{"{\"at\": 1, \"press\": \"\", \"for\": 1}", "\"press\" must name a UI object"},
        BadLine{"{\"at\": 1, \"press\": \"A\", \"for\": -2}", "\"press\" needs \"for\""},
        BadLine{"{\"at\": 1, \"press\": \"A\", \"for\": 1, \"click\": \"A\"}", "exactly one of"},
        BadLine{"{\"at\": 1, \"enter\": \"Barn\"}",
                "\"enter\" must name a building: UpgradePlace, SpellPlace, PensionPlace"},
        BadLine{"{\"at\": 1, \"enter\": 0}", "\"enter\" must name a building"},
        BadLine{"{\"at\": 1, \"bonus\": \"fire\"}", "\"bonus\" must name a bonus: FIRE, RESCUE_ANIMAL, NONE"},
        BadLine{"{\"at\": 1, \"bonus\": 0}", "\"bonus\" must name a bonus"},
        BadLine{"{\"at\": 1, \"bonus\": \"FIRE\", \"key\": \"H\"}", "exactly one of"},
        BadLine{"{\"at\": 1, \"pause\": \"yes\"}", "\"pause\""}, BadLine{"{\"at\": 1, \"quit\": false}", "\"quit\""}));

namespace {

// Plays a script into a world that holds nothing but the input, and keeps the touches of all its
// frames in order.
struct Replay : testing::Test {
    engine::World world;
    // Needs the world to be built already, so it must stay declared after it: members are
    // initialised in the order of their declaration.
    engine::Input* input = &world.Emplace<engine::Input>(world);
    std::vector<engine::Touch> seen;
    bool quit = false;

    // The player gets a screen 1000 pixels high. A failed ASSERT in here ends this function but
    // not the test that called it.
    void Run(const std::string& text, int frames, float dt = 0.1f) {
        Script s;
        ASSERT_EQ(ParseScript(text, "t", s), "");
        ScriptPlayer player(std::move(s), 1000);
        for (int i = 0; i < frames; ++i) {
            // Comes before the step so that the step takes in what the script has just done. On a
            // quit the loop leaves without stepping, and the frame count stays at the frames
            // really played.
            if (!player.Apply(world, world.time().unscaledTime())) {
                quit = true;
                return;
            }
            world.Step(dt);
            for (const auto& t : input->touches()) seen.push_back(t);
        }
    }
};

}  // namespace

// Scripts count y from the top and the engine from the bottom: 0 becomes 1000 - 0 = 1000, and 400
// becomes 1000 - 400 = 600. The drag needs four frames of 0.1 s, and the other four let the finger
// lift.
TEST_F(Replay, DragMovesTheFingerAcrossItsTimeWithTheOriginAtTheTop) {
    Run("{\"at\": 0, \"drag\": {\"from\": [100, 0], \"to\": [100, 400], \"over\": 0.4}}", 8);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front().phase, engine::TouchPhase::Began);
    EXPECT_FLOAT_EQ(seen.front().position.y, 1000) << "top of a 1000-pixel screen";
    EXPECT_EQ(seen.back().phase, engine::TouchPhase::Ended);
    EXPECT_NEAR(seen.back().position.y, 600, 1e-3);
    // On the way down y may stand still but not rise; the small margin is for float rounding.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i].position.y, seen[i - 1].position.y + 1e-3);
}

// Steps by hand instead of through Run, because the keys have to be read after every frame. The
// frames start at 0, 0.1 and 0.2 s while K is held for 0.3 s, hence three frames down; H is down
// for the first alone.
TEST_F(Replay, KeyIsDownForOneFrameAndHoldForItsTime) {
    Script s;
    ASSERT_EQ(ParseScript("{\"at\": 0, \"key\": \"H\"}\n{\"at\": 0, \"hold\": \"K\", \"for\": 0.3}", "t", s), "");
    ScriptPlayer player(std::move(s), 1000);
    std::vector<bool> h, k;
    for (int i = 0; i < 6; ++i) {
        player.Apply(world, world.time().unscaledTime());
        world.Step(0.1f);
        h.push_back(input->GetKey(engine::Key::H));
        k.push_back(input->GetKey(engine::Key::K));
    }
    EXPECT_EQ(h, (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_EQ(k, (std::vector<bool>{true, true, true, false, false, false}));
}

// Apply sees 0, 0.1 and 0.2 s and lets those frames run; at 0.3 s the quit at 0.25 s is due, so
// three frames have been stepped.
TEST_F(Replay, QuitStopsTheReplay) {
    Run("{\"at\": 0.25, \"quit\": true}", 100);
    EXPECT_TRUE(quit);
    EXPECT_EQ(world.time().frameCount(), 3u);
}

TEST_F(Replay, PressHoldsAFingerOnTheNamedObjectForItsTime) {
    // Made before the replay, so that it catches the message about the object that is not there.
    engine::log::MemorySink log;
    engine::GameObject* canvas = engine::ui::CreateUIObject(world, "Canvas");
    canvas->AddComponent<engine::ui::Canvas>()->scaleMode = engine::ui::ScaleMode::ConstantPixelSize;
    engine::GameObject* target = engine::ui::CreateUIObject(world, "buttonUpgrade0", &canvas->transform());
    auto& rect = engine::ui::RectTransformOf(*target);
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetSizeDelta({200, 100});
    rect.SetAnchoredPosition({300, 400});
    // This step moves the clock to 0.1 s, so the press set for that time is due on the first frame
    // of the replay.
    world.Step(0.1f);
    const auto r = rect.screenRect();
    const glm::vec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    // The second press names no object. It must leave a message with its line number and add no
    // touch, which the checks on position and count below would show.
    Run("{\"at\": 0.1, \"press\": \"buttonUpgrade0\", \"for\": 0.3}\n{\"at\": 0, \"press\": \"Nothing\", \"for\": 1}",
        6);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().phase, engine::TouchPhase::Began);
    EXPECT_EQ(seen.back().phase, engine::TouchPhase::Ended);
    // The finger stays on the middle of the object from the first touch to the lift.
    for (const auto& t : seen) EXPECT_EQ(t.position, centre);
    // Down for the three frames of its time, then lifted.
    int held = 0;
    for (const auto& t : seen) held += t.phase != engine::TouchPhase::Ended;
    EXPECT_EQ(held, 3);
    EXPECT_TRUE(log.Contains("script line 2: no active UI object named \"Nothing\" to press"));
}
