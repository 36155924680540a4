#pragma once
#include <cstdint>

namespace engine {

// Frame time as the game reads it. The host (or a test) advances it once per frame; headless runs
// give it a fixed frame time so the same inputs always give the same game.
class Time {
public:
    float deltaTime() const { return _deltaTime; }
    float unscaledDeltaTime() const { return _unscaledDeltaTime; }
    float timeScale() const { return _timeScale; }
    // 0 freezes game time (and fixed steps); real time goes on.
    void SetTimeScale(float scale) { _timeScale = scale < 0 ? 0 : scale; }
    double time() const { return _time; }
    double unscaledTime() const { return _unscaledTime; }
    double realtimeSinceStartup() const { return _unscaledTime; }
    uint64_t frameCount() const { return _frameCount; }
    float fixedDeltaTime() const { return _fixedDeltaTime; }
    void SetFixedDeltaTime(float step) { _fixedDeltaTime = step > 0 ? step : _fixedDeltaTime; }
    // A long hitch is not replayed as a burst of fixed steps.
    float maximumDeltaTime() const { return _maximumDeltaTime; }
    void SetMaximumDeltaTime(float limit) { _maximumDeltaTime = limit; }

    // Host side: start a frame that lasted `unscaledDt` seconds of real time.
    void BeginFrame(float unscaledDt);
    // How many fixed steps this frame owes; consumes them. At most kMaximumFixedSteps: when a frame
    // owes more (a tiny fixed step, a huge time scale), the time left over is dropped rather than
    // carried, so a frame that cannot keep up never spirals into ever longer frames.
    int TakeFixedSteps();
    static constexpr int kMaximumFixedSteps = 100;

private:
    float _deltaTime = 0;
    float _unscaledDeltaTime = 0;
    float _timeScale = 1;
    double _time = 0;
    double _unscaledTime = 0;
    uint64_t _frameCount = 0;
    float _fixedDeltaTime = 0.02f;
    float _maximumDeltaTime = 1.0f / 3.0f;
    double _fixedAccumulator = 0;
};

}  // namespace engine
