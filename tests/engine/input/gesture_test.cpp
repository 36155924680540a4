/*
 * Checks how a pan moves through its states and how the gesture host dispatches recognizers. The
 * tests queue pointer events on Input and then step the world: the step settles the queued input
 * and runs the gestures, whose stateUpdated signal feeds handlers that record what happened. Input
 * must be in the world before the host is created. A press and a release of the same finger settle
 * in separate frames, so the number of Frame calls is part of what each test says.
 */
#include "engine/input/gesture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/pan_gesture.h"

namespace {

using engine::GestureHost;
using engine::GestureRecognizer;
using engine::GestureState;
using engine::Input;
using engine::PanGestureRecognizer;
using engine::PointerEvent;

// A copy of the pan's values at the moment of the signal. The recognizer overwrites them in later
// frames, so a test that looks back needs its own snapshot.
struct Report {
    GestureState state;
    glm::vec2 focus;
    glm::vec2 delta;
};

// Member order matters. Input is emplaced before the host because the host's construction throws
// without it, and the pan, declared after the world, is destroyed while the host still exists.
class Pan : public ::testing::Test {
protected:
    engine::World world;
    Input& input = world.Emplace<Input>(world);
    GestureHost& host = world.Emplace<GestureHost>(world);
    PanGestureRecognizer pan;
    std::vector<Report> reports;

    void SetUp() override {
        pan.stateUpdated.Subscribe([this](GestureRecognizer&) {
            reports.push_back({pan.state(), pan.focus(), pan.delta()});
        });
        host.AddGesture(pan);
    }
    // One frame; what the pan reported in it.
    std::vector<GestureState> Frame() {
        // Reports pile up over the whole test, so the old size marks where this frame's begin. A
        // frame without a signal gives an empty list, which the tests compare with States{}.
        const size_t before = reports.size();
        world.Step(1.0f / 60);
        std::vector<GestureState> states;
        for (size_t i = before; i < reports.size(); ++i) states.push_back(reports[i].state);
        return states;
    }
    using States = std::vector<GestureState>;
};

TEST_F(Pan, BeginsOnTouchWithNoThresholdAndExecutesEveryFrameWhileHeldStill) {
    input.PointerDown(1, 100, 200);
    EXPECT_EQ(Frame(), States{GestureState::Began});
    EXPECT_EQ(reports.back().focus, glm::vec2(100, 200));
    EXPECT_EQ(reports.back().delta, glm::vec2(0, 0));

    // A held finger keeps reporting although no event arrives; the delta falls to zero instead of
    // repeating the last movement.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Frame(), States{GestureState::Executing}) << "frame " << i;
        EXPECT_EQ(reports.back().focus, glm::vec2(100, 200));
        EXPECT_EQ(reports.back().delta, glm::vec2(0, 0));
    }

    input.PointerMove(1, 130, 190);
    EXPECT_EQ(Frame(), States{GestureState::Executing});
    EXPECT_EQ(reports.back().focus, glm::vec2(130, 190));
    EXPECT_EQ(reports.back().delta, glm::vec2(30, -10));
}

TEST_F(Pan, EndsOnUpAndIsPossibleAgainAfterwards) {
    input.PointerDown(1, 0, 0);
    Frame();
    // The move and the lift settle in one frame and give a single Ended, with no Executing before
    // it. The delta covers both steps, from 0 to 12, not just the last 2.
    input.PointerMove(1, 10, 0);
    input.PointerUp(1, 12, 0);
    EXPECT_EQ(Frame(), States{GestureState::Ended});
    EXPECT_EQ(reports.back().focus, glm::vec2(12, 0)) << "it ends where the finger lifted";
    EXPECT_EQ(reports.back().delta, glm::vec2(12, 0));
    EXPECT_EQ(pan.state(), GestureState::Ended);

    // Ended stays readable until the next step. The return to Possible sends no signal, so it can
    // only be seen by asking for the state.
    EXPECT_EQ(Frame(), States{}) << "back to Possible, unreported";
    EXPECT_EQ(pan.state(), GestureState::Possible);

    input.PointerDown(2, 50, 50);
    EXPECT_EQ(Frame(), States{GestureState::Began});
}

TEST_F(Pan, ANewTouchInTheFrameAfterAnEndBeginsAgain) {
    // All three events are queued before the first step but spread over three frames, since one id
    // cannot begin and end in the same frame. The third frame goes from Ended straight to Began,
    // with no idle frame between.
    input.PointerDown(1, 0, 0);
    input.PointerUp(1, 0, 0);
    input.PointerDown(1, 5, 5);
    EXPECT_EQ(Frame(), States{GestureState::Began});
    EXPECT_EQ(Frame(), States{GestureState::Ended});
    EXPECT_EQ(Frame(), States{GestureState::Began});
}

TEST_F(Pan, FocusIsTheCentroidAndAJoiningFingerDoesNotJumpTheDelta) {
    input.PointerDown(1, 0, 0);
    Frame();
    // The focus is the mean of both fingers: ((4 + 100) / 2, (0 + 50) / 2) = (52, 25). The delta
    // is averaged over the fingers that were already down, so it is 4 and not 2, and the focus
    // moving from 0 to 52 does not show up in it.
    input.PointerDown(2, 100, 50);
    input.PointerMove(1, 4, 0);
    EXPECT_EQ(Frame(), States{GestureState::Executing});
    EXPECT_EQ(pan.touchCount(), 2);
    EXPECT_EQ(pan.focus(), glm::vec2(52, 25));
    EXPECT_EQ(pan.delta(), glm::vec2(4, 0)) << "only the finger that was already down moved";

    // Now both fingers count: movements of (10, 0) and (10, 10) average to (10, 5).
    input.PointerMove(1, 14, 0);
    input.PointerMove(2, 110, 60);
    Frame();
    EXPECT_EQ(pan.delta(), glm::vec2(10, 5));
    EXPECT_EQ(pan.focus(), glm::vec2(62, 30));

    input.PointerUp(1, 14, 0);
    EXPECT_EQ(Frame(), States{GestureState::Executing}) << "one finger still steers";
    EXPECT_EQ(pan.focus(), glm::vec2(110, 60));
    EXPECT_EQ(pan.touchCount(), 1);
    input.PointerUp(2, 110, 60);
    EXPECT_EQ(Frame(), States{GestureState::Ended});
}

TEST_F(Pan, WithAThresholdItWaitsForTheFocusToTravel) {
    pan.threshold = 20;
    input.PointerDown(1, 0, 0);
    EXPECT_EQ(Frame(), States{});
    input.PointerMove(1, 12, 0);
    EXPECT_EQ(Frame(), States{});
    EXPECT_EQ(pan.state(), GestureState::Possible);
    // 12² + 16² = 20², so reaching the threshold exactly is enough. The delta reported with Began
    // is this frame's movement, (0, 16), and not the whole travel of (12, 16).
    input.PointerMove(1, 12, 16);  // 20 px from where it went down
    EXPECT_EQ(Frame(), States{GestureState::Began});
    EXPECT_EQ(reports.back().delta, glm::vec2(0, 16));
    EXPECT_EQ(Frame(), States{GestureState::Executing});
}

TEST_F(Pan, WithAThresholdLiftingEarlyFailsAndThenItIsPossibleAgain) {
    pan.threshold = 20;
    input.PointerDown(1, 0, 0);
    Frame();
    input.PointerMove(1, 10, 0);
    Frame();
    // The lift at 15 is still short of 20, so the attempt fails without having begun. Failed is
    // reported, the reset after it is not.
    input.PointerUp(1, 15, 0);
    EXPECT_EQ(Frame(), States{GestureState::Failed});
    EXPECT_EQ(Frame(), States{});
    EXPECT_EQ(pan.state(), GestureState::Possible);

    // Travel does not carry over from the failed attempt.
    input.PointerDown(1, 0, 0);
    Frame();
    // If the earlier 15 px still counted, these 10 would make 25 and the pan would begin.
    input.PointerMove(1, 10, 0);
    EXPECT_EQ(Frame(), States{});
}

TEST_F(Pan, ThePointersTheUITakesNeverPan) {
    input.SetPointerFilter([](const PointerEvent&) { return true; });
    input.PointerDown(1, 10, 10);
    Frame();
    input.PointerMove(1, 80, 10);
    Frame();
    input.PointerUp(1, 80, 10);
    Frame();
    EXPECT_TRUE(reports.empty());
}

TEST_F(Pan, IsCancelledWhenTheUITakesItsFingerMidGesture) {
    bool uiTakes = false;
    // The flag is captured by reference so the test can change the UI's answer between frames.
    input.SetPointerFilter([&](const PointerEvent&) { return uiTakes; });
    input.PointerDown(1, 10, 10);
    EXPECT_EQ(Frame(), States{GestureState::Began});
    uiTakes = true;
    input.PointerMove(1, 20, 10);
    EXPECT_EQ(Frame(), States{GestureState::Cancelled});
    uiTakes = false;
    input.PointerMove(1, 30, 10);
    EXPECT_EQ(Frame(), States{}) << "the rest of the gesture stays the UI's";
}

TEST_F(Pan, IgnoresAFingerThatWasDownBeforeItWasAdded) {
    // SetUp has already added the pan. Taking it out first lets the finger go down while the host
    // does not know the gesture.
    host.RemoveGesture(pan);
    input.PointerDown(1, 10, 10);
    Frame();
    host.AddGesture(pan);
    input.PointerMove(1, 40, 10);
    EXPECT_EQ(Frame(), States{});
    input.PointerUp(1, 40, 10);
    EXPECT_EQ(Frame(), States{});
}

TEST_F(Pan, DisablingMidGestureCancelsIt) {
    input.PointerDown(1, 10, 10);
    Frame();
    // Frame counts only reports made during its own step, so this also shows that the cancellation
    // is signalled by the next step and not from inside SetEnabled.
    pan.SetEnabled(false);
    EXPECT_EQ(Frame(), States{GestureState::Cancelled});
    EXPECT_EQ(Frame(), States{});
    pan.SetEnabled(true);
    EXPECT_EQ(Frame(), States{}) << "the finger it dropped is not its own any more";
}

// ---------------------------------------------------------------- the host

struct SeesPanState : engine::Component {
    // Must be set before the first step, because OnUpdate uses it without a null check.
    PanGestureRecognizer* pan = nullptr;
    std::vector<GestureState> seen;
    void OnUpdate() override { seen.push_back(pan->state()); }
};

TEST_F(Pan, IsDispatchedBeforeTheComponentsUpdate) {
    auto* c = world.CreateObject("reader")->AddComponent<SeesPanState>();
    c->pan = &pan;
    input.PointerDown(1, 0, 0);
    Frame();
    // One state is recorded per frame. Began in the first entry proves that the gesture ran ahead
    // of the component; otherwise the list would lag by a frame.
    Frame();
    EXPECT_EQ(c->seen, (States{GestureState::Began, GestureState::Executing}));
}

// Has no recognizer of its own, so each test picks the gestures and their order. Those are locals
// of the test body and are destroyed before the host.
class Host : public ::testing::Test {
protected:
    engine::World world;
    Input& input = world.Emplace<Input>(world);
    GestureHost& host = world.Emplace<GestureHost>(world);
    std::vector<std::string> order;

    void Watch(PanGestureRecognizer& pan, std::string name) {
        // The name is captured by value because the handler runs long after Watch has returned.
        pan.stateUpdated.Subscribe([this, name](GestureRecognizer&) { order.push_back(name); });
    }
    void Frame() { world.Step(1.0f / 60); }
};

TEST_F(Host, DispatchesInTheOrderAddedAndIgnoresADuplicateAdd) {
    PanGestureRecognizer a, b, c;
    Watch(a, "a");
    Watch(b, "b");
    Watch(c, "c");
    host.AddGesture(b);
    host.AddGesture(c);
    host.AddGesture(a);
    // The second add neither moves b to the end nor makes it run twice.
    host.AddGesture(b);
    EXPECT_EQ(host.gestureCount(), 3);
    input.PointerDown(1, 0, 0);
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(Host, ARemovedGestureIsResetAndNoLongerDispatched) {
    PanGestureRecognizer a, b;
    Watch(a, "a");
    Watch(b, "b");
    host.AddGesture(a);
    host.AddGesture(b);
    input.PointerDown(1, 0, 0);
    Frame();
    host.RemoveGesture(a);
    EXPECT_FALSE(host.HasGesture(a));
    EXPECT_EQ(a.state(), GestureState::Possible);
    // Drops the names recorded so far, so that only the dispatch after the removal is compared.
    // The reset of a is visible right after RemoveGesture, without a step.
    order.clear();
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"b"}));
}

TEST_F(Host, AGestureRemovedByAnEarlierOnesHandlerIsSkippedThatFrame) {
    PanGestureRecognizer a, b;
    Watch(b, "b");
    // This runs while the host is in the middle of its dispatch, with b still to come in the same
    // pass.
    a.stateUpdated.Subscribe([&](GestureRecognizer&) { host.RemoveGesture(b); });
    host.AddGesture(a);
    host.AddGesture(b);
    input.PointerDown(1, 0, 0);
    Frame();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(host.gestureCount(), 1);
}

TEST_F(Host, ADestroyedGestureDropsOut) {
    auto pan = std::make_unique<PanGestureRecognizer>();
    host.AddGesture(*pan);
    // The gesture goes away without RemoveGesture. The next step must not reach the destroyed
    // object, and the count is checked after that step.
    pan.reset();
    input.PointerDown(1, 0, 0);
    Frame();
    EXPECT_EQ(host.gestureCount(), 0);
}

TEST(GestureHostSetup, NeedsTheWorldsInput) {
    engine::World world;
    EXPECT_THROW(world.Emplace<GestureHost>(world), std::logic_error);
}

}  // namespace
