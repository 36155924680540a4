/*
 * Checks the small core pieces one at a time: event delivery, seeded random numbers, the frame
 * clock and the log's memory sink. The event tests raise an event, then change its subscribers or
 * their owners, and compare who was called. The clock tests begin a frame with a given length
 * before they read times or take the fixed steps it owes. Tests build their own objects; only the
 * log is shared by the whole process, so its test turns the console back on at the end.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

TEST(Event, RaisingWithNoSubscriberDoesNothing) {
    engine::Event<int> e;
    e.Invoke(3);
    EXPECT_EQ(e.subscriberCount(), 0);
}

TEST(Event, SubscribersBoundToADestroyedOwnerAreSkipped) {
    engine::World w;
    auto* a = w.CreateObject("a");
    auto* b = w.CreateObject("b");
    engine::Event<int> e;
    int sumA = 0, sumB = 0;
    e.Subscribe(a, [&](int v) { sumA += v; });
    e.Subscribe(b, [&](int v) { sumB += v; });
    e.Invoke(1);
    // The owner dies between the two raises, so sumA keeps the 1 of the first while sumB goes on
    // to 1 + 10 = 11.
    w.DestroyImmediate(a);
    e.Invoke(10);
    EXPECT_EQ(sumA, 1);
    EXPECT_EQ(sumB, 11);
    EXPECT_EQ(e.subscriberCount(), 1);
}

TEST(Event, HandlersMayUnsubscribeAndSubscribeWhileRaised) {
    engine::Event<> e;
    std::vector<std::string> calls;
    // Declared ahead of the first handler, which captures it by reference and reads the real id
    // only when the event is raised.
    engine::SubscriptionId second = 0;
    e.Subscribe([&] {
        calls.push_back("first");
        e.Unsubscribe(second);
        e.Subscribe([&] { calls.push_back("late"); });
    });
    second = e.Subscribe([&] { calls.push_back("second"); });
    e.Invoke();
    // A removal takes effect within the running raise, an addition only from the next one.
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    e.Invoke();
    // The second raise adds another "late" handler, but that one waits in turn, so the word is
    // heard once.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
}

TEST(Event, UnsubscribeOwnerDropsAllItsHandlers) {
    engine::World w;
    auto* a = w.CreateObject("a");
    engine::Event<> e;
    int n = 0;
    e.Subscribe(a, [&] { ++n; });
    e.Subscribe(a, [&] { ++n; });
    e.UnsubscribeOwner(a);
    e.Invoke();
    EXPECT_EQ(n, 0);
}

TEST(Random, SameSeedSameSequenceAndRangesHold) {
    engine::Random a(42), b(42), c(43);
    bool differs = false;
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int x = a.Range(0, 6);
        EXPECT_EQ(x, b.Range(0, 6));
        differs |= x != c.Range(0, 6);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 6);
        seen.insert(x);
        const float f = a.Range(-2.0f, 3.0f);
        // All three generators must draw equally often; without this call the next integers of a
        // and b would come from different places in the same sequence.
        b.Range(-2.0f, 3.0f);
        c.Range(-2.0f, 3.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 3.0f);
    }
    EXPECT_TRUE(differs);
    // The upper bound is exclusive for integers: the six values 0 to 5 all turn up in 1000 draws.
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(a.Range(5, 5), 5) << "an empty range gives its start";
}

TEST(Random, KnownFirstValuesAreStableAcrossPlatforms) {
    // The browser build must replay a seed exactly as the desktop does.
    engine::Random r(1);
    const uint32_t first = r.NextU32();
    engine::Random again(1);
    EXPECT_EQ(again.NextU32(), first);
    EXPECT_EQ(first, 0xc9828f91u);
}

TEST(Time, TimeScaleAndUnscaledTime) {
    engine::Time t;
    t.BeginFrame(0.25f);
    t.SetTimeScale(0.5f);
    t.BeginFrame(0.2f);
    EXPECT_FLOAT_EQ(t.deltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime(), 0.2f);
    // The scale applies to frames begun after it is set: 0.25 + 0.2 * 0.5 = 0.35, against 0.45
    // unscaled.
    EXPECT_NEAR(t.time(), 0.35, 1e-6);
    EXPECT_NEAR(t.unscaledTime(), 0.45, 1e-6);
    EXPECT_EQ(t.frameCount(), 2u);
}

TEST(Time, LongHitchIsClampedForGameTimeOnly) {
    engine::Time t;
    t.BeginFrame(5.0f);
    EXPECT_NEAR(t.deltaTime(), 1.0f / 3, 1e-6);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime(), 5.0f);
    EXPECT_LE(t.TakeFixedSteps(), 17);
}

// A step too small to change the accumulator, or a frame owing more than the bound, takes the
// bounded number of steps and drops the rest instead of looping on or carrying a debt.
TEST(Time, FixedStepsPerFrameAreBoundedAndTheExcessDropped) {
    struct Case {
        float fixedStep, frame;
        int steps;
    };
    // The third case owes 0.25 / 0.001 = 250 steps and is cut to the bound; the last owes 0.1 /
    // 0.02 = 5 and gets them all.
    for (const Case& c : {Case{1e-30f, 1.0f / 60, engine::Time::kMaximumFixedSteps},
                          Case{1e-6f, 1.0f / 3, engine::Time::kMaximumFixedSteps},
                          Case{0.001f, 0.25f, engine::Time::kMaximumFixedSteps}, Case{0.02f, 0.1f, 5}}) {
        engine::Time t;
        t.SetFixedDeltaTime(c.fixedStep);
        t.BeginFrame(c.frame);
        EXPECT_EQ(t.TakeFixedSteps(), c.steps) << c.fixedStep;
        // Nothing is owed afterwards: a frame without time takes no step (beyond what a sub-epsilon
        // step owes on its own, which the bound holds too).
        t.BeginFrame(0);
        EXPECT_LE(t.TakeFixedSteps(), c.fixedStep < 1e-7f ? engine::Time::kMaximumFixedSteps : 0) << c.fixedStep;
    }
}

TEST(Log, MemorySinkSeesLinesWithLevelsUntilItDies) {
    engine::log::SetConsoleEnabled(false);
    {
        engine::log::MemorySink sink;
        engine::log::Debug("value {}", 3);
        engine::log::Error("bad {}", "thing");
        ASSERT_EQ(sink.lines().size(), 2u);
        EXPECT_EQ(sink.lines()[0].text, "value 3");
        EXPECT_EQ(sink.lines()[1].level, engine::log::Level::Error);
        EXPECT_EQ(sink.Count("bad"), 1);
    }
    engine::log::Info("after the sink is gone");  // must not touch a dead sink
    engine::log::SetConsoleEnabled(true);
}

TEST(Event, HandlerMaySubscribeManyOthersWhileRaised) {
    engine::Event<int> e;
    std::string big(200, 'x');  // a capture too large for a callable's inline buffer
    int calls = 0;
    // The additions may move the handler storage while this handler runs, yet each pass still
    // copies its captured string.
    e.Subscribe([&, big](int) {
        ++calls;
        for (int i = 0; i < 64; ++i) e.Subscribe([&calls, big](int) { ++calls; });
    });
    e.Invoke(1);
    EXPECT_EQ(calls, 1);
    // The first handler plus the 64 it added; none of those ran in the raise that added them.
    EXPECT_EQ(e.subscriberCount(), 65);
}
