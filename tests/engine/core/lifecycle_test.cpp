/*
 * Fixes the contract for the order in which a world calls component hooks. Recorder components
 * write lines such as "a:update" into a journal, the world is stepped a frame at a time, and the
 * journal is compared with the expected order. The tests go through creation and activation,
 * execution order, sleeping, deferred and immediate destruction, pause and quit, fixed steps, and
 * changes made from inside a running hook. The journal is declared before the world because
 * components still write to it while the world is torn down; clearing it between steps limits a
 * comparison to the frames that follow.
 */
#include <gtest/gtest.h>

#include "recorder.h"
#include "tests/support/allocation_counter.h"

using enginetest::Journal;
using enginetest::Only;
using enginetest::Recorder;
using Strings = std::vector<std::string>;

namespace {

constexpr float kFrame = 1.0f / 60;

// Routines and tweens are part of the frame order; this one records when each phase runs.
class Phases : public Recorder {
public:
    using Recorder::Recorder;

protected:
    void OnFirstFrame() override {
        // The base hook writes the "first" line, so it has to run before the routine is started.
        Recorder::OnFirstFrame();
        StartRoutine(Tick());
    }
    engine::Routine Tick() {
        for (;;) {
            // Waiting comes before logging, so the frame that starts the routine logs nothing and
            // "a:routine" first shows up in the second frame.
            co_await engine::NextFrame{};
            Log("routine");
        }
    }
};

}  // namespace

TEST(Lifecycle, OneFrameRunsHooksInContractOrder) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    // A fixed step as long as the frame makes each step of the world owe exactly one fixed step,
    // which keeps the journal predictable.
    w.time().SetFixedDeltaTime(kFrame);
    w.AddPhaseHook(engine::Phase::FixedStep, [&] { j.push_back("physics"); });
    w.AddPhaseHook(engine::Phase::Tweens, [&] { j.push_back("tweens"); });
    w.AddPhaseHook(engine::Phase::Render, [&] { j.push_back("render"); });
    auto* o = w.CreateObject("o");
    o->AddComponent<Phases>(&j, "a");
    // Outside a template, adding a component to an active object runs its create and enable hooks
    // at once, before any frame.
    EXPECT_EQ(j, (Strings{"a:create", "a:enable"}));
    j.clear();
    w.Step(kFrame);
    EXPECT_EQ(j, (Strings{"a:first", "a:fixed", "physics", "a:update", "tweens", "a:after", "render"}));
    j.clear();
    w.Step(kFrame);
    // From the second frame on the first-frame hook is gone and the routine resumes between the
    // updates and the tweens.
    EXPECT_EQ(j, (Strings{"a:fixed", "physics", "a:update", "a:routine", "tweens", "a:after", "render"}));
}

TEST(Lifecycle, DeferredDestructionRunsAfterUpdatesAndBeforeRender) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    w.AddPhaseHook(engine::Phase::Render, [&] { j.push_back("render"); });
    auto* o = w.CreateObject("o");
    o->AddComponent<Recorder>(&j, "a");
    w.Step(kFrame);
    j.clear();
    w.Destroy(o);
    w.Step(kFrame);
    // An object marked for destruction still gets its remaining hooks of the frame. Its disable
    // and destroy hooks then run before the render phase, so rendering no longer meets it.
    EXPECT_EQ(j, (Strings{"a:fixed", "a:update", "a:after", "a:disable", "a:destroy", "render"}));
}

TEST(Lifecycle, ExecutionOrderSortsComponentsThatStartTogether) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    // The components are added in the order 5, -20, -1, and one of them sits on a child, so
    // neither insertion order nor the hierarchy could produce the expected result by chance.
    w.RegisterTemplate("Pair", [&](engine::World& world, engine::Transform* parent) {
        auto* root = world.CreateObject("pair", parent);
        root->AddComponent<Recorder>(&j, "late", 5);
        root->AddComponent<Recorder>(&j, "hub", -20);
        world.CreateObject("child", &root->transform())->AddComponent<Recorder>(&j, "mid", -1);
        return root;
    });
    w.Instantiate("Pair");
    // Components built by one template wake together, sorted by execution order: -20, -1, 5. Each
    // is created and enabled before the next is created, instead of all creations running first.
    EXPECT_EQ(j, (Strings{"hub:create", "hub:enable", "mid:create", "mid:enable", "late:create", "late:enable"}));
    j.clear();
    w.Step(kFrame);
    EXPECT_EQ(Only(j, "update"), (Strings{"hub:update", "mid:update", "late:update"}));
    EXPECT_EQ(Only(j, "first"), (Strings{"hub:first", "mid:first", "late:first"}));
}

TEST(Lifecycle, UpdateOrderHoldsForComponentsAddedLater) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    w.CreateObject("a")->AddComponent<Recorder>(&j, "zero", 0);
    w.Step(kFrame);
    // Joins after "zero" has already run a frame, yet with order -10 it has to be placed in front
    // of it.
    w.CreateObject("b")->AddComponent<Recorder>(&j, "early", -10);
    w.CreateObject("c")->AddComponent<Recorder>(&j, "zero2", 0);
    j.clear();
    w.Step(kFrame);
    // "zero" and "zero2" share order 0, and the tie goes to the one added first.
    EXPECT_EQ(Only(j, "update"), (Strings{"early:update", "zero:update", "zero2:update"}));
}

TEST(Lifecycle, ComponentOnInactiveObjectIsCreatedOnFirstActivation) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    auto* o = w.CreateObject("o");
    // Switched off before the component is added, so even the create hook is held back until the
    // object is first active.
    o->SetActive(false);
    auto* r = o->AddComponent<Recorder>(&j, "a");
    w.Step(kFrame);
    EXPECT_TRUE(j.empty());
    EXPECT_FALSE(r->isActiveAndEnabled());
    o->SetActive(true);
    EXPECT_EQ(j, (Strings{"a:create", "a:enable"}));
    w.Step(kFrame);
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_EQ(Only(j, "create").size(), 1u);
    EXPECT_EQ(Only(j, "first").size(), 1u);
    // One enable from the first activation and one from switching back on. Create and first-frame
    // hooks belong to the component's whole life and are not repeated.
    EXPECT_EQ(Only(j, "enable").size(), 2u);
    EXPECT_EQ(Only(j, "disable").size(), 1u);
}

TEST(Lifecycle, ParentDeactivationDisablesTheWholeSubtree) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    auto* parent = w.CreateObject("p");
    auto* child = w.CreateObject("c", &parent->transform());
    child->AddComponent<Recorder>(&j, "child");
    w.Step(kFrame);
    j.clear();
    parent->SetActive(false);
    EXPECT_EQ(j, (Strings{"child:disable"}));
    // Only the state derived from the hierarchy changes. The child's own flag stays true, which is
    // why moving it out from under the inactive parent is enough to enable it again.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    w.Step(kFrame);
    EXPECT_EQ(Only(j, "update").size(), 0u);
    // Re-parenting to an active root brings it back.
    child->transform().SetParent(nullptr);
    EXPECT_TRUE(child->activeInHierarchy());
    EXPECT_EQ(j.back(), "child:enable");
}

TEST(Lifecycle, DisabledComponentSkipsUpdatesButKeepsObjectAlive) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    auto* r = w.CreateObject("o")->AddComponent<Recorder>(&j, "a");
    // Disabling happens after the create and enable hooks but before any frame, so the first-frame
    // hook is still owed.
    r->SetEnabled(false);
    w.Step(kFrame);
    EXPECT_EQ(Only(j, "first").size(), 0u) << "the first-frame hook waits until it is enabled";
    r->SetEnabled(true);
    w.Step(kFrame);
    EXPECT_EQ(Only(j, "first").size(), 1u);
    // Both counts are 1 because the first-frame hook and the first update fall in the same frame,
    // the one after enabling.
    EXPECT_EQ(Only(j, "update").size(), 1u);
}

TEST(Lifecycle, ClassesWithoutPerFrameHooksAreNotIterated) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    for (int i = 0; i < 50; ++i) w.CreateObject("q")->AddComponent<enginetest::Quiet>();
    w.CreateObject("r")->AddComponent<Recorder>(&j, "r");
    w.Step(kFrame);
    w.Step(kFrame);
    // The fifty quiet components take no place in the update list; only the recorder does, so idle
    // objects add nothing to the per-frame walk.
    EXPECT_EQ(w.updateListSize(), 1);
}

// Sleeps from its own update after `naps` updates; counts what it receives.
class Sleeper : public engine::Component {
public:
    // naps is the number of updates to run before sleeping, so the default of 1 sleeps in the very
    // first update.
    int updates = 0, afters = 0, naps = 1;
    using engine::Component::SetFrameHooksAwake;

protected:
    void OnUpdate() override {
        // The counter is raised before the comparison, so the current update counts towards the
        // limit. Since >= is used, a component woken past its limit runs one update and sleeps
        // again unless naps is raised first.
        if (++updates >= naps) SetFrameHooksAwake(false);
    }
    void OnAfterUpdate() override { ++afters; }
};

TEST(Lifecycle, ASleepingComponentGetsNoFrameHooksUntilWokenAndStaysAsleepAcrossDisabling) {
    engine::World w;
    auto* s = w.CreateObject("s")->AddComponent<Sleeper>();
    s->naps = 2;
    for (int i = 0; i < 5; ++i) w.Step(kFrame);
    // Five frames with naps at 2: the second update puts it to sleep, which also cancels the
    // after-update hook of that same frame, leaving 2 updates and 1 after.
    EXPECT_EQ(s->updates, 2);
    EXPECT_EQ(s->afters, 1) << "it fell asleep inside the second frame's update";
    EXPECT_FALSE(s->frameHooksAwake());
    EXPECT_EQ(w.updateListSize(), 0);

    s->SetEnabled(false);
    // Enabled and awake are two separate conditions, and frame hooks need both. Toggling the first
    // must leave the second alone.
    s->SetEnabled(true);
    w.Step(kFrame);
    EXPECT_EQ(s->updates, 2) << "enabling does not wake it";

    // Raised ahead of the waking; with the old limit of 2 the next update would put it straight
    // back to sleep.
    s->naps = 100;
    s->SetFrameHooksAwake(true);
    w.Step(kFrame);
    w.Step(kFrame);
    EXPECT_EQ(s->updates, 4);
    // One from before the sleep and two from the frames since the waking.
    EXPECT_EQ(s->afters, 3);

    // Woken while disabled: the hooks wait for the enabling.
    s->SetFrameHooksAwake(false);
    s->SetEnabled(false);
    s->SetFrameHooksAwake(true);
    w.Step(kFrame);
    EXPECT_EQ(s->updates, 4);
    s->SetEnabled(true);
    w.Step(kFrame);
    // The frame spent awake but disabled added nothing; the one after enabling takes the count
    // from 4 to 5.
    EXPECT_EQ(s->updates, 5);
}

// A recorder the test can put to sleep and wake from outside, so that sleeping shows in the
// journal order.
class Napper : public Recorder {
public:
    using Recorder::Recorder;
    using Recorder::SetFrameHooksAwake;
};

TEST(Lifecycle, AWokenComponentTakesItsPlaceInTheExecutionOrderAgain) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    w.CreateObject("early")->AddComponent<Recorder>(&j, "early", -5);
    auto* mid = w.CreateObject("mid")->AddComponent<Napper>(&j, "mid", 0);
    // With an order on either side of "mid", a woken component that was merely appended to the
    // list would show up after "late".
    w.CreateObject("late")->AddComponent<Recorder>(&j, "late", 5);
    w.Step(kFrame);
    mid->SetFrameHooksAwake(false);
    w.Step(kFrame);
    j.clear();
    w.Step(kFrame);
    EXPECT_EQ(Only(j, "update"), (Strings{"early:update", "late:update"}));
    mid->SetFrameHooksAwake(true);
    j.clear();
    w.Step(kFrame);
    EXPECT_EQ(Only(j, "update"), (Strings{"early:update", "mid:update", "late:update"}));
    // The after-update hooks have to regain their order as well, not just the updates.
    EXPECT_EQ(Only(j, "after"), (Strings{"early:after", "mid:after", "late:after"}));
}

TEST(Lifecycle, DestroyImmediateFromOwnUpdateIsSafe) {
    struct SelfDestruct : engine::Component {
        int updates = 0;
        void OnUpdate() override {
            ++updates;
            // Nothing of the component is touched after this call, since it destroys the object
            // that the running hook belongs to.
            world().DestroyImmediate(&gameObject());
        }
    };
    engine::World w;
    auto* s = w.CreateObject("s")->AddComponent<SelfDestruct>();
    // The reference reads false once the component is gone, whereas the raw pointer s tells
    // nothing and must not be used after the step.
    engine::Ref<SelfDestruct> ref(s);
    w.Step(kFrame);
    EXPECT_FALSE(ref);
    // A second frame shows that the update walk kept no entry for the dead component.
    w.Step(kFrame);
    EXPECT_EQ(w.objectCount(), 0);
}

TEST(Lifecycle, DestroyingAComponentLeavesItsObject) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    auto* o = w.CreateObject("o");
    auto* r = o->AddComponent<Recorder>(&j, "a");
    // Destroys the component alone. The object keeps living with a component count of zero.
    w.Destroy(r);
    EXPECT_NE(o->GetComponent<Recorder>(), nullptr) << "deferred until the frame's updates are done";
    w.Step(kFrame);
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(o->componentCount(), 0u);
    EXPECT_EQ(j.back(), "a:destroy");
}

TEST(Lifecycle, PauseAndQuitReachInactiveComponentsToo) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    w.CreateObject("on")->AddComponent<Recorder>(&j, "on");
    auto* off = w.CreateObject("off");
    off->AddComponent<Recorder>(&j, "off");
    off->SetActive(false);
    // Drops the create, enable and disable lines, so the next comparison sees the pause hooks
    // alone.
    j.clear();
    w.SetPaused(true);
    w.SetPaused(true);  // no change, no hook
    w.SetPaused(false);
    // Setting the pause state it already has is ignored, so two calls with true give one pause per
    // component. The inactive object hears both changes, in creation order.
    EXPECT_EQ(j, (Strings{"on:pause", "off:pause", "on:resume", "off:resume"}));
    j.clear();
    w.Quit();
    EXPECT_EQ(Only(j, "quit"), (Strings{"on:quit", "off:quit"}));
    // Quit hooks come before any destruction.
    EXPECT_EQ(j[0], "on:quit");
    EXPECT_EQ(j[1], "off:quit");
    EXPECT_TRUE(w.quitting());
    EXPECT_EQ(w.objectCount(), 0);
}

TEST(Lifecycle, FixedStepsFollowGameTime) {
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    w.time().SetFixedDeltaTime(0.02f);
    w.CreateObject("o")->AddComponent<Recorder>(&j, "a");
    for (int i = 0; i < 60; ++i) w.Step(1.0f / 60);  // one second
    // Sixty frames of 1/60 make one second of game time, and 1 / 0.02 = 50 fixed steps, although
    // frames and steps do not line up.
    EXPECT_EQ(Only(j, "fixed").size(), 50u);
    j.clear();
    w.time().SetTimeScale(0);
    for (int i = 0; i < 10; ++i) w.Step(1.0f / 60);
    // At time scale 0 the accumulator gains nothing, so fixed steps stop, while the ten updates
    // run as usual.
    EXPECT_EQ(Only(j, "fixed").size(), 0u);
    EXPECT_EQ(Only(j, "update").size(), 10u);
}

TEST(Lifecycle, HooksMayCreateObjectsDuringTheFrame) {
    struct Spawner : engine::Component {
        Journal* j = nullptr;
        void OnUpdate() override {
            // The frame counter limits the spawning to the first frame; otherwise the second step
            // would add another object and spoil the counts.
            if (time().frameCount() == 1) world().CreateObject("spawned")->AddComponent<Recorder>(j, "b");
        }
    };
    Journal j;  // outlives the world: its teardown still writes
    engine::World w;
    // The journal can be set after the component is added because it is first read in an update,
    // and updates wait for a step.
    w.CreateObject("s")->AddComponent<Spawner>()->j = &j;
    w.Step(kFrame);
    // Created mid-frame: it starts with the next frame, not halfway through this one.
    EXPECT_EQ(j, (Strings{"b:create", "b:enable"}));
    w.Step(kFrame);
    EXPECT_EQ(Only(j, "first").size(), 1u);
    EXPECT_EQ(Only(j, "update").size(), 1u);
}

TEST(Lifecycle, PhaseHookMayAddHooksWhileItsPhaseRuns) {
    engine::World w;
    // added is also the guard: it is 100 after the first run, so later runs of the outer hook add
    // no more.
    int added = 0, late = 0;
    w.AddPhaseHook(engine::Phase::BeforeUpdate, [&] {
        // Enough additions to move a vector's storage under the running hook.
        if (added == 0)
            for (int i = 0; i < 100; ++i, ++added) w.AddPhaseHook(engine::Phase::BeforeUpdate, [&] { ++late; });
    });
    w.Step(kFrame);
    EXPECT_EQ(late, 100) << "hooks added during a phase run in it after the ones before them";
    w.Step(kFrame);
    // The second frame runs the same hundred hooks once more, 100 + 100, and adds none.
    EXPECT_EQ(late, 200);
}

// Objects switched on and off every frame, some of them off again before they ever reach a first
// frame, as pooled objects are: once warm the frame allocates nothing.
TEST(Lifecycle, ObjectsSwitchedOnAndOffEveryFrameAllocateNothingOnceWarm) {
    struct Ticks : engine::Component {
        int updates = 0;
        void OnUpdate() override { ++updates; }
    };
    engine::World w;
    std::vector<engine::GameObject*> objects;
    std::vector<Ticks*> ticks;
    for (int i = 0; i < 40; ++i) {
        objects.push_back(w.CreateObject("o"));
        // Each object is active when its component is added and is switched off right after, so it
        // is created but has not run a frame.
        ticks.push_back(objects.back()->AddComponent<Ticks>());
        objects.back()->SetActive(false);
    }
    auto frame = [&] {
        for (engine::GameObject* o : objects) o->SetActive(true);
        // Objects at even places are switched off again before the step and so never reach their
        // first frame; those at odd places run one update per frame.
        for (size_t i = 0; i < objects.size(); i += 2) objects[i]->SetActive(false);
        w.Step(kFrame);
        for (engine::GameObject* o : objects) o->SetActive(false);
    };
    // The first rounds let the world's internal lists reach their working size; only allocations
    // after that count against the test.
    for (int i = 0; i < 3; ++i) frame();
    const uint64_t before = graze::testing::AllocationCount();
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
    EXPECT_EQ(ticks[0]->updates, 0) << "switched off before every frame it would have started in";
    // Three warming frames and twenty measured ones, each giving one update.
    EXPECT_EQ(ticks[1]->updates, 23);
}
