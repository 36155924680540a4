// Tweens: the per-frame cost of 10,000 live transform tweens, and what a steady frame allocates.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "alloc_counter.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_manager.h"
#include "figures.h"

namespace {

namespace tw = engine::tween;

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60;

// The mix a busy scene has: moves, scale pulses, spins and hops, all looping so none ends.
void Populate(engine::World& world) {
    for (int i = 0; i < kTweens; ++i) {
        engine::Transform& t = world.CreateObject("tweened")->transform();
        t.SetPosition({static_cast<float>(i % 100), 0, static_cast<float>(i / 100)});
        switch (i % 4) {
            case 0: tw::Move(t, {0, 2, 0}, 1.0f).SetRelative().SetLoops(-1, tw::LoopType::Yoyo); break;
            case 1: tw::Scale(t, 1.4f, 0.25f).SetLoops(-1, tw::LoopType::Yoyo).SetEase(tw::Ease::OutBack); break;
            case 2: tw::LocalRotate(t, {0, 360, 0}, 2.0f, tw::RotateMode::LocalAxisAdd).SetLoops(-1); break;
            case 3: tw::Jump(t, {1, 0, 0}, 0.5f, 2, 0.8f).SetRelative().SetLoops(-1, tw::LoopType::Incremental); break;
        }
    }
    // Every tween has begun and the active list has settled.
    for (int i = 0; i < 10; ++i) world.Step(kFrame);
}

// A whole frame in which only tweens run.
void BM_TweenUpdate10k(benchmark::State& state) {
    engine::World world;
    Populate(world);
    const uint64_t before = bench::AllocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
        world.Step(kFrame);
        ++frames;
    }
    const uint64_t allocations = bench::AllocationCount() - before;
    bench::Report("tween.allocs_per_frame", frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0,
                  "");
    state.counters["tweens"] = world.Get<tw::TweenManager>()->activeCount();
}
BENCHMARK(BM_TweenUpdate10k)->Unit(benchmark::kMillisecond);

// The manager's pass alone, without the rest of the frame.
void BM_TweenManagerUpdate10k(benchmark::State& state) {
    engine::World world;
    Populate(world);
    tw::TweenManager& manager = tw::TweenManager::Of(world);
    for (auto _ : state) manager.Update(kFrame, kFrame);
}
BENCHMARK(BM_TweenManagerUpdate10k)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool kFigures = [] {
    bench::TimeOf("tween.update_10k", "BM_TweenUpdate10k", "ms");
    bench::TimeOf("tween.manager_update_10k", "BM_TweenManagerUpdate10k", "ms");
    return true;
}();

}  // namespace
