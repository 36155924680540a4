#include "engine/core/time.h"

#include <algorithm>

namespace engine {

void Time::BeginFrame(float unscaledDt) {
    unscaledDt = std::max(0.0f, unscaledDt);
    _unscaledDeltaTime = unscaledDt;
    _unscaledTime += unscaledDt;
    _deltaTime = std::min(unscaledDt, _maximumDeltaTime) * _timeScale;
    _time += _deltaTime;
    _fixedAccumulator += _deltaTime;
    ++_frameCount;
}

int Time::TakeFixedSteps() {
    int steps = 0;
    // A small epsilon so 1/60 frames against a 1/60 step do not drift into skipped steps.
    while (_fixedAccumulator + 1e-7 >= _fixedDeltaTime) {
        if (steps == kMaximumFixedSteps) {
            _fixedAccumulator = 0;  // the spiral of death: what could not be stepped is dropped
            break;
        }
        _fixedAccumulator -= _fixedDeltaTime;
        ++steps;
    }
    if (_fixedAccumulator < 0) _fixedAccumulator = 0;
    return steps;
}

}  // namespace engine
