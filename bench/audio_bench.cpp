// Per-frame cost of audio at the scale of a busy herd: 200 spatial sources looping a clip, a
// one-shot every frame, the listener moving. Only sources that moved are re-placed, so a frame
// where few move must cost much less than one where all do; a steady frame allocates nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/core/world.h"
#include "figures.h"

namespace {

constexpr int kSources = 200;
constexpr float kFrame = 1.0f / 60;

struct Herd {
    engine::World world;
    engine::AudioDevice* device;
    std::vector<engine::AudioSource*> sources;
    engine::GameObject* listener;
    engine::ClipPtr moo = engine::synth::Tone(220, 1.0f, 0.3f);
    engine::ClipPtr pop = engine::synth::Pop();
    int frame = 0;

    Herd() {
        engine::AudioDeviceOptions options;
        // The loopback device mixes nothing until asked, so this measures our side of OpenAL.
        options.output =
            engine::AudioDevice::LoopbackAvailable() ? engine::AudioOutput::Loopback : engine::AudioOutput::Silent;
        device = &world.Emplace<engine::AudioDevice>(world, options);
        listener = world.CreateObject("camera");
        device->SetListener(listener);
        for (int i = 0; i < kSources; ++i) {
            auto* s = world.CreateObject("animal")->AddComponent<engine::AudioSource>();
            s->SetClip(moo);
            s->SetSpatial(true);
            s->SetLoop(true);
            s->SetMaxDistance(40);
            s->Play();
            sources.push_back(s);
        }
        device->Preload(pop);
    }

    // Moves every `stride`-th source, plays a one-shot and steps the world.
    void Frame(int stride) {
        ++frame;
        const float t = static_cast<float>(frame) * kFrame;
        for (int i = 0; i < kSources; i += stride)
            sources[static_cast<size_t>(i)]->transform().SetPosition({static_cast<float>(i % 20), 0, t});
        listener->transform().SetPosition({0, 1, t});
        sources[static_cast<size_t>(frame % kSources)]->PlayOneShot(pop, 0.5f);
        world.Step(kFrame);
    }
};

void RunHerd(benchmark::State& state, int stride, const char* allocFigure) {
    Herd herd;
    for (int i = 0; i < 30; ++i) herd.Frame(stride);
    const uint64_t before = bench::AllocationCount();
    constexpr int kCounted = 200;
    for (int i = 0; i < kCounted; ++i) herd.Frame(stride);
    const double allocs = static_cast<double>(bench::AllocationCount() - before) / kCounted;
    state.counters["allocs/frame"] = allocs;
    bench::Report(allocFigure, allocs, "allocs");
    for (auto _ : state) herd.Frame(stride);
    if (!herd.sources.front()->isPlaying()) state.SkipWithError("the looping sources stopped");
}

void BM_AudioFrameAllMoving(benchmark::State& state) { RunHerd(state, 1, "audio.all_moving_allocs_per_frame"); }
void BM_AudioFrameFewMoving(benchmark::State& state) { RunHerd(state, 20, "audio.few_moving_allocs_per_frame"); }
BENCHMARK(BM_AudioFrameAllMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AudioFrameFewMoving)->Unit(benchmark::kMicrosecond);

const bool kFigures = [] {
    bench::TimeOf("audio.frame_200_sources_all_moving", "BM_AudioFrameAllMoving", "us");
    bench::Ratio("audio.all_moving_over_few_moving", "BM_AudioFrameAllMoving", "BM_AudioFrameFewMoving");
    return true;
}();

}  // namespace
