/*
 * Checks how Input turns raw events from the host into state that holds still for a whole frame.
 * Pointer, key and text events go into a queue, and a world step settles as many as fit: an event
 * that would hide a phase or key edge of the same frame waits for the next one, together with what
 * was queued behind it. The last tests put a filter in front, which lets the UI claim pointers so
 * that gestures no longer get them while the game still sees them. Queries therefore make sense
 * only after a Frame call.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

using engine::Input;
using engine::Key;
using engine::PointerEvent;
using engine::PointerEventType;
using engine::Touch;
using engine::TouchPhase;

class InputFrames : public ::testing::Test {
protected:
    engine::World world;
    Input& input = world.Emplace<Input>(world);

    void Frame() { world.Step(1.0f / 60); }
    TouchPhase PhaseOf(int id) {
        const Touch* t = input.FindTouch(id);
        EXPECT_NE(t, nullptr) << "no pointer " << id;
        // EXPECT_NE records a failure but does not leave the function, so the null case still
        // needs a value to return. Canceled is only a filler here; the test has failed by then.
        return t ? t->phase : TouchPhase::Canceled;
    }
};

// ---------------------------------------------------------------- pointers

TEST_F(InputFrames, DownAndUpBetweenTwoFramesShowBeganThenEnded) {
    input.PointerDown(1, 10, 20);
    input.PointerUp(1, 30, 20);
    EXPECT_EQ(input.touchCount(), 0) << "nothing settles before the frame";

    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(PhaseOf(1), TouchPhase::Began);
    EXPECT_EQ(input.touches()[0].position, glm::vec2(10, 20));

    // The lift waited for this frame so that Began could be seen. An ended pointer stays listed
    // for the frame that reports it and is gone in the next. Its delta includes the position given
    // with the lift: 30 - 10 = 20.
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(PhaseOf(1), TouchPhase::Ended);
    EXPECT_EQ(input.touches()[0].position, glm::vec2(30, 20));
    EXPECT_EQ(input.touches()[0].deltaPosition, glm::vec2(20, 0));

    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputFrames, TwoTapsBetweenFramesAreFourFrames) {
    input.PointerDown(1, 0, 0);
    input.PointerUp(1, 0, 0);
    input.PointerDown(1, 50, 50);
    input.PointerUp(1, 50, 50);
    std::vector<TouchPhase> seen;
    // Four phases take four frames, and the fifth shows that nothing follows. There FindTouch
    // returns null and nothing is appended.
    for (int i = 0; i < 5; ++i) {
        Frame();
        if (const Touch* t = input.FindTouch(1)) seen.push_back(t->phase);
    }
    EXPECT_EQ(seen,
              (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended, TouchPhase::Began, TouchPhase::Ended}));
}

TEST_F(InputFrames, MovesOfOneFrameMergeAndAStillFingerIsStationary) {
    input.PointerDown(3, 100, 100);
    // A move can share the frame of its press: the phase stays Began, while the position already
    // is the moved one.
    input.PointerMove(3, 104, 100);
    Frame();
    const Touch* t = input.FindTouch(3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->phase, TouchPhase::Began);
    EXPECT_EQ(t->startPosition, glm::vec2(100, 100));
    EXPECT_EQ(t->position, glm::vec2(104, 100));
    EXPECT_EQ(t->deltaPosition, glm::vec2(4, 0)) << "in its first frame the delta runs from where it went down";

    // Two moves give one delta, measured from the position of the last frame and not from the move
    // between: 120 - 104 = 16 and 110 - 100 = 10.
    input.PointerMove(3, 110, 103);
    input.PointerMove(3, 120, 110);
    Frame();
    // Looked up again after the step, so the test does not depend on an old Touch pointer staying
    // valid.
    t = input.FindTouch(3);
    EXPECT_EQ(t->phase, TouchPhase::Moved);
    EXPECT_EQ(t->deltaPosition, glm::vec2(16, 10));

    Frame();
    t = input.FindTouch(3);
    EXPECT_EQ(t->phase, TouchPhase::Stationary);
    EXPECT_EQ(t->deltaPosition, glm::vec2(0, 0));
    EXPECT_EQ(t->position, glm::vec2(120, 110));
}

TEST_F(InputFrames, CancelEndsAPointerWhereItWas) {
    input.PointerDown(1, 5, 5);
    Frame();
    input.PointerMove(1, 8, 5);
    // A cancel carries no position. The move queued ahead of it is applied first, which is why the
    // pointer ends at 8 and not at 5.
    input.PointerCancel(1);
    Frame();
    EXPECT_EQ(PhaseOf(1), TouchPhase::Canceled);
    EXPECT_EQ(input.FindTouch(1)->position, glm::vec2(8, 5));
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputFrames, HoverAndStrayEventsChangeNothing) {
    // None of these ids has gone down, so there is no pointer for the events to act on and none is
    // created.
    input.PointerMove(7, 10, 10);
    input.PointerUp(8, 10, 10);
    input.PointerCancel(9);
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputFrames, NonFinitePositionsAreRefusedWithAWarning) {
    // Created before the bad event, so that it catches the warning whether it comes on queuing or
    // in the step.
    engine::log::MemorySink log;
    // One bad coordinate is enough to lose the whole press; no touch appears at a repaired
    // position.
    input.PointerDown(1, std::numeric_limits<float>::quiet_NaN(), 0);
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_TRUE(log.Contains("non-finite"));
}

TEST_F(InputFrames, PointersAreListedOldestFirstAndThePrimaryPositionOutlivesThem) {
    // The higher id goes down first, so the expected order can only come from the time of the
    // press and not from sorting by id.
    input.PointerDown(5, 1, 1);
    input.PointerDown(2, 9, 9);
    Frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.touches()[0].id, 5);
    EXPECT_EQ(input.primary()->id, 5);
    input.PointerMove(5, 40, 30);
    input.PointerUp(5, 40, 30);
    input.PointerUp(2, 9, 9);
    // The first step shows both pointers as ended, the second removes them. The primary position
    // stays where pointer 5 lifted and does not pass to pointer 2.
    Frame();
    Frame();
    EXPECT_EQ(input.primary(), nullptr);
    EXPECT_EQ(input.primaryPosition(), glm::vec2(40, 30));
}

// What every component reads in a frame is what settled at its start, even if the host (or a
// component) queues events mid-frame.
struct QueueOnUpdate : engine::Component {
    Input* input = nullptr;
    void OnUpdate() override { input->PointerDown(1, 0, 0); }
    // The counter has to update after this component for the test to mean anything: only then
    // could an event queued in mid-frame leak into its count.
    int ExecutionOrder() const override { return -1; }
};
struct CountOnUpdate : engine::Component {
    Input* input = nullptr;
    std::vector<int> counts;
    void OnUpdate() override { counts.push_back(input->touchCount()); }
};

TEST_F(InputFrames, StateIsStableDuringAFrame) {
    engine::GameObject* o = world.CreateObject("o");
    o->AddComponent<QueueOnUpdate>()->input = &input;
    auto* counter = o->AddComponent<CountOnUpdate>();
    counter->input = &input;
    Frame();
    Frame();
    // The press queued during the first frame settles at the start of the second, hence 0 and then
    // 1. The second press of the same id is still in the queue when the test ends.
    EXPECT_EQ(counter->counts, (std::vector<int>{0, 1}));
}

// ---------------------------------------------------------------- keys

TEST_F(InputFrames, KeyDownLastsOneFrameWhileTheKeyIsHeld) {
    input.KeyDown(Key::W);
    Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::W));
    EXPECT_TRUE(input.GetKey(Key::W));
    EXPECT_TRUE(input.anyKey());
    EXPECT_FALSE(input.GetKey(Key::S));

    // GetKeyDown marks the change and lasts one frame; GetKey tells the state and holds until the
    // release settles.
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_FALSE(input.GetKeyDown(Key::W));
        EXPECT_TRUE(input.GetKey(Key::W));
    }

    input.KeyUp(Key::W);
    Frame();
    EXPECT_TRUE(input.GetKeyUp(Key::W));
    // In the frame of the release the key already counts as up, so GetKey and GetKeyUp are not
    // true together here.
    EXPECT_FALSE(input.GetKey(Key::W));
    Frame();
    EXPECT_FALSE(input.GetKeyUp(Key::W));
    EXPECT_FALSE(input.anyKey());
}

TEST_F(InputFrames, AutoRepeatDoesNotPressAgain) {
    input.KeyDown(Key::Space);
    Frame();
    // With no KeyUp between them these are repeats of a held key. They cause no new edge and leave
    // the key held.
    input.KeyDown(Key::Space);
    input.KeyDown(Key::Space);
    Frame();
    EXPECT_FALSE(input.GetKeyDown(Key::Space));
    EXPECT_TRUE(input.GetKey(Key::Space));
}

TEST_F(InputFrames, AKeyTappedBetweenFramesIsDownThenUpAndLaterEventsKeepTheirOrder) {
    // The release of A cannot share a frame with its press. The queue stops there, so B waits too,
    // although nothing about B itself is in the way.
    input.KeyDown(Key::A);
    input.KeyUp(Key::A);
    input.KeyDown(Key::B);
    Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::A));
    EXPECT_FALSE(input.GetKey(Key::B)) << "B came after A's release, which waits for the next frame";
    Frame();
    // The release of A and the press of B concern different keys and settle together.
    EXPECT_TRUE(input.GetKeyUp(Key::A));
    EXPECT_FALSE(input.GetKey(Key::A));
    EXPECT_TRUE(input.GetKeyDown(Key::B));
}

TEST_F(InputFrames, TypedTextKeepsEditingKeysInPlace) {
    // Editing keys enter the string as characters at the place where they were pressed: Backspace
    // as \b and Enter as \n. Code that reads the text can replay it in order.
    input.TextInput(U'a');
    input.KeyDown(Key::Backspace);
    input.TextInput(U'\u00e9');
    input.TextInput(U'\t');  // control characters are not text
    input.KeyDown(Key::Enter);
    Frame();
    EXPECT_EQ(input.inputString(), U"a\b\u00e9\n");
    // Repeats do not count as new presses, but each one still adds its character, so holding
    // Backspace goes on deleting.
    input.KeyDown(Key::Backspace);  // held: the host's auto-repeat
    input.KeyDown(Key::Backspace);
    Frame();
    EXPECT_EQ(input.inputString(), U"\b\b");
    Frame();
    EXPECT_TRUE(input.inputString().empty());
}

TEST_F(InputFrames, ReleaseAllLetsGoOfKeysAndPointers) {
    input.KeyDown(Key::Left);
    input.PointerDown(1, 0, 0);
    Frame();
    // The effect shows up in the next frame: keys get an ordinary release edge, whereas pointers
    // end as Canceled and not as Ended, so that letting go is not taken for a tap.
    input.ReleaseAll();
    Frame();
    EXPECT_TRUE(input.GetKeyUp(Key::Left));
    EXPECT_FALSE(input.GetKey(Key::Left));
    EXPECT_EQ(PhaseOf(1), TouchPhase::Canceled);
}

TEST(KeyNames, RoundTripAndIgnoreCase) {
    struct Case {
        const char* name;
        std::optional<Key> key;
    };
    // Lookup accepts any mix of case. "None", unknown names and the empty name give no key at all.
    const Case cases[] = {{"A", Key::A},           {"z", Key::Z},         {"0", Key::Digit0},  {"9", Key::Digit9},
                          {"escape", Key::Escape}, {"ENTER", Key::Enter}, {"Left", Key::Left}, {"Space", Key::Space},
                          {"None", std::nullopt},  {"F1", std::nullopt},  {"", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(engine::KeyFromName(c.name), c.key) << c.name;
    // Covers the values from 1 up to, but not including, Count. A key added in that range without
    // a name that parses back fails here.
    for (int k = 1; k < static_cast<int>(Key::Count); ++k)
        EXPECT_EQ(engine::KeyFromName(engine::KeyName(static_cast<Key>(k))), static_cast<Key>(k));
}

// ---------------------------------------------------------------- the UI filter

// Stands in for the UI: it holds a button in the square (0,0)-(100,100) and takes what lands there.
struct FakeUI {
    // Keeps each event the filter was asked about, including those it declined, so a test can
    // check what the UI was told.
    std::vector<PointerEvent> seen;
    bool Take(const PointerEvent& e) {
        seen.push_back(e);
        return e.position.x < 100 && e.position.y < 100;
    }
};

TEST_F(InputFrames, TheUIKeepsTheWholeGestureOfAPointerItTook) {
    FakeUI ui;
    input.SetPointerFilter([&](const PointerEvent& e) { return ui.Take(e); });
    input.PointerDown(1, 50, 50);    // on the button
    input.PointerDown(2, 500, 500);  // on the field
    Frame();
    EXPECT_EQ(input.touchCount(), 2) << "the game side still sees every pointer";
    // Being taken only marks the touch; it stays in the general list and is left out of
    // gestureTouches.
    EXPECT_TRUE(input.FindTouch(1)->takenByUI);
    ASSERT_EQ(input.gestureTouches().size(), 1u);
    EXPECT_EQ(input.gestureTouches()[0].id, 2);

    // Dragged off the button, the pointer stays the UI's until it lifts.
    input.PointerMove(1, 600, 600);
    Frame();
    ASSERT_EQ(input.gestureTouches().size(), 1u);
    EXPECT_EQ(input.gestureTouches()[0].id, 2);
    input.PointerUp(1, 600, 600);
    Frame();
    ASSERT_EQ(input.gestureTouches().size(), 1u);
    EXPECT_EQ(input.gestureTouches()[0].id, 2);

    // Although its answer no longer matters, the UI still gets the move and the lift of its
    // pointer, each once.
    std::vector<PointerEventType> forOne;
    for (const PointerEvent& e : ui.seen)
        if (e.id == 1) forOne.push_back(e.type);
    EXPECT_EQ(forOne,
              (std::vector<PointerEventType>{PointerEventType::Down, PointerEventType::Move, PointerEventType::Up}));

    // The next gesture of the same id starts afresh.
    input.PointerDown(1, 700, 700);
    Frame();
    EXPECT_EQ(input.gestureTouches().size(), 2u);
}

TEST_F(InputFrames, APointerTheUITakesMidGestureEndsCanceledForTheGestures) {
    FakeUI ui;
    input.SetPointerFilter([&](const PointerEvent& e) { return ui.Take(e); });
    input.PointerDown(1, 500, 500);
    Frame();
    ASSERT_EQ(input.gestureTouches().size(), 1u);
    // The claim comes after gestures have already seen the pointer. They get one frame of Canceled
    // so that they can stop cleanly, and after that the pointer is missing from their list.
    input.PointerMove(1, 50, 50);  // onto a panel that takes drags
    Frame();
    ASSERT_EQ(input.gestureTouches().size(), 1u);
    EXPECT_EQ(input.gestureTouches()[0].phase, TouchPhase::Canceled);
    EXPECT_EQ(PhaseOf(1), TouchPhase::Moved) << "the game side sees it as it is";
    // The filter declines this position, but a pointer once claimed does not come back to the
    // gestures.
    input.PointerMove(1, 400, 400);
    Frame();
    EXPECT_TRUE(input.gestureTouches().empty());
}

}  // namespace
