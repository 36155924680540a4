#include "engine/core/component.h"

#include "engine/core/world.h"

namespace engine {

namespace {
constexpr uint8_t kFixedBit = 1, kUpdateBit = 2, kAfterBit = 4;
}

Component::~Component() = default;

void Component::SetFrameHooksAwake(bool awake) {
    if (_hooksAsleep != awake || _gone) return;
    _hooksAsleep = !awake;
    if (awake)
        world().WakeFrameHooks(this);
    else
        world().SleepFrameHooks(this);
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled || _gone) return;
    _enabled = enabled;
    if (!_created) return;
    if (enabled && _gameObject->activeInHierarchy())
        world().EnableComponent(this);
    else if (!enabled)
        world().DisableComponent(this);
}

// The base hooks take their component off the per-frame list the first time they run, so only
// what really overrides a hook is iterated.
void Component::OnFixedStep() { _frameHooks &= static_cast<uint8_t>(~kFixedBit); }
void Component::OnUpdate() { _frameHooks &= static_cast<uint8_t>(~kUpdateBit); }
void Component::OnAfterUpdate() { _frameHooks &= static_cast<uint8_t>(~kAfterBit); }

RoutineId Component::StartRoutine(Routine routine) { return world().StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { world().StopRoutine(this, id); }
void Component::StopAllRoutines() { world().StopRoutinesOf(this); }

}  // namespace engine
