// Per-frame cost of the core loop at the scale of a busy field: 10,000 components with an update
// hook, and 10,000 routines either waiting on game time or resuming every frame. Each also counts
// the heap allocations of a steady frame, which must stay at zero.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "figures.h"

namespace {

constexpr int kObjects = 10000;
constexpr float kFrame = 1.0f / 60;
// Frames stepped before measuring, so components have had their first frame and lists are merged.
constexpr int kWarmupFrames = 3;
constexpr int kCountedFrames = 200;

class Spinner final : public engine::Component {
public:
    float angle = 0;

protected:
    void OnUpdate() override { angle += time().deltaTime(); }
};

class Waiter final : public engine::Component {
public:
    int64_t wakes = 0;

    engine::Routine WaitLong() {
        for (;;) {
            co_await engine::Seconds{1000};
            ++wakes;
        }
    }
    engine::Routine EveryFrame() {
        for (;;) {
            co_await engine::NextFrame{};
            ++wakes;
        }
    }
};

// Heap allocations per frame once the world is warm, over a fixed number of frames.
double AllocationsPerFrame(engine::World& world) {
    for (int i = 0; i < kWarmupFrames; ++i) world.Step(kFrame);
    const uint64_t before = bench::AllocationCount();
    for (int i = 0; i < kCountedFrames; ++i) world.Step(kFrame);
    return static_cast<double>(bench::AllocationCount() - before) / kCountedFrames;
}

void BM_CoreUpdate10k(benchmark::State& state) {
    engine::World world;
    std::vector<Spinner*> spinners;
    spinners.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i)
        spinners.push_back(world.CreateObject("spinner " + std::to_string(i))->AddComponent<Spinner>());

    const double allocs = AllocationsPerFrame(world);
    state.counters["allocs/frame"] = allocs;
    bench::Report("core.update_allocs_per_frame", allocs, "allocs");

    const float before = spinners.front()->angle;
    for (auto _ : state) world.Step(kFrame);
    if (spinners.front()->angle == before || world.updateListSize() != kObjects)
        state.SkipWithError("the components' update hooks did not run");
}
BENCHMARK(BM_CoreUpdate10k)->Unit(benchmark::kMillisecond);

// Both routine benchmarks report one figure: the worse of the two.
void ReportRoutineAllocations(double allocs) {
    static double worst = 0;
    worst = std::max(worst, allocs);
    bench::Report("core.routines_allocs_per_frame", worst, "allocs");
}

void RunRoutines(benchmark::State& state, engine::Routine (Waiter::*routine)(), bool expectWakes) {
    engine::World world;
    std::vector<Waiter*> hosts;
    hosts.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        Waiter* w = world.CreateObject("waiter " + std::to_string(i))->AddComponent<Waiter>();
        w->StartRoutine((w->*routine)());
        hosts.push_back(w);
    }
    if (world.routineCount() != kObjects) {
        state.SkipWithError("routines did not start");
        return;
    }

    const double allocs = AllocationsPerFrame(world);
    state.counters["allocs/frame"] = allocs;
    ReportRoutineAllocations(allocs);

    const int64_t before = hosts.back()->wakes;
    for (auto _ : state) world.Step(kFrame);
    const bool woke = hosts.back()->wakes > before;
    // A fast machine may run past the 1000 s wait; only a wake before it is a fault.
    const bool wakeDue = expectWakes || world.time().time() >= 1000;
    if (woke != wakeDue || world.routineCount() != kObjects)
        state.SkipWithError(expectWakes ? "routines did not resume every frame" : "waiting routines woke early");
}

void BM_CoreRoutinesWait10k(benchmark::State& state) { RunRoutines(state, &Waiter::WaitLong, false); }
BENCHMARK(BM_CoreRoutinesWait10k)->Unit(benchmark::kMillisecond);

void BM_CoreRoutinesResume10k(benchmark::State& state) { RunRoutines(state, &Waiter::EveryFrame, true); }
BENCHMARK(BM_CoreRoutinesResume10k)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool kFigures = [] {
    bench::TimeOf("core.update_10k", "BM_CoreUpdate10k", "ms");
    bench::TimeOf("core.routines_wait_10k", "BM_CoreRoutinesWait10k", "ms");
    bench::TimeOf("core.routines_resume_10k", "BM_CoreRoutinesResume10k", "ms");
    return true;
}();

}  // namespace
