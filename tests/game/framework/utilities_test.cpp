/*
 * Builds a world with in-memory preferences, an input device, a host text keyboard and a platform,
 * then checks a behaviour's screen scales and its keyboard prompt. The tests open a prompt, feed
 * keys or a scripted answer, and step the world so that the keyboard and the prompt can react. The
 * callback collects what was delivered, so a missing, cut or repeated answer shows in the list.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/text_keyboard.h"
#include "engine/platform/platform.h"
#include "engine/storage/prefs.h"
#include "game/framework/tk_behaviour.h"

using namespace Tarvek;

namespace {

struct Asker : TKBehaviour {
    std::vector<std::string> answers;
    void Ask(const std::string& start, int limit = 0) {
        // The callback captures this, so the component must still exist when it runs. A limit of 0
        // does not cut the text: the four characters of "Bob!" come through whole.
        OpenKeyboard([this](const std::string& text) { answers.push_back(text); }, start, KeyboardType::Default, true,
                     false, false, false, "name", limit);
    }
};

struct Services : testing::Test {
    // Declared before world so that it is destroyed after it; the world and the platform are both
    // given this object by address or reference.
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    engine::World world;
    engine::Input* input = nullptr;
    engine::HostTextKeyboard* keyboard = nullptr;
    engine::Platform* platform = nullptr;
    Asker* asker = nullptr;

    void SetUp() override {
        world.Provide<engine::storage::Prefs>(prefs.get());
        input = &world.Emplace<engine::Input>(world);
        keyboard = &engine::HostTextKeyboard::Install(world);
        platform = &world.Emplace<engine::Platform>(*prefs);
        asker = world.CreateObject("asker")->AddComponent<Asker>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60);
    }
};

}  // namespace

TEST_F(Services, ScreenScalesMeasureAgainstThePortraitReference) {
    platform->SetScreenSize(1080, 2340);
    EXPECT_NEAR(asker->ScreenScaleH(), 2340.0f / 2688.0f, 1e-6);
    EXPECT_NEAR(asker->ScreenScaleW(), 1080.0f / 1248.0f, 1e-6);
    platform->SetScreenSize(1248, 2688);
    EXPECT_FLOAT_EQ(asker->ScreenScaleH(), 1.0f);
}

TEST_F(Services, ConfirmedKeyboardDeliversItsTextOnce) {
    asker->Ask("Bo");
    Frames(2);
    for (char32_t c : std::u32string(U"b!")) input->TextInput(c);
    Frames(1);
    input->KeyDown(engine::Key::Enter);
    input->KeyUp(engine::Key::Enter);
    Frames(3);
    EXPECT_EQ(asker->answers, std::vector<std::string>{"Bob!"});
}

TEST_F(Services, CancelledKeyboardDeliversNothing) {
    asker->Ask("Bo");
    Frames(1);
    // Changes the text first, so the empty list shows that neither the start text nor the edit is
    // delivered.
    input->TextInput(U'x');
    Frames(1);
    input->KeyDown(engine::Key::Escape);
    input->KeyUp(engine::Key::Escape);
    Frames(3);
    EXPECT_TRUE(asker->answers.empty());
    EXPECT_FALSE(keyboard->visible());
}

TEST_F(Services, ScriptedAnswerHonoursTheCharacterLimit) {
    asker->Ask("", 3);
    Frames(1);
    // Goes past the key events; with a limit of 3, "Daisy" arrives as "Dai".
    ASSERT_TRUE(keyboard->Submit("Daisy"));
    Frames(2);
    EXPECT_EQ(asker->answers, std::vector<std::string>{"Dai"});
}

TEST_F(Services, KeyboardClosedWithItsHostDeliversNothing) {
    asker->Ask("A");
    Frames(1);
    asker->gameObject().SetActive(false);
    keyboard->Submit("late");
    // Two more frames give a late delivery time to show up.
    Frames(2);
    EXPECT_TRUE(asker->answers.empty());
}
