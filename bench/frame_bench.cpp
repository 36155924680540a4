// One frame of steady play in the real level: the ridden cow walking forward through the field
// with a herd of 300 following. Reports the median frame time and the allocations per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "alloc_counter.h"
#include "app/session.h"
#include "engine/input/input.h"
#include "figures.h"
#include "game/player/player.h"

namespace {

constexpr float kFrame = 1.0f / 60;

struct Level {
    graze::app::Session session;
    bool ok = false;
    explicit Level(int herd) {
        const auto folder = std::filesystem::temp_directory_path() / "graze-frame-bench";
        std::filesystem::remove_all(folder);
        graze::app::Options o;
        o.headless = true;
        o.saveDir = folder.string();
        o.assetsDir = GRAZE_ASSETS_DIR;
        o.prefs.push_back({"LITTLEANIMALNUMBER1", graze::app::SeedPref::Type::Int, herd, 0, ""});
        ok = session.Open(o).empty();
        if (!ok) return;
        engine::World& w = session.world();
        auto* input = w.Get<engine::Input>();
        w.Step(kFrame);
        // A finger held forward: the player walks for as long as the benchmark runs.
        input->PointerDown(0, 540, 400);
        w.Step(kFrame);
        input->PointerMove(0, 540, 800);
        for (int i = 0; i < 240; ++i) w.Step(kFrame);  // the herd settles, the pool is warm
    }
};

void BM_SteadyFrame(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    if (!level.ok) {
        state.SkipWithError("the level did not start");
        return;
    }
    engine::World& w = level.session.world();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.Step(kFrame);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
    const double median = ms[ms.size() / 2];
    const uint64_t before = bench::AllocationCount();
    constexpr int kCounted = 120;
    for (int i = 0; i < kCounted; ++i) w.Step(kFrame);
    const double allocs = static_cast<double>(bench::AllocationCount() - before) / kCounted;
    auto* player = w.FindObjectOfType<Tarvek::Player>();
    state.counters["median_ms"] = median;
    state.counters["allocs_per_frame"] = allocs;
    state.counters["herd"] = player ? static_cast<double>(player->babies.size()) : 0;
    if (state.range(0) == 300) {
        bench::Report("frame.steady_ms", median, "ms");
        bench::Report("frame.allocs", allocs, "allocs");
        bench::Report("headless.speedup", (1000.0 * kFrame) / median, "x");
    }
    level.session.Quit();
}
BENCHMARK(BM_SteadyFrame)->Arg(300)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
