/*
 * Checks when engine routines start, resume, freeze and end, by stepping a world frame by frame
 * and reading back what the coroutines recorded. The Host component appends a string to `seen`
 * around its waits, so the length and content of that vector show how far a routine has got. Most
 * checks pair it with routineCount, which shows whether the world still holds the routine.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"

namespace {

constexpr float kFrame = 0.1f;

struct Host : engine::Component {
    std::vector<std::string> seen;
    // The real-time wait begins only once the game-time wait is over, so one, two or three entries
    // tell which wait the routine is in or past.
    engine::Routine Waits(float game, float real) {
        seen.push_back("start");
        co_await engine::Seconds{game};
        seen.push_back("game");
        co_await engine::RealSeconds{real};
        seen.push_back("real");
    }
    // Records after the wait, so starting it adds nothing and n entries take n frames. The number
    // is read in the frame that resumes it.
    engine::Routine Frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await engine::NextFrame{};
            seen.push_back("frame" + std::to_string(time().frameCount()));
        }
    }
};

}  // namespace

TEST(Routine, RunsAtOnceUntilItsFirstWait) {
    engine::World w;
    auto* h = w.CreateObject("h")->AddComponent<Host>();
    // No Step follows, so "start" can only come from StartRoutine running the body up to its first
    // wait.
    h->StartRoutine(h->Waits(1, 1));
    EXPECT_EQ(h->seen, std::vector<std::string>{"start"});
}

TEST(Routine, NextFrameResumesOncePerFrameStartingNextFrame) {
    engine::World w;
    auto* h = w.CreateObject("h")->AddComponent<Host>();
    h->StartRoutine(h->Frames(3));
    // Two frames more than the routine needs: its loop ends in frame 3, and frames 4 and 5 must
    // add nothing.
    for (int i = 0; i < 5; ++i) w.Step(kFrame);
    EXPECT_EQ(h->seen, (std::vector<std::string>{"frame1", "frame2", "frame3"}));
    EXPECT_EQ(w.routineCount(), 0) << "a finished routine is dropped";
}

TEST(Routine, GameTimeWaitFreezesWithTimeScaleButRealTimeDoesNot) {
    engine::World w;
    auto* h = w.CreateObject("h")->AddComponent<Host>();
    h->StartRoutine(h->Waits(0.5f, 0.5f));
    w.time().SetTimeScale(0);
    // Two seconds of real time, four times the game wait, so a wait on the wrong clock would show.
    for (int i = 0; i < 20; ++i) w.Step(kFrame);
    EXPECT_EQ(h->seen.size(), 1u) << "game time is frozen";
    w.time().SetTimeScale(1);
    for (int i = 0; i < 4; ++i) w.Step(kFrame);
    EXPECT_EQ(h->seen.size(), 1u) << "0.4 s of game time is not enough";
    w.Step(kFrame);
    EXPECT_EQ(h->seen.size(), 2u);
    w.time().SetTimeScale(0);  // real time goes on
    // The real wait began in the frame that ended the game wait, so five more frames of 0.1 s
    // cover its 0.5 s.
    for (int i = 0; i < 5; ++i) w.Step(kFrame);
    EXPECT_EQ(h->seen.size(), 3u);
}

// One way to end a routine. The lambdas below capture nothing, which lets them convert to this
// plain function pointer.
struct EndCase {
    const char* name;
    void (*end)(engine::World&, Host*, engine::RoutineId);
};

class RoutineEnds : public testing::TestWithParam<EndCase> {};

TEST_P(RoutineEnds, EndedRoutineNeverResumes) {
    engine::World w;
    auto* h = w.CreateObject("h")->AddComponent<Host>();
    // A hundred frames is far more than the six stepped here, so the routine cannot run out by
    // itself.
    engine::RoutineId id = h->StartRoutine(h->Frames(100));
    w.Step(kFrame);
    ASSERT_EQ(h->seen.size(), 1u);
    // The Destruction case frees the host during the steps below, so it is read through this
    // reference and not through `h`.
    engine::Ref<Host> host(h);
    GetParam().end(w, h, id);
    for (int i = 0; i < 5; ++i) w.Step(kFrame);
    if (host) {
        EXPECT_EQ(host->seen.size(), 1u);
    }
    EXPECT_EQ(w.routineCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RoutineEnds,
    testing::Values(
        EndCase{"Deactivation", [](engine::World&, Host* h, engine::RoutineId) { h->gameObject().SetActive(false); }},
        EndCase{"ParentDeactivation",
                [](engine::World& w, Host* h, engine::RoutineId) {
                    // The host's own active flag stays set; it goes inactive in the hierarchy
                    // through its new parent.
                    auto* p = w.CreateObject("p");
                    h->transform().SetParent(&p->transform());
                    p->SetActive(false);
                }},
        EndCase{"Destruction", [](engine::World& w, Host* h, engine::RoutineId) { w.Destroy(&h->gameObject()); }},
        EndCase{"StopRoutine", [](engine::World&, Host* h, engine::RoutineId id) { h->StopRoutine(id); }},
        EndCase{"StopAll", [](engine::World&, Host* h, engine::RoutineId) { h->StopAllRoutines(); }}),
    [](const testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

TEST(Routine, ReactivationDoesNotRestartAnEndedRoutine) {
    engine::World w;
    auto* h = w.CreateObject("h")->AddComponent<Host>();
    h->StartRoutine(h->Frames(100));
    w.Step(kFrame);
    h->gameObject().SetActive(false);
    h->gameObject().SetActive(true);
    w.Step(kFrame);
    EXPECT_EQ(h->seen.size(), 1u);
}

TEST(Routine, InactiveHostCannotStartOne) {
    engine::World w;
    auto* o = w.CreateObject("h");
    auto* h = o->AddComponent<Host>();
    o->SetActive(false);
    // The returned id reads as false when no routine was started.
    EXPECT_FALSE(h->StartRoutine(h->Frames(1)));
    EXPECT_EQ(w.routineCount(), 0);
}

TEST(Routine, RoutineMayStopItselfAndStartAnother) {
    struct Chain : engine::Component {
        engine::RoutineId first;
        int secondRuns = 0;
        engine::Routine First() {
            co_await engine::NextFrame{};
            // The coroutine is running while it stops itself, so it must carry on to its next
            // wait: the StartRoutine below still has to happen.
            StopRoutine(first);
            StartRoutine(Second());
            co_await engine::NextFrame{};
            ADD_FAILURE() << "stopped routine resumed";
        }
        engine::Routine Second() {
            for (;;) {
                ++secondRuns;
                co_await engine::NextFrame{};
            }
        }
    };
    engine::World w;
    auto* c = w.CreateObject("c")->AddComponent<Chain>();
    // `first` is set after StartRoutine returns, which is soon enough because First waits a frame
    // before it reads the id.
    c->first = c->StartRoutine(c->First());
    for (int i = 0; i < 4; ++i) w.Step(kFrame);
    EXPECT_EQ(c->secondRuns, 4);  // once when started in frame 1, then frames 2..4
    // Second loops without end and is still waiting; First is gone.
    EXPECT_EQ(w.routineCount(), 1);
}
