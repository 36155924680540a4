/*
 * Drives tweens through a real world, one fixed step at a time, and checks values, callbacks and
 * lifetimes after each stretch of time. A tween is made by a free function, shaped through its
 * handle and then advanced by World::Step; the handle goes dead once the tween ends, is killed or
 * loses its target. The tests go from transform motion through loops, time scale, callbacks and
 * chains to killing by target, stale handles, value tweens and refused input. Step lengths are
 * exact in binary, so that end values and step counts can be compared with ==.
 */
#include "engine/tween/tween.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween_manager.h"

namespace tw = engine::tween;
using tw::Ease;

namespace {

// A power of two, so whole numbers of steps land exactly on the durations below.
constexpr float kDt = 1.0f / 64;

// Gives each test a fresh world with one object to move. The members are initialised in
// declaration order: the world must exist before it creates the object, and the object before t
// can refer to its transform.
class TweenTest : public ::testing::Test {
protected:
    engine::World world;
    engine::GameObject* object = world.CreateObject("mover");
    engine::Transform& t = object->transform();

    // Rounds to whole steps of dt, so Run(0.25f) is 16 steps and Run(1.0f, 0.25f) is 4. Pass
    // multiples of dt, or the time played will differ from the time asked for.
    void Run(float seconds, float dt = kDt) {
        const long steps = std::lround(seconds / dt);
        for (long i = 0; i < steps; ++i) world.Step(dt);
    }
    // The manager appears with the world's first tween, so a world that never had one counts as
    // zero.
    int Live() const {
        const auto* m = world.Get<tw::TweenManager>();
        return m ? m->activeCount() : 0;
    }
    engine::Transform& Other(const char* name = "other") { return world.CreateObject(name)->transform(); }
};

glm::vec3 Forward(const engine::Transform& t) { return t.rotation() * glm::vec3(0, 0, 1); }
// 0 for +Z, 90 for +X, within -180 to 180: a turn of 270 degrees reads as -90.
float YawOf(const glm::vec3& forward) { return glm::degrees(std::atan2(forward.x, forward.z)); }
// A quaternion and its negative are the same rotation, hence the absolute value. The dot product
// is the cosine of half the angle between them, so this allows about half a degree.
bool SameOrientation(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Something that holds a colour and a fill, as a UI image will.
class Panel final : public engine::Component {
public:
    glm::vec4 color{1, 1, 1, 1};
    float fill = 0;
    int writes = 0;
};

}  // namespace

// ---------------------------------------------------------------- transform tweens

TEST_F(TweenTest, MoveLandsExactlyOnItsEndAtItsDuration) {
    // Ends that a naive a + (b - a) * t misses by a rounding step.
    t.SetPosition({-2.1f, 3.3f, 1});
    const glm::vec3 end(3.3f, -2.1f, 0.2f);
    tw::Tween move = tw::Move(t, end, 1.0f);
    Run(0.5f);
    // The default ease gives 0.75 at half time, so x is at 1.95.
    EXPECT_NEAR(t.position().x, -2.1f + 5.4f * 0.75f, 1e-5f);  // OutQuad by default
    Run(0.5f - kDt);
    // One step short, the ease is at 1 - (1/64)^2, which leaves x about 0.0013 below the end:
    // close, but not there.
    EXPECT_NE(t.position(), end);
    EXPECT_TRUE(move.IsActive());
    world.Step(kDt);
    EXPECT_EQ(t.position(), end);
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(Live(), 0);
}

TEST_F(TweenTest, WorldAndLocalMovesUnderAParent) {
    engine::Transform& parent = Other("parent");
    parent.SetPosition({10, 0, 0});
    parent.SetLocalScale(2.0f);
    t.SetParent(&parent, false);
    tw::LocalMove(t, {1, 2, 3}, 0.5f);
    Run(0.5f);
    EXPECT_EQ(t.localPosition(), glm::vec3(1, 2, 3));
    tw::Move(t, {0, 4, 0}, 0.5f);
    Run(0.5f);
    ExpectNear(t.position(), {0, 4, 0});
    // World (0, 4, 0) seen from a parent at x = 10 with scale 2 is ((0 - 10) / 2, 4 / 2, 0).
    ExpectNear(t.localPosition(), {-5, 2, 0});
}

// A one-axis tween drives its axis only: what gameplay does to the others meanwhile stays.
TEST_F(TweenTest, OneAxisTweensLeaveTheOtherAxesToGameplay) {
    using Make = tw::Tween (*)(engine::Transform&, float, float);
    // The shared function pointer type lets nine makers go through one body. axis indexes the
    // vector the tween drives, 0 for x to 2 for z, and scale tells whether that vector is the
    // scale or the position.
    struct Case {
        const char* name;
        Make make;
        bool scale;
        int axis;
    };
    const Case cases[] = {
        {"MoveX", tw::MoveX, false, 0},           {"MoveY", tw::MoveY, false, 1},
        {"MoveZ", tw::MoveZ, false, 2},           {"LocalMoveX", tw::LocalMoveX, false, 0},
        {"LocalMoveY", tw::LocalMoveY, false, 1}, {"LocalMoveZ", tw::LocalMoveZ, false, 2},
        {"ScaleX", tw::ScaleX, true, 0},          {"ScaleY", tw::ScaleY, true, 1},
        {"ScaleZ", tw::ScaleZ, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.SetPosition({1, 2, 3});
        t.SetLocalScale(glm::vec3(1, 2, 3));
        c.make(t, 9, 0.25f);
        Run(0.125f);
        const int other = (c.axis + 1) % 3;
        glm::vec3 v = c.scale ? t.localScale() : t.position();
        // Written halfway through the tween; a tween that kept the whole vector from its start
        // would undo this in the next step.
        v[other] = 5;
        if (c.scale)
            t.SetLocalScale(v);
        else
            t.SetPosition(v);
        Run(0.125f);
        const glm::vec3 end = c.scale ? t.localScale() : t.position();
        EXPECT_EQ(end[c.axis], 9.0f);
        EXPECT_EQ(end[other], 5.0f);
        // The third axis is touched by nobody and keeps its start of index + 1, for example 3 on z
        // when x is driven.
        EXPECT_EQ(end[(c.axis + 2) % 3], static_cast<float>((c.axis + 2) % 3 + 1));
    }
}

TEST_F(TweenTest, DelayThenDurationAreExactAndTheStartIsReadWhenTheDelayEnds) {
    tw::Move(t, {4, 0, 0}, 0.5f).SetDelay(0.25f).SetEase(Ease::Linear);
    Run(0.125f);
    EXPECT_EQ(t.position(), glm::vec3(0));
    t.SetPosition({2, 0, 0});  // moved by gameplay during the delay
    Run(0.125f);
    // The delay is used up exactly here with no time left over, so the motion stands at its start.
    EXPECT_EQ(t.position().x, 2.0f);
    Run(0.25f);
    // Halfway from 2 to 4. A start read when the tween was made would give 2 here.
    EXPECT_EQ(t.position().x, 3.0f);
    Run(0.25f - kDt);
    EXPECT_LT(t.position().x, 4.0f);
    world.Step(kDt);
    EXPECT_EQ(t.position().x, 4.0f);
}

// The motion is a straight line to the end plus hops on y. The test takes the line away, using the
// same ease, and judges the height that is left.
TEST_F(TweenTest, JumpRisesItsPowerOncePerHopAndLandsOnTheEnd) {
    const glm::vec3 end(4, 1, 0);
    for (Ease ease : {Ease::Linear, Ease::OutQuad}) {
        SCOPED_TRACE(tw::EaseName(ease));
        t.SetPosition({0, 0, 0});
        tw::Jump(t, end, 2.0f, 3, 1.0f).SetEase(ease);
        float peak = 0;
        int hops = 0;
        bool up = false;
        for (int i = 1; i <= 64; ++i) {
            world.Step(kDt);
            const float progress = tw::Evaluate(ease, static_cast<float>(i) / 64);
            const float height = t.position().y - progress * end.y;
            EXPECT_GE(height, -1e-4f);
            EXPECT_NEAR(t.position().x, progress * end.x, 1e-4f);
            peak = std::max(peak, height);
            // Counts a hop each time the height crosses half the jump power on the way up, so a
            // hop seen in many steps counts once.
            if (!up && height > 1.0f) ++hops;
            up = height > 1.0f;
        }
        EXPECT_EQ(hops, 3);
        // With Linear, step 32 is at progress 0.5, the very top of the middle hop. OutQuad's steps
        // fall to either side of the tops, so the highest sample may be a little low.
        EXPECT_NEAR(peak, 2.0f, ease == Ease::Linear ? 1e-4f : 0.05f);
        EXPECT_EQ(t.position(), end);
    }
}

TEST_F(TweenTest, ScaleUniformAndVector) {
    tw::Scale(t, 3.0f, 0.25f);
    tw::Scale(Other(), glm::vec3(1, 2, 3), 0.25f);
    Run(0.25f);
    EXPECT_EQ(t.localScale(), glm::vec3(3));
    EXPECT_EQ(world.FindObjectByName("other")->transform().localScale(), glm::vec3(1, 2, 3));
}

// The end looks the same as never having turned, so the test adds up the yaw change of each step
// to prove the two full turns.
TEST_F(TweenTest, ALocalAxisAddOf720TurnsTwiceAndEndsWhereItStarted) {
    const glm::quat start = t.rotation();
    tw::LocalRotate(t, {0, 720, 0}, 1.0f, tw::RotateMode::LocalAxisAdd).SetEase(Ease::Linear);
    float turned = 0, lastYaw = 0;
    std::vector<glm::vec3> forward;
    for (int i = 1; i <= 64; ++i) {
        world.Step(kDt);
        const float yaw = YawOf(Forward(t));
        float delta = yaw - lastYaw;
        // Yaw jumps from 180 to -180 on the way round. A step turns 720 / 64 = 11.25 degrees, so a
        // change beyond 180 can only be that jump: -348.75 becomes 11.25.
        if (delta > 180) delta -= 360;
        if (delta < -180) delta += 360;
        turned += delta;
        lastYaw = yaw;
        forward.push_back(Forward(t));
    }
    EXPECT_NEAR(turned, 720, 0.01f);
    ExpectNear(forward[7], {1, 0, 0});    // 90 degrees
    ExpectNear(forward[15], {0, 0, -1});  // 180
    ExpectNear(forward[31], {0, 0, 1});   // 360 at half time
    ExpectNear(forward[47], {0, 0, -1});  // 540
    EXPECT_TRUE(SameOrientation(t.rotation(), start));
}

// A turn to 270 shows the difference: Fast takes the short way to -90 and is at -45 halfway, while
// the other modes go the long way and are at 135. They all end facing -X.
TEST_F(TweenTest, RotateModesTakeTheirOwnWay) {
    struct Case {
        tw::RotateMode mode;
        bool local;
        float yawAtHalf;
    };
    const Case cases[] = {
        {tw::RotateMode::Fast, false, -45},          {tw::RotateMode::Fast, true, -45},
        {tw::RotateMode::FastBeyond360, false, 135}, {tw::RotateMode::FastBeyond360, true, 135},
        {tw::RotateMode::WorldAxisAdd, false, 135},  {tw::RotateMode::LocalAxisAdd, true, 135},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 2 + c.local);
        t.SetRotation(glm::quat(1, 0, 0, 0));
        if (c.local)
            tw::LocalRotate(t, {0, 270, 0}, 1.0f, c.mode).SetEase(Ease::Linear);
        else
            tw::Rotate(t, {0, 270, 0}, 1.0f, c.mode).SetEase(Ease::Linear);
        Run(0.5f);
        EXPECT_NEAR(YawOf(Forward(t)), c.yawAtHalf, 1e-3f);
        Run(0.5f);
        ExpectNear(Forward(t), {-1, 0, 0});
    }
}

// The roll of 90 degrees is what separates the two modes: it tips the object's own Y axis onto
// world -X, so a yaw about it is not a yaw about world Y.
TEST_F(TweenTest, AxisAddTurnsAroundWorldOrOwnAxes) {
    const glm::quat rolled = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    const glm::quat quarterYaw = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    engine::Transform& other = Other();
    t.SetRotation(rolled);
    other.SetRotation(rolled);
    tw::Rotate(t, {0, 90, 0}, 0.25f, tw::RotateMode::WorldAxisAdd);
    tw::Rotate(other, {0, 90, 0}, 0.25f, tw::RotateMode::LocalAxisAdd);
    Run(0.25f);
    // In a quaternion product the left factor turns about the world's axes and the right one about
    // the object's own.
    EXPECT_TRUE(SameOrientation(t.rotation(), quarterYaw * rolled));
    EXPECT_TRUE(SameOrientation(other.rotation(), rolled * quarterYaw));
    EXPECT_FALSE(SameOrientation(t.rotation(), other.rotation()));
}

// The expected orientation comes from the transform's own Euler setters, so tween and setter
// cannot disagree about axis order unnoticed. The 400 degrees go past a full turn: both modes must
// still end in the setter's orientation.
TEST_F(TweenTest, AbsoluteRotationsEndOnTheTransformsOwnEulerConvention) {
    engine::Transform& reference = Other("reference");
    engine::Transform& parent = Other("parent");
    parent.SetEulerAngles({0, 45, 20});
    engine::Transform& child = Other("child");
    child.SetParent(&parent, false);
    for (tw::RotateMode mode : {tw::RotateMode::Fast, tw::RotateMode::FastBeyond360}) {
        SCOPED_TRACE(static_cast<int>(mode));
        tw::Rotate(t, {30, 400, 10}, 0.25f, mode);
        tw::Rotate(child, {30, 400, 10}, 0.25f, mode);
        tw::LocalRotate(reference, {-20, 100, 5}, 0.25f, mode);
        Run(0.25f);
        engine::Transform& expected = Other("expected");
        expected.SetEulerAngles({30, 400, 10});
        EXPECT_TRUE(SameOrientation(t.rotation(), expected.rotation()));
        EXPECT_TRUE(SameOrientation(child.rotation(), expected.rotation()));
        expected.SetLocalEulerAngles({-20, 100, 5});
        EXPECT_TRUE(SameOrientation(reference.localRotation(), expected.localRotation()));
    }
}

// Ends are added to the start: 30 + 90 = 120 degrees of yaw, and (1, 0, 0) + (0, 2, 0) for the
// position.
TEST_F(TweenTest, RelativeEndsAreAChangeFromTheStart) {
    t.SetEulerAngles({0, 30, 0});
    t.SetPosition({1, 0, 0});
    tw::Rotate(t, {0, 90, 0}, 0.25f).SetRelative();
    tw::Move(t, {0, 2, 0}, 0.25f).SetRelative();
    Run(0.25f);
    EXPECT_NEAR(YawOf(Forward(t)), 120, 1e-3f);
    EXPECT_EQ(t.position(), glm::vec3(1, 2, 0));
}

// ---------------------------------------------------------------- loops and time

TEST_F(TweenTest, LoopsRestartYoyoAndIncrement) {
    struct Case {
        tw::LoopType type;
        int loops;
        std::vector<float> xs;  // after each quarter second
    };
    // At an inner loop boundary the value belongs to the loop that begins: Restart reads 0 after
    // the fourth step, not 1. After the last loop there is none to begin, so the end value stays.
    const Case cases[] = {
        {tw::LoopType::Restart, 2, {0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 1}},
        {tw::LoopType::Yoyo, 2, {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0}},
        {tw::LoopType::Yoyo, 3, {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0.25f, 0.5f, 0.75f, 1}},
        {tw::LoopType::Incremental, 3, {0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f, 1.75f, 2, 2.25f, 2.5f, 2.75f, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.loops);
        t.SetPosition({0, 0, 0});
        int steps = 0, completes = 0;
        tw::Tween tween = tw::MoveX(t, 1, 1.0f)
                              .SetEase(Ease::Linear)
                              .SetLoops(c.loops, c.type)
                              .OnStepComplete([&] { ++steps; })
                              .OnComplete([&] { ++completes; });
        for (size_t i = 0; i < c.xs.size(); ++i) {
            world.Step(0.25f);
            EXPECT_FLOAT_EQ(t.position().x, c.xs[i]) << "after step " << i + 1;
            EXPECT_EQ(steps, static_cast<int>((i + 1) / 4));
        }
        EXPECT_EQ(completes, 1);
        EXPECT_FALSE(tween.IsActive());
        world.Step(0.25f);
        EXPECT_FLOAT_EQ(t.position().x, c.xs.back());
    }
}

TEST_F(TweenTest, InfiniteLoopsNeverCompleteUntilToldAndThenEndTheirLoop) {
    int steps = 0, completes = 0;
    tw::Tween tween = tw::MoveX(t, 1, 1.0f)
                          .SetEase(Ease::Linear)
                          .SetLoops(-1, tw::LoopType::Yoyo)
                          .OnStepComplete([&] { ++steps; })
                          .OnComplete([&] { ++completes; });
    // 41 quarter steps are ten loops and a quarter. Loop 10, counted from 0, is even and so runs
    // forwards, which puts x at 0.25.
    for (int i = 0; i < 41; ++i) world.Step(0.25f);
    EXPECT_TRUE(tween.IsPlaying());
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(completes, 0);
    EXPECT_FLOAT_EQ(t.position().x, 0.25f);
    tween.Complete();
    EXPECT_EQ(t.position().x, 1.0f);  // loop 10 runs forwards
    EXPECT_EQ(completes, 1);
    // Complete ends the tween without reporting the cut loop as a finished one.
    EXPECT_EQ(steps, 10);
    EXPECT_FALSE(tween.IsActive());
}

// Three tweens meet a time scale of 0: one half played, one on real time, one not yet begun.
// SetUpdate(true) is what takes a tween off game time.
TEST_F(TweenTest, TimeScaleZeroFreezesGameTimeTweensNotRealTimeOnes) {
    engine::Transform& ui = Other("ui");
    tw::MoveX(t, 1, 0.5f);
    Run(0.25f);
    const float x = t.position().x;
    world.time().SetTimeScale(0);
    tw::Tween real = tw::MoveX(ui, 1, 0.5f).SetUpdate(true);
    tw::Tween frozenFromStart = tw::MoveX(Other("frozen"), 1, 0.5f);
    Run(5.0f);
    EXPECT_EQ(t.position().x, x);
    EXPECT_EQ(ui.position().x, 1.0f);
    EXPECT_FALSE(real.IsActive());
    EXPECT_TRUE(frozenFromStart.IsPlaying());
    world.time().SetTimeScale(1);
    // The half that was left before the freeze is all that is still needed: no frozen time was
    // added up.
    Run(0.25f);
    EXPECT_EQ(t.position().x, 1.0f);
}

TEST_F(TweenTest, HalfTimeScaleTakesTwiceAsLong) {
    world.time().SetTimeScale(0.5f);
    tw::MoveX(t, 1, 1.0f).SetEase(Ease::Linear);
    Run(1.0f);
    EXPECT_FLOAT_EQ(t.position().x, 0.5f);
    Run(1.0f);
    EXPECT_EQ(t.position().x, 1.0f);
}

TEST_F(TweenTest, PauseHoldsAndPlayGoesOn) {
    tw::Tween tween = tw::MoveX(t, 1, 0.5f).SetEase(Ease::Linear);
    Run(0.25f);
    tween.Pause();
    EXPECT_TRUE(tween.IsActive());
    EXPECT_FALSE(tween.IsPlaying());
    // Longer than the tween has left, so a pause that still counted time would jump to the end on
    // Play.
    Run(1.0f);
    EXPECT_EQ(t.position().x, 0.5f);
    tween.Play();
    Run(0.25f);
    EXPECT_EQ(t.position().x, 1.0f);
}

TEST_F(TweenTest, ZeroDurationTweensAndTheirChainsFinishInOneStep) {
    int completes = 0;
    // Each tween uses none of the step's time and hands it all to its follower, so the whole chain
    // runs in one step. The middle one has no callback, hence two completions.
    tw::MoveX(t, 1, 0)
        .OnComplete([&] { ++completes; })
        .Then(tw::MoveX(t, 2, 0))
        .Then(tw::MoveX(t, 3, 0).OnComplete([&] { ++completes; }));
    world.Step(kDt);
    EXPECT_EQ(t.position().x, 3.0f);
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(Live(), 0);
}

TEST_F(TweenTest, TweensRunAfterUpdatesAndBeforeAfterUpdates) {
    // Reads the target from both sides of the tweens within one step: OnUpdate must still see the
    // old value, OnAfterUpdate the new one.
    struct Watcher final : engine::Component {
        engine::Transform* watched = nullptr;
        float seenInUpdate = -1, seenAfter = -1;
        void OnUpdate() override { seenInUpdate = watched->position().x; }
        void OnAfterUpdate() override { seenAfter = watched->position().x; }
    };
    auto* watcher = world.CreateObject("watcher")->AddComponent<Watcher>();
    watcher->watched = &t;
    tw::MoveX(t, 1, 0.5f).SetEase(Ease::Linear);
    world.Step(0.25f);
    EXPECT_EQ(watcher->seenInUpdate, 0.0f);
    EXPECT_EQ(watcher->seenAfter, 0.5f);
}

TEST_F(TweenTest, EachWorldRunsItsOwnTweens) {
    EXPECT_EQ(world.Get<tw::TweenManager>(), nullptr);
    engine::World second;
    engine::Transform& there = second.CreateObject("there")->transform();
    tw::MoveX(there, 1, 0.25f);
    tw::MoveX(t, 1, 0.25f);
    ASSERT_NE(world.Get<tw::TweenManager>(), nullptr);
    EXPECT_NE(world.Get<tw::TweenManager>(), second.Get<tw::TweenManager>());
    Run(0.25f);
    EXPECT_EQ(t.position().x, 1.0f);
    EXPECT_EQ(there.position().x, 0.0f);
    for (int i = 0; i < 16; ++i) second.Step(kDt);
    EXPECT_EQ(there.position().x, 1.0f);
}

// ---------------------------------------------------------------- callbacks and chains

TEST_F(TweenTest, CompletionsComeInTimeOrderThenCreationOrder) {
    std::vector<std::string> order;
    tw::MoveX(Other("a"), 1, 0.5f).OnComplete([&] { order.push_back("A"); });
    tw::MoveX(Other("b"), 1, 0.25f).OnComplete([&] { order.push_back("B"); });
    tw::MoveX(Other("c"), 1, 0.5f).OnComplete([&] { order.push_back("C"); });
    Run(0.5f);
    // B ends at half the time. A and C end in the same step, so the order they were made in
    // decides.
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "C"}));
}

TEST_F(TweenTest, CallbacksRunUpdateThenStepThenComplete) {
    std::vector<std::string> events;
    tw::MoveX(t, 1, 0.5f)
        .SetLoops(2)
        .OnUpdate([&] { events.push_back("update"); })
        .OnStepComplete([&] { events.push_back("step"); })
        .OnComplete([&] { events.push_back("complete"); });
    Run(1.0f, 0.25f);
    // Four steps of a quarter second over two loops: each boundary adds a step call after the
    // update, and the last one adds the completion after that.
    EXPECT_EQ(events, (std::vector<std::string>{"update", "update", "step", "update", "update", "step", "complete"}));
}

TEST_F(TweenTest, CallbacksSetClearedAndReplacedAreTheOnesThatRun) {
    // Each step learns from the slot which callbacks it holds; a cleared, replaced or recycled one
    // must read as it now is.
    std::vector<std::string> events;
    tw::Tween a = tw::MoveX(t, 1, 0.5f).SetLoops(2);
    a.OnStepComplete([&] { events.push_back("old step"); });
    a.OnStepComplete(std::function<void()>{});  // cleared
    a.OnUpdate([&] {
        // A running callback may set a different one on its own tween; replacing itself is
        // refused, as the bad-input test shows.
        if (events.empty()) a.OnComplete([&] { events.push_back("complete set while running"); });
        events.push_back("update");
    });
    Run(1.0f, 0.25f);
    EXPECT_EQ(events, (std::vector<std::string>{"update", "update", "update", "update", "complete set while running"}));
    // The freed slot comes back without the callbacks it had.
    events.clear();
    // This tween may take over the freed slot. It sets no callbacks, so an event here would be
    // left over from the old one.
    tw::MoveX(t, 0, 0.5f).SetLoops(2);
    Run(1.0f, 0.25f);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(t.position().x, 0.0f);
    // A callback dropped with its owner, then set again without one.
    engine::GameObject* owner = world.CreateObject("owner");
    tw::Tween b = tw::MoveX(t, 1, 0.5f).OnUpdate(owner, [&] { events.push_back("owned"); });
    world.Step(kDt);
    world.DestroyImmediate(owner);
    world.Step(kDt);
    b.OnUpdate([&] { events.push_back("unowned"); });
    world.Step(kDt);
    EXPECT_EQ(events, (std::vector<std::string>{"owned", "unowned"}));
}

TEST_F(TweenTest, ACompletionMayStartTheNextTweenOnTheSameTarget) {
    tw::Tween first, second;
    bool firstActiveInItsCallback = true;
    first = tw::MoveX(t, 1, 0.25f).OnComplete([&] {
        // The first tween already counts as ended inside its own completion, so the next one does
        // not run beside it.
        firstActiveInItsCallback = first.IsActive();
        second = tw::MoveX(t, 0, 0.25f);
    });
    Run(0.25f);
    EXPECT_EQ(t.position().x, 1.0f);
    EXPECT_FALSE(firstActiveInItsCallback);
    EXPECT_TRUE(second.IsPlaying());
    Run(0.25f);
    EXPECT_EQ(t.position().x, 0.0f);
    EXPECT_FALSE(second.IsActive());
}

TEST_F(TweenTest, TheBounceOfTheStarCounter) {
    // The follower reads its start when it begins, so it shrinks from 1.4, not from the scale at
    // the time the chain was built.
    engine::tween::Scale(t, 1.4f, 0.25f).Then(engine::tween::Scale(t, 1.0f, 0.25f));
    Run(0.25f);
    EXPECT_EQ(t.localScale(), glm::vec3(1.4f));
    Run(0.125f);
    EXPECT_NEAR(t.localScale().x, 1.4f - 0.4f * 0.75f, 1e-5f);  // the second half starts from 1.4
    Run(0.125f);
    EXPECT_EQ(t.localScale(), glm::vec3(1.0f));
    EXPECT_EQ(Live(), 0);
}

TEST_F(TweenTest, ThenChainsPlayInTurnWithTheTimeLeftOver) {
    tw::Tween a = tw::MoveX(t, 1, 0.25f).SetEase(Ease::Linear);
    tw::Tween b = a.Then(tw::MoveX(t, 2, 0.25f).SetEase(Ease::Linear));
    tw::Tween c = b.Then(tw::MoveX(t, 3, 0.25f).SetEase(Ease::Linear));
    EXPECT_TRUE(c.IsActive());
    EXPECT_FALSE(c.IsPlaying());
    // Three quarters of a tween's length. The second step has 0.125 left after the first tween
    // ends, which carries the second one halfway, to 1.5; throwing that time away would leave x at
    // 1.
    const float dt = 0.1875f;
    const float xs[] = {0.75f, 1.5f, 2.25f, 3.0f};
    for (float x : xs) {
        world.Step(dt);
        EXPECT_FLOAT_EQ(t.position().x, x);
    }
    EXPECT_FALSE(c.IsActive());
}

TEST_F(TweenTest, CuttingAChainKillsWhatFollowsButNotWhatCame) {
    engine::Transform& other = Other();
    tw::Tween a = tw::MoveX(t, 1, 0.25f);
    tw::Tween b = a.Then(tw::MoveX(other, 1, 0.25f));
    tw::Tween c = b.Then(tw::MoveX(other, 2, 0.25f));
    // Killing reaches forward along the chain and not back: c goes alone, then b goes, and a plays
    // on.
    c.Kill();
    EXPECT_TRUE(a.IsPlaying());
    EXPECT_TRUE(b.IsActive());
    b.Kill();
    EXPECT_TRUE(a.IsPlaying());
    // With b cut off, a can be given a new chain; killing a then takes both d and e, though
    // neither had begun.
    tw::Tween d = a.Then(tw::MoveX(other, 5, 0.25f));
    tw::Tween e = d.Then(tw::MoveX(other, 6, 0.25f));
    a.Kill();
    EXPECT_FALSE(d.IsActive());
    EXPECT_FALSE(e.IsActive());
    Run(1.0f);
    EXPECT_EQ(other.position().x, 0.0f);
    EXPECT_EQ(Live(), 0);
}

TEST_F(TweenTest, TwoFollowersOfOneTweenStartTogether) {
    engine::Transform& other = Other();
    tw::Tween a = tw::MoveX(t, 1, 0.25f);
    tw::Tween b = tw::MoveX(t, 2, 0.25f);
    tw::Tween c = tw::MoveX(other, 2, 0.25f);
    a.Then(b);
    a.Then(c);
    Run(0.25f);
    EXPECT_TRUE(b.IsPlaying());
    EXPECT_TRUE(c.IsPlaying());
    Run(0.25f);
    EXPECT_EQ(t.position().x, 2.0f);
    EXPECT_EQ(other.position().x, 2.0f);
}

TEST_F(TweenTest, ACallbackMayKillItsOwnTweenOrAnother) {
    engine::Transform& other = Other();
    int updates = 0, completes = 0;
    tw::Tween victim = tw::MoveX(other, 1, 1.0f).OnComplete([&] { ++completes; });
    tw::Tween self;
    // The kill happens inside the tween's own update, in step 3 of 64. No more updates may follow,
    // and a kill without an argument runs no completion.
    self = tw::MoveX(t, 1, 1.0f)
               .OnUpdate([&] {
                   if (++updates == 3) {
                       victim.Kill();
                       self.Kill();
                   }
               })
               .OnComplete([&] { ++completes; });
    Run(1.0f);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(Live(), 0);
}

// The end depends on the loop type and count: an even number of Yoyo loops comes back to 0, three
// Incremental loops add up to 3.
TEST_F(TweenTest, CompleteJumpsToTheEndOfTheLastLoop) {
    struct Case {
        tw::LoopType type;
        int loops;
        float end;
    };
    const Case cases[] = {
        {tw::LoopType::Restart, 2, 1},     {tw::LoopType::Yoyo, 2, 0},    {tw::LoopType::Yoyo, 3, 1},
        {tw::LoopType::Incremental, 3, 3}, {tw::LoopType::Restart, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.loops);
        t.SetPosition({0, 0, 0});
        int updates = 0, steps = 0, completes = 0;
        tw::Tween tween = tw::MoveX(t, 1, 1.0f)
                              .SetDelay(0.5f)
                              .SetLoops(c.loops, c.type)
                              .OnUpdate([&] { ++updates; })
                              .OnStepComplete([&] { ++steps; })
                              .OnComplete([&] { ++completes; });
        // Just one step into a delay of 32, so Complete has to skip the rest of the delay and all
        // the loops.
        world.Step(kDt);
        tween.Complete();
        EXPECT_EQ(t.position().x, c.end);
        // The delay gave no update; the single one comes from Complete, which reports no finished
        // loops.
        EXPECT_EQ(updates, 1);
        EXPECT_EQ(steps, 0);
        EXPECT_EQ(completes, 1);
        tween.Complete();
        EXPECT_EQ(completes, 1);
    }
}

// ---------------------------------------------------------------- kill by target

TEST_F(TweenTest, KillByTargetStopsItsTweensWhereTheyAre) {
    engine::Transform& other = Other();
    engine::Transform& third = Other("third");
    int completes = 0;
    tw::Tween move = tw::MoveX(t, 1, 1.0f).OnComplete([&] { ++completes; });
    tw::Tween scale = tw::Scale(t, 2.0f, 1.0f).OnComplete([&] { ++completes; });
    // Its target is another object, yet it must go too, since the tween it waits for is killed.
    tw::Tween follower = move.Then(tw::MoveX(third, 5, 0.25f).OnComplete([&] { ++completes; }));
    tw::Tween elsewhere = tw::MoveX(other, 1, 1.0f);
    Run(0.5f);
    const glm::vec3 position = t.position(), size = t.localScale();
    EXPECT_TRUE(tw::IsTweening(t));
    tw::Kill(t);
    EXPECT_FALSE(tw::IsTweening(t));
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(scale.IsActive());
    EXPECT_FALSE(follower.IsActive());
    EXPECT_TRUE(elsewhere.IsPlaying());
    Run(1.0f);
    EXPECT_EQ(t.position(), position);
    EXPECT_EQ(t.localScale(), size);
    EXPECT_EQ(third.position().x, 0.0f);
    EXPECT_EQ(other.position().x, 1.0f);
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, KillByTargetFindsExactlyItsTweensThroughChurnAndGrowth) {
    // Kill and IsTweening walk each target's own slots: through slots freed, reused, and the pool
    // growing past a block, they must see exactly the target's live tweens and nobody else's.
    std::mt19937 rng(9);
    std::vector<engine::Transform*> targets;
    for (int i = 0; i < 300; ++i) targets.push_back(&Other(("t" + std::to_string(i)).c_str()));
    std::vector<std::vector<tw::Tween>> made(targets.size());
    // A 100-second tween on each of 300 targets takes more than 256 slots at once and gives every
    // target something live to find.
    for (size_t i = 0; i < targets.size(); ++i) made[i].push_back(tw::MoveY(*targets[i], 1, 100));
    // The generator has a fixed seed and a sequence set by the standard, so a failing round comes
    // back in each run.
    for (int round = 0; round < 1500; ++round) {
        const size_t k = rng() % targets.size();
        // 0 to 5 make a tween, 0 with a follower as well; 6 kills, 7 kills with completion; 8 and
        // 9 let time pass.
        const int action = static_cast<int>(rng() % 10);
        if (action < 6) {
            const float seconds = 0.25f * static_cast<float>(1 + rng() % 32);
            made[k].push_back(tw::MoveX(*targets[k], 1, seconds));
            if (action == 0) {
                tw::Tween follower = tw::ScaleX(*targets[k], 2, seconds);
                made[k].back().Then(follower);
                made[k].push_back(follower);
            }
        } else if (action < 8) {
            tw::Kill(*targets[k], action == 7);
            // Goes over handles of tweens long ended too; one that came alive again through a
            // reused slot would show here.
            for (const tw::Tween& tween : made[k]) EXPECT_FALSE(tween.IsActive()) << "round " << round;
        } else {
            world.Step(0.25f);
        }
        for (size_t j = 0; j < targets.size(); ++j) {
            bool any = false;
            // The handles give the expected answer independently of the target's own list of
            // slots.
            for (const tw::Tween& tween : made[j]) any = any || tween.IsActive();
            ASSERT_EQ(tw::IsTweening(*targets[j]), any) << "round " << round << " target " << j;
        }
    }
    EXPECT_GT(world.Get<tw::TweenManager>()->capacity(), 256) << "the pool grew past its first block";
    for (engine::Transform* target : targets) tw::Kill(*target);
    EXPECT_EQ(Live(), 0);
}

TEST_F(TweenTest, KillByTargetWithCompletionEndsItsChainsAndStartsFollowersElsewhere) {
    engine::Transform& other = Other();
    std::vector<std::string> order;
    tw::Scale(t, 1.4f, 0.25f)
        .OnComplete([&] { order.push_back("grow"); })
        .Then(tw::Scale(t, 1.0f, 0.25f).OnComplete([&] { order.push_back("shrink"); }));
    // Then returns the follower, so this handle is the tween on the other object, not the move.
    tw::Tween elsewhere = tw::MoveX(t, 3, 1.0f)
                              .OnComplete([&] { order.push_back("move"); })
                              .Then(tw::MoveX(other, 2, 0.5f).OnComplete([&] { order.push_back("other"); }));
    Run(0.125f);
    tw::Kill(t, true);
    EXPECT_EQ(t.localScale(), glm::vec3(1.0f));
    EXPECT_EQ(t.position().x, 3.0f);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_LT(std::find(order.begin(), order.end(), "grow"), std::find(order.begin(), order.end(), "shrink"));
    EXPECT_NE(std::find(order.begin(), order.end(), "move"), order.end());
    EXPECT_FALSE(tw::IsTweening(t));
    // The kill completed its predecessor, so it started as usual; being on another target, it was
    // not completed itself.
    EXPECT_TRUE(elsewhere.IsPlaying());
    Run(0.5f);
    EXPECT_EQ(other.position().x, 2.0f);
    EXPECT_EQ(order.back(), "other");
}

TEST_F(TweenTest, KillByTargetWithCompletionLeavesTweensItsCallbacksStart) {
    tw::Tween again;
    tw::MoveX(t, 1, 0.5f).SetLoops(-1).OnComplete([&] { again = tw::MoveX(t, 0, 0.5f); });
    Run(0.125f);
    tw::Kill(t, true);
    EXPECT_EQ(t.position().x, 1.0f);
    // Made while the kill was running, so it must not be caught by it.
    EXPECT_TRUE(again.IsPlaying());
    Run(0.5f);
    EXPECT_EQ(t.position().x, 0.0f);
}

TEST_F(TweenTest, KillByTargetCompletesAWaitingTweenWhosePredecessorIsElsewhere) {
    engine::Transform& other = Other();
    tw::Tween lead = tw::MoveX(other, 1, 1.0f);
    tw::Tween first = lead.Then(tw::MoveX(t, 2, 0.25f));
    first.Then(tw::MoveX(t, 4, 0.25f));
    // Both tweens on t are still waiting for the lead. They are completed without having begun, x
    // going to 2 and then 4, and the lead keeps playing as the one live tween.
    tw::Kill(t, true);
    EXPECT_EQ(t.position().x, 4.0f);
    EXPECT_TRUE(lead.IsPlaying());
    EXPECT_EQ(Live(), 1);
}

// ---------------------------------------------------------------- targets that die, stale handles

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedDiesSilently) {
    engine::Transform& other = Other();
    int updates = 0, completes = 0;
    tw::Tween tween = tw::MoveX(t, 1, 1.0f).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
    tw::Tween follower = tween.Then(tw::MoveX(other, 1, 0.25f).OnComplete([&] { ++completes; }));
    Run(0.5f);
    world.Destroy(object);
    world.Step(kDt);  // destruction comes at the end of the frame
    // Read after the step, because the tween may still update in the frame that destroys its
    // target.
    const int seen = updates;
    EXPECT_FALSE(tween.IsActive());
    Run(1.0f);
    EXPECT_EQ(updates, seen);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(follower.IsActive());
    EXPECT_EQ(other.position().x, 0.0f);
    EXPECT_EQ(Live(), 0);
    // Calls on a dead handle do nothing and can still be chained; Kill(true) brings no late
    // completion.
    tween.Complete();
    tween.SetEase(Ease::Linear).SetLoops(3).Kill(true);
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, ATargetDestroyedByItsOwnTweensCallbackEndsItThere) {
    int updates = 0, completes = 0;
    tw::MoveX(t, 1, 0.5f)
        .OnUpdate([&] {
            // Destruction is immediate here, in the middle of the tween's own step, so the tween
            // must notice it before going on.
            if (++updates == 3) world.DestroyImmediate(object);
        })
        .OnComplete([&] { ++completes; });
    Run(1.0f);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(Live(), 0);
}

// The step's progress goes through the ease exactly as Evaluate gives it, for the default ease the
// step writes out and for another: a recorded run depends on every bit of it.
TEST_F(TweenTest, EachStepLandsExactlyOnTheEaseCurve) {
    for (const Ease ease : {tw::kDefaultEase, Ease::InOutCubic}) {
        SCOPED_TRACE(static_cast<int>(ease));
        t.SetPosition({0, 0, 0});
        // A duration that is no binary fraction, so the progress rounds as it will in play.
        constexpr float kDuration = 0.7f;
        tw::MoveX(t, 1, kDuration).SetEase(ease);
        int k = 1;
        // The last k is 44, since 44 / 64 = 0.6875 lies below 0.7; step 45 passes the end.
        for (; k / 64.0 < kDuration; ++k) {
            world.Step(kDt);
            // Divided in double and narrowed once at the end. Dividing in float could round
            // differently and fail the exact comparison.
            const auto progress = static_cast<float>((k / 64.0) / static_cast<double>(kDuration));
            ASSERT_EQ(t.position().x, tw::Evaluate(ease, progress)) << k;
        }
        world.Step(kDt);
        EXPECT_EQ(t.position().x, 1.0f);
    }
}

// A value tween's setter is user code: when it ends its tween, or the tween's target, the tween and
// the chain behind it end in that same step, and nothing of theirs runs again.
TEST_F(TweenTest, AValueTweensSetterMayEndItsOwnTweenMidPlay) {
    enum class End { KillTween, DestroyTarget };
    for (const End end : {End::KillTween, End::DestroyTarget}) {
        SCOPED_TRACE(static_cast<int>(end));
        engine::GameObject* holder = world.CreateObject("holder");
        auto* panel = holder->AddComponent<Panel>();
        int writes = 0, completes = 0, followerWrites = 0;
        tw::Tween self;
        self = tw::To<float>(
                   *panel, [] { return 0.0f; },
                   [&](float) {
                       if (++writes != 3) return;
                       if (end == End::KillTween)
                           self.Kill();
                       else
                           world.DestroyImmediate(holder);
                   },
                   1.0f, 1.0f)
                   .OnComplete([&] { ++completes; });
        // Chained behind on the same component, so it has to go down with the tween in both
        // variants.
        self.Then(tw::To<float>(
            *panel, [] { return 0.0f; }, [&](float) { ++followerWrites; }, 1.0f, 0.5f));
        for (int i = 0; i < 3; ++i) world.Step(kDt);
        EXPECT_EQ(writes, 3);
        EXPECT_EQ(Live(), 0) << "the follower ends with it, in the same step";
        Run(2.0f);
        EXPECT_EQ(writes, 3);
        EXPECT_EQ(completes, 0);
        EXPECT_EQ(followerWrites, 0);
        if (end == End::KillTween) world.DestroyImmediate(holder);
    }
}

TEST_F(TweenTest, AValueTweenNeverWritesToADestroyedComponent) {
    auto* panel = object->AddComponent<Panel>();
    int writes = 0;
    tw::Color(
        *panel, [panel] { return panel->color; },
        [panel, &writes](glm::vec4 c) {
            panel->color = c;
            ++writes;
        },
        {0, 0, 0, 0}, 1.0f);
    Run(0.25f);
    // Just the component is destroyed; its object lives on. The setter writes through the raw
    // panel pointer, so it must not run once the panel has gone.
    world.Destroy(panel);
    world.Step(kDt);
    const int seen = writes;
    Run(1.0f);
    EXPECT_EQ(writes, seen);
    EXPECT_EQ(Live(), 0);
}

TEST_F(TweenTest, StaleHandlesDoNothingEvenWhenTheirSlotIsReused) {
    int staleCompletes = 0;
    tw::Tween first = tw::MoveX(t, 1, 0.25f);
    Run(0.25f);
    EXPECT_FALSE(first.IsActive());
    // May be given the slot the first tween had, which is what the calls below on the old handle
    // put to the test.
    tw::Tween second = tw::MoveX(t, 5, 0.5f);
    first.SetLoops(-1).SetDelay(3).Pause().OnComplete([&] { ++staleCompletes; });
    first.Then(tw::Tween{});
    first.Kill(true);
    first.Complete();
    EXPECT_FALSE(first == second);
    EXPECT_TRUE(second.IsPlaying());
    Run(0.5f);
    EXPECT_EQ(t.position().x, 5.0f);
    EXPECT_EQ(staleCompletes, 0);

    tw::Tween none;
    none.SetEase(Ease::Linear).SetDelay(1).Pause().Kill();
    EXPECT_FALSE(none.IsActive());
    // An empty handle gives nothing to wait for, so the tween passed in comes back playing by
    // itself.
    tw::Tween alone = none.Then(tw::MoveX(t, 0, 0.25f));
    EXPECT_TRUE(alone.IsPlaying());
}

TEST(TweenHandle, OutlivesItsWorld) {
    tw::Tween tween;
    {
        engine::World world;
        tween = tw::MoveX(world.CreateObject("o")->transform(), 1, 1.0f);
        world.Step(kDt);
        EXPECT_TRUE(tween.IsActive());
    }
    EXPECT_FALSE(tween.IsActive());
    tween.SetEase(Ease::Linear).Pause().Kill(true);
}

// ---------------------------------------------------------------- value tweens

TEST_F(TweenTest, ColourFadeFillAndFreeValues) {
    auto* panel = object->AddComponent<Panel>();
    auto getColor = [panel] { return panel->color; };
    auto setColor = [panel](glm::vec4 c) { panel->color = c; };

    tw::Color(*panel, getColor, setColor, {0, 0.5f, 1, 0.25f}, 0.25f);
    Run(0.25f);
    EXPECT_EQ(panel->color, glm::vec4(0, 0.5f, 1, 0.25f));

    panel->color = {1, 1, 1, 1};
    // Drives alpha alone and leaves the other channels as it finds them, which is why the new red
    // survives.
    tw::Fade(*panel, getColor, setColor, 0, 0.25f);
    Run(0.125f);
    panel->color.r = 0.2f;  // someone else tints it meanwhile
    Run(0.125f);
    EXPECT_EQ(panel->color, glm::vec4(0.2f, 1, 1, 0));

    std::vector<float> fills;
    // The end of 1.5 and the overshoot of OutBack would both go past 1; what reaches the setter
    // stays within 0 to 1.
    tw::Fill(
        *panel, [panel] { return panel->fill; },
        [panel, &fills](float f) {
            panel->fill = f;
            fills.push_back(f);
        },
        1.5f, 0.25f)
        .SetEase(Ease::OutBack);
    Run(0.25f);
    EXPECT_EQ(panel->fill, 1.0f);
    for (float f : fills) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }

    float score = 5;
    tw::To(
        *panel, [&] { return score; }, [&](float v) { score = v; }, 10.0f, 0.25f)
        .SetRelative();
    glm::vec3 offset(1, 1, 1);
    tw::To(
        *object, [&] { return offset; }, [&](glm::vec3 v) { offset = v; }, glm::vec3(2, 4, 8), 0.25f);
    glm::vec2 size(0, 0);
    tw::To(
        *object, [&] { return size; }, [&](glm::vec2 v) { size = v; }, glm::vec2(3, -3), 0.25f);
    Run(0.25f);
    EXPECT_EQ(score, 15.0f);
    EXPECT_EQ(offset, glm::vec3(2, 4, 8));
    EXPECT_EQ(size, glm::vec2(3, -3));
}

TEST_F(TweenTest, AnyObjectCanBeATargetThroughItsWorld) {
    auto* panel = object->AddComponent<Panel>();
    float value = 0;
    tw::To(
        tw::Target(world, *panel), [&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.25f);
    // Tweens belong to the exact object given: the panel is tweening while the object that holds
    // it is not.
    EXPECT_TRUE(tw::IsTweening(*panel));
    EXPECT_FALSE(tw::IsTweening(*object));
    tw::Kill(*panel, true);
    EXPECT_EQ(value, 1.0f);
}

// ---------------------------------------------------------------- bad input

TEST_F(TweenTest, BadInputIsReportedByNameAndPlaysSafely) {
    engine::log::MemorySink sink;
    // Each case does one wrong thing and names a part of the message it must log; the checks
    // inside run show how play goes on regardless.
    struct Case {
        const char* message;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"SetLoops: -3 is not a loop count",
         [&] {
             tw::Tween tween = tw::MoveX(t, 1, 0.25f).SetLoops(-3);
             Run(0.25f);
             EXPECT_FALSE(tween.IsActive());
         }},
        {"cannot loop forever",
         [&] {
             // An endless loop of no length could not be played out within a step; it ends after
             // one instead.
             tw::Tween tween = tw::MoveX(t, 2, 0).SetLoops(-1);
             world.Step(kDt);
             EXPECT_FALSE(tween.IsActive());
             EXPECT_EQ(t.position().x, 2.0f);
         }},
        {"-1 seconds is not a duration",
         [&] {
             tw::MoveX(t, 3, -1.0f);
             world.Step(kDt);
             EXPECT_EQ(t.position().x, 3.0f);
         }},
        {"Jump: 0 is not a number of jumps",
         [&] {
             tw::Jump(t, {0, 0, 0}, 1.0f, 0, 0.25f);
             Run(0.25f);
             EXPECT_EQ(t.position(), glm::vec3(0));
         }},
        {"SetDelay: -1 seconds is not a delay", [&] { tw::MoveX(t, 1, 0.25f).SetDelay(-1); }},
        {"SetDelay: the tween has already begun",
         [&] {
             tw::Tween tween = tw::MoveX(t, 1, 0.25f);
             world.Step(kDt);
             tween.SetDelay(1);
         }},
        {"To: a getter and a setter are needed",
         [&] {
             float v = 0;
             EXPECT_FALSE(tw::To<float>(
                              *object, nullptr, [&](float x) { v = x; }, 1.0f, 1.0f)
                              .IsActive());
         }},
        {"Fill: a getter and a setter are needed",
         [&] {
             EXPECT_FALSE(tw::Fill(
                              *object, [] { return 0.0f; }, nullptr, 1.0f, 1.0f)
                              .IsActive());
         }},
        {"Then: a tween cannot follow itself",
         [&] {
             tw::Tween a = tw::MoveX(t, 1, 0.25f);
             a.Then(a);
             EXPECT_TRUE(a.IsPlaying());
         }},
        {"Then: that tween already runs before this one",
         [&] {
             tw::Tween a = tw::MoveX(t, 1, 0.25f);
             tw::Tween b = a.Then(tw::MoveX(t, 2, 0.25f));
             // This would close the chain into a ring, with each tween waiting for the other.
             b.Then(a);
             EXPECT_TRUE(a.IsPlaying());
         }},
        {"Then: the two tweens run in different worlds",
         [&] {
             engine::World elsewhere;
             tw::Tween there = tw::MoveX(elsewhere.CreateObject("x")->transform(), 1, 0.25f);
             tw::MoveX(t, 1, 0.25f).Then(there);
             EXPECT_TRUE(there.IsPlaying());
         }},
        {"a callback cannot replace itself while it runs",
         [&] {
             int first = 0, second = 0;
             tw::Tween tween;
             tween = tw::MoveX(t, 1, 0.25f).OnUpdate([&] {
                 ++first;
                 // Tried on both steps and refused both times, so the first callback runs twice
                 // and the second not at all.
                 tween.OnUpdate([&] { ++second; });
             });
             world.Step(kDt);
             world.Step(kDt);
             EXPECT_EQ(first, 2);
             EXPECT_EQ(second, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Ends what the case before left running. Its callbacks may refer to locals of that case,
        // so this has to come before the next step.
        tw::Kill(t);
        t.SetPosition({0, 0, 0});
        sink.Clear();
        c.run();
        EXPECT_TRUE(sink.Contains(c.message));
    }
    tw::Kill(t);
    sink.Clear();
    // Zero loops is accepted without a word, unlike the -3 above.
    tw::MoveX(t, 1, 0.25f).SetLoops(0);
    tw::Tween{}.SetDelay(-1);  // an empty handle is silent
    EXPECT_TRUE(sink.lines().empty());
}

TEST_F(TweenTest, ATweenOnADestroyedTargetIsNeverMade) {
    world.DestroyImmediate(object);
    // The destroyed target is recognised when the tween is made, so the handle is dead from the
    // start and nothing is left live.
    tw::Tween tween = tw::MoveX(t, 1, 0.25f);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(Live(), 0);
}
