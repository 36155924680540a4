/*
 * Pins down how a callback follows the life of its owner and how it reports whether it ran. A call
 * returns true when the function ran, and false when the callback is empty or its owner is gone.
 * The tests walk one callback through destruction of the owner, single use, replacement from
 * inside its own call, and delivery from a component's update, where one callback may destroy the
 * owner of the next.
 */
#include "engine/core/callback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"

namespace {

constexpr float kFrame = 1.0f / 60;

}  // namespace

TEST(Callback, RunsEveryTimeWhileItsOwnerLivesAndReadsEmptyOnceItIsGone) {
    engine::World w;
    engine::GameObject* owner = w.CreateObject("ad listener");
    int calls = 0;
    engine::Callback<> done(owner, [&] { ++calls; });
    EXPECT_TRUE(done);
    EXPECT_EQ(done.owner(), owner);
    EXPECT_TRUE(done());
    EXPECT_TRUE(done());
    EXPECT_EQ(calls, 2);

    w.Destroy(owner);
    EXPECT_TRUE(done()) << "a deferred destruction waits for the end of the frame";
    w.Step(kFrame);
    EXPECT_FALSE(done);
    EXPECT_FALSE(done());
    EXPECT_FALSE(done.InvokeOnce());
    EXPECT_EQ(done.owner(), nullptr);
    // Two calls before the destruction was asked for and one while it was pending; the three
    // attempts after the step add nothing.
    EXPECT_EQ(calls, 3);
}

TEST(Callback, WithoutAnOwnerItAlwaysRunsAndEmptyItDoesNothing) {
    int calls = 0;
    engine::Callback<> loose([&] { ++calls; });
    // A null owner given at construction means no owner at all, which differs from an owner that
    // has died.
    engine::Callback<> nullOwner(nullptr, [&] { ++calls; });
    engine::Callback<> empty;
    // An empty function makes the whole callback empty, so calling it returns false instead of
    // throwing as an empty std::function would.
    engine::Callback<> emptyFunction(nullptr, engine::Callback<>::Function{});
    EXPECT_TRUE(loose());
    EXPECT_TRUE(nullOwner());
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty());
    EXPECT_FALSE(emptyFunction);
    EXPECT_FALSE(emptyFunction());
    EXPECT_EQ(calls, 2);
}

TEST(Callback, InvokeOnceRunsAtMostOnceEvenWhenCalledFromItself) {
    engine::World w;
    engine::GameObject* owner = w.CreateObject("owner");
    std::vector<bool> results;
    // Declared first and filled afterwards, so that the lambda can refer to the very callback that
    // holds it.
    engine::Callback<bool> done;
    done = engine::Callback<bool>(owner, [&](bool rewarded) {
        results.push_back(rewarded);
        results.push_back(done.InvokeOnce(!rewarded));  // already emptied: runs nothing
    });
    EXPECT_TRUE(done.InvokeOnce(true));
    EXPECT_FALSE(done);
    EXPECT_FALSE(done.InvokeOnce(true));
    // The callback is emptied before its function runs: the outer call records true, the nested
    // one finds nothing and records false.
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

TEST(Callback, PassesItsArguments) {
    std::string heard;
    engine::Callback<int, const std::string&> placement(
        [&](int code, const std::string& name) { heard = name + ":" + std::to_string(code); });
    placement(3, "rewarded");
    EXPECT_EQ(heard, "rewarded:3");
}

TEST(Callback, MayResetOrReplaceItselfAndDestroyItsOwnerWhileRunning) {
    engine::World w;
    engine::GameObject* owner = w.CreateObject("owner");
    std::string trail;
    engine::Callback<> self;
    self = engine::Callback<>(owner, [&] {
        // Replaces the callable that is running at this moment. The lines below still read
        // captures, so the call itself has to keep the old callable alive until it returns.
        self = engine::Callback<>([&] { trail += "next;"; });
        w.DestroyImmediate(owner);
        trail += "first;";  // its captures are still there
    });
    EXPECT_TRUE(self());
    EXPECT_TRUE(self()) << "the replacement has no owner";
    EXPECT_EQ(trail, "first;next;");

    // Copies share the callable: resetting one leaves the other.
    engine::Callback<> a([&] { trail += "a;"; });
    engine::Callback<> b = a;
    a.Reset();
    EXPECT_FALSE(a());
    EXPECT_TRUE(b());
    EXPECT_EQ(trail, "first;next;a;");
}

// Callbacks answered in one update, as a service delivers the completions of a frame.
TEST(Callback, AnOwnerDestroyedByAnEarlierCallbackInTheSameUpdateIsNotCalled) {
    struct Service : engine::Component {
        std::vector<engine::Callback<>> pending;
        void OnUpdate() override {
            // The loop walks the vector directly, so a callback run from here must not add to it;
            // a reallocation would invalidate the iteration.
            for (auto& c : pending) c.InvokeOnce();
        }
    };
    engine::World w;
    Service* service = w.CreateObject("service")->AddComponent<Service>();
    engine::GameObject* panel = w.CreateObject("panel");
    engine::GameObject* other = w.CreateObject("other");
    std::vector<std::string> heard;
    service->pending.emplace_back(other, [&] {
        heard.push_back("closes the panel");
        w.DestroyImmediate(panel);
    });
    service->pending.emplace_back(panel, [&] { heard.push_back("panel"); });
    service->pending.emplace_back(other, [&] { heard.push_back("other"); });
    w.Step(kFrame);
    // The first callback destroys the panel, so the second is skipped and the loop still reaches
    // the third.
    EXPECT_EQ(heard, (std::vector<std::string>{"closes the panel", "other"}));
    EXPECT_TRUE(other->alive());
}
