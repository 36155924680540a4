// A busy frame of input: five fingers dragging, each sending three moves a frame, through the UI
// filter to four pan recognizers, with keys and typing into an open keyboard. Steady play must not
// allocate.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "alloc_counter.h"
#include "engine/core/world.h"
#include "engine/input/gesture.h"
#include "engine/input/input.h"
#include "engine/input/pan_gesture.h"
#include "engine/input/text_keyboard.h"
#include "figures.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kFingers = 5;
constexpr int kCountedFrames = 500;

struct Scene {
    engine::World world;
    engine::Input& input = world.Emplace<engine::Input>(world);
    engine::GestureHost& host = world.Emplace<engine::GestureHost>(world);
    engine::HostTextKeyboard& keyboard = engine::HostTextKeyboard::Install(world);
    engine::PanGestureRecognizer pans[4];
    int64_t reports = 0;
    int frame = 0;

    Scene() {
        // A button in the bottom-left corner, like the UI would have.
        input.SetPointerFilter([](const engine::PointerEvent& e) { return e.position.x < 50 && e.position.y < 50; });
        for (auto& pan : pans) {
            pan.stateUpdated.Subscribe([this](engine::GestureRecognizer&) { ++reports; });
            host.AddGesture(pan);
        }
        for (int f = 0; f < kFingers; ++f) input.PointerDown(f, 100.0f + f * 100, 500);
        world.Step(kFrame);
        keyboard.Open("", {.characterLimit = 8});
    }

    void Frame() {
        ++frame;
        for (int move = 0; move < 3; ++move)
            for (int f = 0; f < kFingers; ++f)
                input.PointerMove(f, 100.0f + f * 100 + static_cast<float>(frame % 40), 500.0f + move);
        // A letter typed and erased every other frame keeps the keyboard busy below its limit.
        if (frame % 2) {
            input.TextInput(U'a');
            input.KeyDown(engine::Key::Backspace);
            input.KeyUp(engine::Key::Space);
        } else {
            input.KeyDown(engine::Key::Space);
            input.KeyUp(engine::Key::Backspace);
        }
        world.Step(kFrame);
    }
};

void BM_InputBusyFrame(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 10; ++i) scene.Frame();
    const uint64_t before = bench::AllocationCount();
    for (int i = 0; i < kCountedFrames; ++i) scene.Frame();
    bench::Report("input.busy_frame_allocs_per_frame",
                  static_cast<double>(bench::AllocationCount() - before) / kCountedFrames, "allocs");
    for (auto _ : state) scene.Frame();
    benchmark::DoNotOptimize(scene.reports);
}
BENCHMARK(BM_InputBusyFrame);

void BM_InputEmptyFrame(benchmark::State& state) {
    engine::World world;
    for (auto _ : state) world.Step(kFrame);
}
BENCHMARK(BM_InputEmptyFrame);

[[maybe_unused]] const bool kFigures = [] {
    bench::TimeOf("input.busy_frame_us", "BM_InputBusyFrame", "us");
    bench::Ratio("input.busy_frame_vs_empty_frame", "BM_InputBusyFrame", "BM_InputEmptyFrame");
    return true;
}();

}  // namespace
