// The press-and-hold button on its own: when it fires while held, how it speeds up and where that
// stops, and what a deactivated button ignores. Frames are 1/64 s, so the waits land exactly: a wait
// of T runs out after T's frames and the repeat comes on the frame after.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/station/ui_upgrade_character.h"

namespace {

using Tarvek::MyNewCustomButton;

constexpr float kFrame = 1.0f / 64;

struct Held : testing::Test {
    engine::World world;
    MyNewCustomButton* button = nullptr;
    engine::ui::Image* image = nullptr;
    std::vector<int> fired;  // frames since the press

    void SetUp() override {
        engine::GameObject* o = engine::ui::CreateUIObject(world, "Hold");
        image = o->AddComponent<engine::ui::Image>();
        button = o->AddComponent<MyNewCustomButton>();
        button->onClickButton.Subscribe([this] { fired.push_back(_frame); });
        world.Step(kFrame);
    }
    void Hold(int frames) {
        button->PointerDown();
        for (_frame = 0; _frame < frames; ++_frame) world.Step(kFrame);
        button->PointerUp();
    }

private:
    int _frame = 0;
};

struct HoldCase {
    float interval;
    int frames;
    std::vector<int> fired;
};

class HoldTiming : public Held, public testing::WithParamInterface<HoldCase> {};

TEST_P(HoldTiming, FiresAtOnceThenAfterEachWait) {
    button->timerBetweenTwoAmelio = GetParam().interval;
    Hold(GetParam().frames);
    EXPECT_EQ(fired, GetParam().fired);
}

INSTANTIATE_TEST_SUITE_P(Cases, HoldTiming,
                         testing::Values(
                             // Held 2.5 s: at 0, 1 and 2 s (each wait of 64 frames, then the repeat).
                             HoldCase{1, 160, {0, 65, 130}},
                             // Let go just before the second.
                             HoldCase{1, 65, {0}}, HoldCase{0.5f, 100, {0, 33, 66, 99}}));

TEST_F(Held, AfterTheFifthSpeedUpTheIntervalStaysAtHalf) {
    Hold(64 * 120);
    ASSERT_GT(fired.size(), 70u);
    // Ten repeats at each interval, 1 s down to 0.6 s, then 0.5 s for good.
    std::vector<int> gaps;
    for (size_t i = 1; i < fired.size(); ++i) gaps.push_back(fired[i] - fired[i - 1]);
    EXPECT_EQ(gaps[0], 65);
    EXPECT_EQ(gaps[9], 65) << "the wait after the speeding repeat keeps the old interval";
    EXPECT_EQ(gaps[10], 59);
    for (size_t i = 50; i < gaps.size(); ++i) EXPECT_EQ(gaps[i], 33) << i;
    EXPECT_EQ(button->ctrMaxTime, 5);
    EXPECT_NEAR(button->currentTimerBetweenTwoAmelio, 0.5f, 1e-5);
}

TEST_F(Held, PressingAgainRestartsTheIntervalButKeepsTheRepeatCount) {
    Hold(65 * 8);  // repeats 0..7 at 1 s
    ASSERT_EQ(button->ctrStayTime, 8);
    fired.clear();
    Hold(65 * 3);
    // The 10th repeat overall (the 2nd now) speeds up; the wait after it is still 1 s, the next 0.9 s.
    EXPECT_EQ(fired, (std::vector<int>{0, 65, 130, 189}));
    EXPECT_EQ(button->ctrMaxTime, 1);
    EXPECT_NEAR(button->currentTimerBetweenTwoAmelio, 0.9f, 1e-5);
    Hold(1);
    EXPECT_EQ(button->ctrMaxTime, 0);
    EXPECT_FLOAT_EQ(button->currentTimerBetweenTwoAmelio, 1.0f);
}

TEST_F(Held, ADeactivatedButtonIgnoresPressesAndLooksHalfGone) {
    button->Desactivate();
    EXPECT_FLOAT_EQ(image->color().a, 0.5f);
    Hold(200);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(button->buttonPressed);
    // Deactivated while held: the repeats stop too.
    button->Activate();
    EXPECT_FLOAT_EQ(image->color().a, 1.0f);
    button->PointerDown();
    world.Step(kFrame);
    button->Desactivate();
    for (int i = 0; i < 200; ++i) world.Step(kFrame);
    EXPECT_EQ(fired.size(), 1u);
}

}  // namespace
