// The on-screen joystick driven by real pointer events through the input, the UI filter and the
// gesture host.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/ui/button.h"
#include "scene_fixture.h"

namespace player_test {
namespace {

// One notification from the joystick, kept exactly as it arrived so a test can check the phase and
// the vector together.
struct Move {
    glm::vec2 vector;
    e_Action action;
};

class Joystick : public SceneFixture {
protected:
    // Filled in order of arrival, so back() is the latest notification. It is empty until
    // something was raised, so a test must know that before calling back().
    std::vector<Move> moves;

    // Loading comes first because the joystick to subscribe to is part of the loaded scene.
    // Options that shape the scene, such as staticJoystick, are therefore set before this call.
    void LoadAndListen() {
        Load();
        joystick->onMove().Subscribe([this](glm::vec2 v, e_Action a) { moves.push_back({v, a}); });
    }
    // The three pointer helpers use the same pointer id, so they describe one finger, and each
    // runs a frame so that the event has been handled when the helper returns.
    void Down(glm::vec2 p) {
        input->PointerDown(1, p.x, p.y);
        Step();
    }
    void DragTo(glm::vec2 p) {
        input->PointerMove(1, p.x, p.y);
        Step();
    }
    void Up(glm::vec2 p) {
        input->PointerUp(1, p.x, p.y);
        Step();
    }
    int Count(e_Action action) const {
        int n = 0;
        for (const Move& m : moves) n += m.action == action;
        return n;
    }
    // The image's own origin in screen pixels, directly comparable with the finger positions
    // passed to the pointer helpers.
    static glm::vec2 ScreenOf(engine::ui::Image* image) { return image->rectTransform().LocalToScreenPoint({0, 0}); }
};

void ExpectNear(glm::vec2 actual, glm::vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

// The finger ends 300 pixels from where it went down, but the reach is 200. The base is pulled the
// missing 100 pixels, from 500 to 600, which leaves the finger at exactly full reach and the
// vector at 200 / 200 = 1.
TEST_F(Joystick, FloatingBaseIsDraggedAlongBehindAFingerBeyondReach) {
    LoadAndListen();
    Down({500, 800});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].action, e_Action::BEGAN);
    ExpectNear(moves[0].vector, {0, 0}, "a drag begins at the base");
    EXPECT_TRUE(base->gameObject().activeSelf());
    ExpectNear(ScreenOf(base), {500, 800}, "base shown under the finger");

    DragTo({800, 800});
    EXPECT_EQ(moves.back().action, e_Action::EXECUTING);
    ExpectNear(moves.back().vector, {1, 0}, "full reach");
    ExpectNear(ScreenOf(base), {600, 800}, "base dragged to exactly the reach behind the finger");
    ExpectNear(ScreenOf(knob), {800, 800}, "knob under the finger");
}

// A finger held still leaves the images where they are; a screen that changes under the held finger
// (either side, or none) has them placed again, under the finger.
class JoystickHeld : public Joystick, public ::testing::WithParamInterface<glm::ivec2> {};

// The drag of 100 pixels stays within reach on each of the screens: even at a height of 1800 the
// reach is 200 * 1800 / 2688, about 134 pixels. The base therefore has no reason to follow, and
// both images must return to the same pixels.
TEST_P(JoystickHeld, KeepsTheKnobUnderTheFingerThroughAScreenChange) {
    LoadAndListen();
    Down({500, 800});
    DragTo({600, 800});
    for (int i = 0; i < 5; ++i) Step();
    ExpectNear(ScreenOf(knob), {600, 800}, "held still");
    // No pointer event accompanies the new size, so the images have to be placed again without
    // waiting for the finger to move.
    platform->SetScreenSize(GetParam().x, GetParam().y);
    Step();
    Step();
    ExpectNear(ScreenOf(knob), {600, 800}, "knob under the finger");
    ExpectNear(ScreenOf(base), {500, 800}, "base where the drag began");
}

INSTANTIATE_TEST_SUITE_P(Screens, JoystickHeld,
                         ::testing::Values(glm::ivec2(1248, 2688), glm::ivec2(900, 2688), glm::ivec2(900, 1800)));

// With a static base the vector is not clamped: 300 / 200 gives 1.5. Only the knob's picture is
// limited, to 500 + 200 = 700, so whoever listens has to cope with vectors longer than one.
TEST_F(Joystick, StaticBaseStaysAndTheVectorMayExceedOne) {
    staticJoystick = true;
    LoadAndListen();
    Down({500, 800});
    DragTo({800, 800});
    ExpectNear(moves.back().vector, {1.5f, 0}, "300 pixels over a 200-pixel reach");
    ExpectNear(ScreenOf(base), {500, 800}, "the base never moves");
    ExpectNear(ScreenOf(knob), {700, 800}, "the knob stops at the reach");
}

// The reach scales with the screen height only: a width change alone changes nothing.
struct ScreenCase {
    int width, height;
    float drag;  // pixels to the right of where the finger went down
    float expectedX;
};
// GoogleTest prints a parameter through this operator, so a failing case is named by its numbers
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const ScreenCase& c) {
    return os << c.width << "x" << c.height << ", drag " << c.drag;
}

class JoystickScreens : public Joystick, public ::testing::WithParamInterface<ScreenCase> {};

// The reach is 200 pixels at a height of 2688 and grows in proportion. At 1344 it is 100, so a
// drag of 50 gives 0.5; at 5376 it is 400, so a drag of 200 gives 0.5 too.
TEST_P(JoystickScreens, ReachFollowsTheScreenHeight) {
    const ScreenCase c = GetParam();
    platform->SetScreenSize(c.width, c.height);
    staticJoystick = true;
    LoadAndListen();
    EXPECT_FLOAT_EQ(joystick->GetMaxDistance(), UiJoystick::MAX_DISTANCE * static_cast<float>(c.height) / 2688.0f);
    Down({300, 400});
    DragTo({300 + c.drag, 400});
    ExpectNear(moves.back().vector, {c.expectedX, 0}, "steering vector");
}

// The cases 624 and 2000 pixels wide share the height 1344 and the drag of 100, and both expect
// 1.0, which is what rules the width out.
INSTANTIATE_TEST_SUITE_P(Heights, JoystickScreens,
                         ::testing::Values(ScreenCase{1248, 2688, 200, 1.0f}, ScreenCase{624, 1344, 100, 1.0f},
                                           ScreenCase{624, 1344, 50, 0.5f}, ScreenCase{2000, 1344, 100, 1.0f},
                                           ScreenCase{1080, 5376, 200, 0.5f}));

// With a threshold of zero, one pixel already counts as a drag and gives 1 / 200 = 0.005. The
// second drag goes from 800 to 700, and -100 / 200 gives -0.5.
TEST_F(Joystick, UpAndDownFollowTheScreenAndTheFirstPixelAlreadySteers) {
    LoadAndListen();
    EXPECT_EQ(joystick->pan()->threshold, 0.0f);
    Down({500, 800});
    DragTo({500, 801});
    EXPECT_EQ(moves.back().action, e_Action::EXECUTING);
    ExpectNear(moves.back().vector, {0, 1.0f / 200}, "no dead zone");
    DragTo({500, 700});
    ExpectNear(moves.back().vector, {0, -0.5f}, "down the screen is negative");
}

// The end carries the offset held when the finger left, 50 / 200 = 0.25, rather than a zero
// vector.
TEST_F(Joystick, LiftingEndsOnceWithTheLastOffsetAndHidesTheBase) {
    LoadAndListen();
    Down({500, 800});
    DragTo({550, 800});
    Up({550, 800});
    EXPECT_EQ(Count(e_Action::ENDED), 1);
    EXPECT_EQ(moves.back().action, e_Action::ENDED);
    ExpectNear(moves.back().vector, {0.25f, 0}, "the last offset");
    EXPECT_FALSE(base->gameObject().activeSelf());

    // A repeated end notification for the same drag raises nothing.
    auto* pan = const_cast<engine::PanGestureRecognizer*>(joystick->pan());
    // The recognizer must still be in its ended state here; only then does invoking its update
    // again stand for a duplicate of the same end.
    ASSERT_EQ(pan->state(), engine::GestureState::Ended);
    const size_t before = moves.size();
    pan->stateUpdated.Invoke(*pan);
    EXPECT_EQ(moves.size(), before);
    Step(3);
    EXPECT_EQ(moves.size(), before) << "nothing while no finger is down";
}

TEST_F(Joystick, CancelledDragEndsLikeALift) {
    LoadAndListen();
    Down({500, 800});
    DragTo({600, 800});
    // Takes the pointer away without a PointerUp. The drag must still end, or a listener would go
    // on believing that a finger is down.
    input->ReleaseAll();
    Step();
    EXPECT_EQ(moves.back().action, e_Action::ENDED);
    EXPECT_FALSE(base->gameObject().activeSelf());
}

TEST_F(Joystick, InactiveJoystickDropsTheDrag) {
    LoadAndListen();
    // Switched off only after the subscription was made, so an empty list shows that the joystick
    // dropped the drag and not that nobody was listening.
    joystick->gameObject().SetActive(false);
    Down({500, 800});
    DragTo({600, 800});
    Up({600, 800});
    EXPECT_TRUE(moves.empty());
}

// The button covers 200 to 400 on both axes, so press and release are both inside it and count as
// a click. The small move between them would steer if it reached the joystick, which has no dead
// zone.
TEST_F(Joystick, PressOnAButtonNeverMovesTheJoystick) {
    LoadAndListen();
    engine::GameObject* canvas = world->FindObjectByName("Canvas");
    engine::GameObject* object = engine::ui::CreateUIObject(*world, "Spell", &canvas->transform());
    object->AddComponent<engine::ui::Image>();
    auto* button = object->AddComponent<engine::ui::Button>();
    int clicks = 0;
    button->onClick.Subscribe([&] { ++clicks; });
    engine::ui::RectTransform& rect = engine::ui::RectTransformOf(*object);
    rect.SetSizeDelta({200, 200});
    rect.SetScreenPosition({300, 300});

    Down({300, 300});
    DragTo({320, 310});
    Up({320, 310});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(moves.empty()) << "the press belongs to the button";

    // A second press away from the button shows that the refused one has not left the joystick
    // deaf.
    Down({900, 1500});
    EXPECT_EQ(Count(e_Action::BEGAN), 1) << "a press beside the button drags";
}

// The base appears right under the finger, so if these images caught pointers the joystick would
// lie in the way of its own drag.
TEST_F(Joystick, OwnImagesNeverCatchTheFinger) {
    LoadAndListen();
    EXPECT_FALSE(base->raycastTarget);
    EXPECT_FALSE(knob->raycastTarget);
    EXPECT_FALSE(base->gameObject().activeSelf()) << "hidden until a drag begins";
}

// A joystick with neither image is still loaded, and each missing one gets its own message, so
// both gaps can be found in one run.
TEST_F(Joystick, MissingImagesAreNamed) {
    world->RegisterScene("Bare", [](engine::World& w) { w.CreateObject("Joystick")->AddComponent<UiJoystick>(); });
    ASSERT_TRUE(world->LoadScene("Bare"));
    EXPECT_TRUE(log.Contains("iBg (the base image) is not set"));
    EXPECT_TRUE(log.Contains("iPoint (the knob image) is not set"));
}

}  // namespace
}  // namespace player_test
