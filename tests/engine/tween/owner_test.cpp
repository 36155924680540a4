// Tween callbacks bound to an owner: dropped once the owner is gone, while the tween goes on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/tween/tween.h"

namespace tw = engine::tween;

namespace {

// A power of two, so whole numbers of steps land exactly on the durations below.
constexpr float kDt = 1.0f / 64;
constexpr float kLoop = 0.25f;

// Rounds to a whole number of steps, so 0.25 seconds is exactly 16 and no step has an odd length.
void Play(engine::World& world, float seconds) {
    const long steps = std::lround(seconds / kDt);
    for (long i = 0; i < steps; ++i) world.Step(kDt);
}

using Bind = std::function<void(tw::Tween&, engine::Object* owner, std::function<void()>)>;

// Lets one test body run over several callback slots: bind hides which method of the tween takes
// the owner and the function.
struct Kind {
    const char* name;
    Bind bind;
};

const Kind kKinds[] = {
    {"update", [](tw::Tween& t, engine::Object* o, std::function<void()> f) { t.OnUpdate(o, std::move(f)); }},
    {"step", [](tw::Tween& t, engine::Object* o, std::function<void()> f) { t.OnStepComplete(o, std::move(f)); }},
    {"complete", [](tw::Tween& t, engine::Object* o, std::function<void()> f) { t.OnComplete(o, std::move(f)); }},
};

}  // namespace

// Two equal tweens run side by side, one callback bound to the owner and one to nobody, so the
// unowned count shows what the owned one would have been had the owner lived.
TEST(TweenOwners, ACallbackWhoseOwnerIsGoneNeverRunsAgainWhileTheTweenGoesOn) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        engine::World world;
        engine::Transform& owned = world.CreateObject("owned")->transform();
        engine::Transform& free = world.CreateObject("free")->transform();
        engine::GameObject* owner = world.CreateObject("listener");
        int ownedCalls = 0, freeCalls = 0;
        tw::Tween a = tw::MoveX(owned, 1, kLoop).SetLoops(2);
        kind.bind(a, owner, [&] { ++ownedCalls; });
        tw::Tween b = tw::MoveX(free, 1, kLoop).SetLoops(2);
        kind.bind(b, nullptr, [&] { ++freeCalls; });

        Play(world, kLoop + kDt);  // one loop ended, one begun
        // After 17 steps the update has run 17 times, the step callback once and the completion
        // not at all.
        EXPECT_EQ(ownedCalls, freeCalls) << "while the owner lives, both run alike";
        const int atDeath = ownedCalls;
        world.DestroyImmediate(owner);
        Play(world, 2 * kLoop);
        EXPECT_EQ(ownedCalls, atDeath);
        // The unowned counts go from 17 to 32 for the update, 1 to 2 for the step and 0 to 1 for
        // the completion.
        EXPECT_GT(freeCalls, atDeath) << "the unowned one went on being called";
        EXPECT_EQ(owned.position().x, 1.0f) << "the tween itself played to its end";
        EXPECT_FALSE(a.IsActive());
    }
}

// Each way of ending is tried with an owner and with a null one, which must behave the same while
// the owner lives.
TEST(TweenOwners, ALivingOwnersCompletionRunsExactlyOnceHoweverTheTweenEnds) {
    struct End {
        const char* name;
        std::function<void(engine::World&, tw::Tween&, engine::Transform&)> end;
    };
    const End ends[] = {
        {"played out", [](engine::World&, tw::Tween&, engine::Transform&) {}},
        {"Complete", [](engine::World&, tw::Tween& t, engine::Transform&) { t.Complete(); }},
        {"Kill(true)", [](engine::World&, tw::Tween& t, engine::Transform&) { t.Kill(true); }},
        {"killed by target", [](engine::World&, tw::Tween&, engine::Transform& x) { tw::Kill(x, true); }},
    };
    for (const End& e : ends) {
        for (bool bound : {true, false}) {
            SCOPED_TRACE(std::string(e.name) + (bound ? ", owned" : ", null owner"));
            engine::World world;
            engine::Transform& x = world.CreateObject("x")->transform();
            engine::GameObject* owner = world.CreateObject("listener");
            int completes = 0;
            tw::Tween t = tw::MoveX(x, 1, kLoop).OnComplete(bound ? owner : nullptr, [&] { ++completes; });
            // One step of sixteen, so the early endings cut a tween that is under way.
            world.Step(kDt);
            e.end(world, t, x);
            // For the first case this plays the tween out; for the others it gives a second
            // completion the chance to show.
            Play(world, 2 * kLoop);
            // The tween is over by now, so the handle is stale and this must add nothing.
            t.Complete();
            EXPECT_EQ(completes, 1);
            EXPECT_EQ(x.position().x, 1.0f);
        }
    }
}

TEST(TweenOwners, ChainedTweensEachCallTheirLivingOwnerOnce) {
    engine::World world;
    engine::Transform& x = world.CreateObject("x")->transform();
    engine::GameObject* owner = world.CreateObject("listener");
    std::string heard;
    // The follower brings its own callback and owner into the chain, so each completion is checked
    // against the owner separately.
    tw::MoveX(x, 1, kLoop).OnComplete(owner, [&] { heard += "a"; }).Then(tw::MoveX(x, 2, kLoop).OnComplete(owner, [&] {
        heard += "b";
    }));
    Play(world, 3 * kLoop);
    EXPECT_EQ(heard, "ab");
}

TEST(TweenOwners, AnOwnerDestroyedByAnEarlierCallbackInTheSameStepIsNotCalled) {
    // The killer's tween steps first when it was made first; the other order is the control.
    for (bool killerFirst : {true, false}) {
        SCOPED_TRACE(killerFirst ? "killer first" : "killer last");
        engine::World world;
        engine::Transform& x = world.CreateObject("x")->transform();
        engine::Transform& y = world.CreateObject("y")->transform();
        engine::GameObject* owner = world.CreateObject("listener");
        int completes = 0;
        // The handles are dropped at once; the tweens play on without them. Both finish in the
        // same step, so creation order alone decides whether the owner is still there when the
        // listener's completion is due.
        auto killer = [&] { tw::MoveX(x, 1, kLoop).OnComplete([&] { world.DestroyImmediate(owner); }); };
        auto listener = [&] { tw::MoveX(y, 1, kLoop).OnComplete(owner, [&] { ++completes; }); };
        if (killerFirst) {
            killer();
            listener();
        } else {
            listener();
            killer();
        }
        Play(world, 2 * kLoop);
        EXPECT_EQ(completes, killerFirst ? 0 : 1);
        // The motion reaches its end in both orders; just the callback is lost.
        EXPECT_EQ(y.position().x, 1.0f);
    }
}

TEST(TweenOwners, AnUpdateThatDestroysTheOwnerInTheLastStepStopsTheCompletion) {
    engine::World world;
    engine::Transform& x = world.CreateObject("x")->transform();
    engine::GameObject* owner = world.CreateObject("listener");
    int updates = 0, completes = 0, freeCompletes = 0;
    tw::MoveX(x, 1, kLoop)
        .OnUpdate([&] {
            ++updates;
            // Exact comparison works because the last step lands on the end value itself, and the
            // update runs before the completion in that step.
            if (x.position().x == 1.0f) world.DestroyImmediate(owner);
        })
        .OnComplete(owner, [&] { ++completes; });
    tw::MoveX(world.CreateObject("z")->transform(), 1, kLoop).OnComplete([&] { ++freeCompletes; });
    Play(world, 2 * kLoop);
    // The update has no owner, so it runs in all 16 steps, the last one included.
    EXPECT_EQ(updates, 16);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(freeCompletes, 1);
}

TEST(TweenOwners, ACallbackThatDestroysItsOwnerAndCompletesItsTweenIsSafe) {
    engine::World world;
    engine::Transform& x = world.CreateObject("x")->transform();
    engine::GameObject* owner = world.CreateObject("listener");
    int updates = 0, freeCompletes = 0;
    // Declared ahead so that the callback can reach the handle, which is assigned before the first
    // step.
    tw::Tween t;
    std::string trail = "x";
    t = tw::MoveX(x, 1, 1.0f).OnUpdate(owner, [&] {
        ++updates;
        world.DestroyImmediate(owner);
        // Completing runs the update again, inside this one: the owner is gone.
        t.Complete();
        trail += "!";  // still running on its own captures
    });
    // Unowned, so the completion still runs after the listener has gone.
    t.OnComplete([&] { ++freeCompletes; });
    Play(world, 0.5f);
    // Complete would normally run the update once more; the dead owner is what keeps this at 1.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(freeCompletes, 1);
    EXPECT_EQ(trail, "x!");
    EXPECT_EQ(x.position().x, 1.0f);
}

TEST(TweenOwners, AComponentOwnerAndAReplacedOwnerAreHonoured) {
    struct Listener : engine::Component {};
    engine::World world;
    engine::Transform& x = world.CreateObject("x")->transform();
    engine::GameObject* holder = world.CreateObject("holder");
    Listener* first = holder->AddComponent<Listener>();
    Listener* second = holder->AddComponent<Listener>();
    std::string heard;
    tw::Tween t = tw::MoveX(x, 1, kLoop).OnComplete(first, [&] { heard += "first"; });
    t.OnComplete(second, [&] { heard += "second"; });  // replaces the callback and its owner
    tw::MoveX(world.CreateObject("y")->transform(), 1, kLoop).OnComplete(first, [&] { heard += "first again"; });
    // Just this component goes. Had the replacing callback kept the old owner, it would be
    // silenced here as well.
    world.DestroyImmediate(first);
    Play(world, 2 * kLoop);
    EXPECT_EQ(heard, "second") << "a component going leaves its object, and its callbacks go with it";
    EXPECT_TRUE(holder->alive());
}
