// One frame of steady play in the real level: the ridden cow walking forward through the field
// with a herd of 300 following. Reports the median and the worst frame time, the allocations per
// frame, the median CPU cost of a shown frame (the step plus building its draw list, no GL), and the
// same with four times the blades (a field four times as wide: the cuts per frame stay).
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "alloc_counter.h"
#include "app/session.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "figures.h"
#include "game/fields/grass_manager.h"
#include "game/player/object_pool_manager.h"
#include "game/player/player.h"

namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60;

// The game's assets with the field `widthFactor` times as wide (the same rows, more blades in each).
std::string AssetsWithWiderField(float widthFactor) {
    if (widthFactor == 1) return GRAZE_ASSETS_DIR;
    const fs::path copy = fs::temp_directory_path() / ("graze-frame-bench-assets-" + std::to_string(getpid()));
    fs::remove_all(copy);
    fs::copy(GRAZE_ASSETS_DIR, copy, fs::copy_options::recursive);
    const fs::path fields = copy / "tuning" / "fields.json";
    nlohmann::json j = nlohmann::json::parse(std::ifstream(fields));
    j["grassLayout"]["fieldWidth"] = j["grassLayout"]["fieldWidth"].get<double>() * widthFactor;
    std::ofstream(fields) << j.dump(2);
    return copy.string();
}

struct Level {
    // The save and the widened assets, removed once the session has closed (it is declared after).
    struct Scratch {
        std::vector<fs::path> paths;
        ~Scratch() {
            std::error_code ignored;
            for (const fs::path& p : paths) fs::remove_all(p, ignored);
        }
    } scratch;
    graze::app::Session session;
    bool ok = false;
    Level(int herd, float widthFactor) {
        const auto folder = fs::temp_directory_path() / ("graze-frame-bench-" + std::to_string(getpid()));
        fs::remove_all(folder);
        scratch.paths.push_back(folder);
        graze::app::Options o;
        o.headless = true;
        o.saveDir = folder.string();
        o.assetsDir = AssetsWithWiderField(widthFactor);
        if (widthFactor != 1) scratch.paths.emplace_back(o.assetsDir);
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

// The 12k field's medians, for the ratios the 50k run reports (the two run in this order).
double g_median12k = 0;
double g_cpu12k = 0;

double Median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

size_t PoolSize(engine::World& world) {
    const auto* pool = Tarvek::ObjectPoolManager::Instance(world);
    return pool ? pool->poolBabies().size() : 0;
}

void BM_SteadyFrame(benchmark::State& state, float widthFactor) {
    Level level(static_cast<int>(state.range(0)), widthFactor);
    if (!level.ok) {
        state.SkipWithError("the level did not start");
        return;
    }
    engine::World& w = level.session.world();
    const auto* fields = Tarvek::GrassManager::Instance(w);
    if (!fields || fields->baseNumberGrass() < 12000) {
        state.SkipWithError("the level has no field of 12,000 blades or more");
        return;
    }
    std::vector<double> ms;
    ms.reserve(state.max_iterations);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.Step(kFrame);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    double total = 0;
    for (double m : ms) total += m;
    double worst = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
    const double median = ms[ms.size() / 2];

    // Allocations, told apart: the pool's growth by 30 babies (its rule), counted with the next
    // frame where the new babies start, and everything else.
    constexpr int kCounted = 600;
    uint64_t all = 0, outsideGrowth = 0;
    int growthFrames = 0, allocatingFrames = 0;
    bool grew = false;
    std::vector<uint64_t> perFrame;
    perFrame.reserve(kCounted);
    for (int i = 0; i < kCounted; ++i) {
        const size_t pool = PoolSize(w);
        const uint64_t before = bench::AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        w.Step(kFrame);
        worst =
            std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        const uint64_t n = bench::AllocationCount() - before;
        all += n;
        perFrame.push_back(n);
        allocatingFrames += n > 0;
        const bool growing = PoolSize(w) != pool;
        if (growing || grew)
            ++growthFrames;
        else
            outsideGrowth += n;
        grew = growing;
    }
    // A shown frame: the step, then its draw list, as the host does before it submits.
    engine::render::Renderer& renderer = engine::render::Renderer::Of(w);
    std::vector<double> cpu, drawList;
    cpu.reserve(kCounted);
    drawList.reserve(kCounted);
    for (int i = 0; i < kCounted; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        w.Step(kFrame);
        const auto t1 = std::chrono::steady_clock::now();
        renderer.PrepareFrame(renderer.viewport());
        const auto t2 = std::chrono::steady_clock::now();
        cpu.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
        drawList.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double cpuMedian = Median(cpu);
    const double drawListMedian = Median(drawList);
    state.counters["cpu_ms"] = cpuMedian;
    state.counters["drawlist_ms"] = drawListMedian;
    state.counters["renderers"] = renderer.meshRendererCount();
    state.counters["visible_renderers"] = renderer.stats().visibleRenderers;
    state.counters["instance_batches"] = renderer.stats().visibleInstanceBatches;

    auto* player = w.FindObjectOfType<Tarvek::Player>();
    const auto* grass = Tarvek::GrassManager::Instance(w);
    state.counters["median_ms"] = median;
    state.counters["max_ms"] = worst;
    state.counters["allocs_per_frame"] = static_cast<double>(all) / kCounted;
    state.counters["herd"] = player ? static_cast<double>(player->babies.size()) : 0;
    state.counters["blades"] = grass ? grass->baseNumberGrass() : 0;
    if (widthFactor == 1) {
        bench::Report("frame.steady_ms", median, "ms");
        bench::Report("frame.cpu_ms", cpuMedian, "ms");
        bench::Report("frame.drawlist_ms", drawListMedian, "ms");
        g_cpu12k = cpuMedian;
        // The worst frame of both windows: a growth or a save done in one frame shows here.
        bench::Report("frame.max_ms", worst, "ms");
        bench::Report("frame.allocs", static_cast<double>(all) / kCounted, "allocs");
        bench::Report("frame.allocs_outside_pool_growth",
                      static_cast<double>(outsideGrowth) / std::max(1, kCounted - growthFrames), "allocs");
        bench::Report("frame.allocating_frames_share", static_cast<double>(allocatingFrames) / kCounted, "");
        std::nth_element(perFrame.begin(), perFrame.begin() + kCounted / 2, perFrame.end());
        bench::Report("frame.allocs_median", static_cast<double>(perFrame[kCounted / 2]), "allocs");
        bench::Report("frame.blades_12k", grass ? grass->baseNumberGrass() : 0, "blades");
        // Game time over wall time for the whole run, slow frames (a pool growth) included.
        bench::Report("headless.speedup", (1000.0 * kFrame * static_cast<double>(ms.size())) / total, "x");
        g_median12k = median;
    } else {
        bench::Report("frame.blades_50k", grass ? grass->baseNumberGrass() : 0, "blades");
        if (g_median12k > 0) bench::Report("frame.flat_50k_vs_12k", median / g_median12k, "x");
        if (g_cpu12k > 0) bench::Report("frame.cpu_flat_50k_vs_12k", cpuMedian / g_cpu12k, "x");
    }
    level.session.Quit();
}
BENCHMARK_CAPTURE(BM_SteadyFrame, blades_12k, 1.0f)->Arg(300)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SteadyFrame, blades_50k, 4.0f)->Arg(300)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
