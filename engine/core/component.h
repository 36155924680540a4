#pragma once
// Component: the base of everything that lives on a GameObject.
//
// Hooks and their order within one frame (World::Step):
//   1. OnCreate       once, when the component is created on an active object, or when its object
//                     first becomes active. Components that start together (one template, one
//                     scene) run it in execution order, lower first, then in creation order.
//   2. OnEnable       right after OnCreate, and each time it becomes active and enabled again.
//   3. OnFirstFrame   once, at the start of the first frame in which it is active and enabled,
//                     before its first update.
//   4. OnFixedStep    for each fixed step the frame owes; after it, within the same step, the
//                     physics delivers contacts: OnCollision/OnTrigger Enter, Stay, Exit.
//   5. OnUpdate       every frame.
//   6. routines, then delayed calls (both are routines), in start order.
//   7. tweens.
//   8. OnAfterUpdate  every frame, after all of the above.
//   9. deferred destruction: OnDisable, OnDestroy of what Destroy marked this frame.
//  10. render.
// OnPause and OnQuit go to every live component, active or not. OnDisable runs before OnDestroy.
// Hooks 4, 5 and 8 are only called for components that override them: Component's own bodies take
// the component off their list when they run. So those three are private here. A class overrides
// them at any access it likes (a private virtual can be overridden), but cannot call Component's
// body, which would drop it from the list after one frame; `Base::OnUpdate()` compiles only when
// some class between Component and it overrides the hook, and then it calls that real body.
#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class Time;
struct Contact;
class ContactDispatch;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *_gameObject; }
    Transform& transform() const { return _gameObject->transform(); }
    World& world() const { return _gameObject->world(); }
    Time& time() const { return *_time; }

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return _enabled && _created && _gameObject->activeInHierarchy() && !_gone; }

    // Lower runs first among components that start together and within each per-frame hook.
    virtual int ExecutionOrder() const { return 0; }

    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Whether the per-frame hooks run (while enabled and active). A component with nothing to do
    // for a while sleeps instead of returning early every frame, and is woken by what changes it.
    bool frameHooksAwake() const { return !_hooksAsleep; }

    // What the physics is to a component (its colliders, its bodies), fixed when the component is
    // made: the physics walks whole rows of blades for their colliders, and a failed cast per
    // component cost it more than the walk. A class that declares `static constexpr Kind kKind`
    // makes every object of it (and of its subclasses) of that kind, and GetComponent<T> then asks
    // the kind before it casts.
    enum class Kind : uint8_t { Other, Collider, Body };
    Kind kind() const { return _kind; }

protected:
    Component() = default;
    // For the classes of those kinds, in their constructors.
    explicit Component(Kind kind) : _kind(kind) {}

    void SetFrameHooksAwake(bool awake);

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnFirstFrame() {}
    virtual void OnPause(bool /*paused*/) {}
    virtual void OnQuit() {}
    virtual void OnDestroy() {}

    virtual void OnCollisionEnter(const Contact&) {}
    virtual void OnCollisionStay(const Contact&) {}
    virtual void OnCollisionExit(const Contact&) {}
    virtual void OnTriggerEnter(const Contact&) {}
    virtual void OnTriggerStay(const Contact&) {}
    virtual void OnTriggerExit(const Contact&) {}

private:
    friend class GameObject;
    friend class World;
    friend class ContactDispatch;

    // The per-frame hooks (see the header comment for why they are private).
    virtual void OnFixedStep();
    virtual void OnUpdate();
    virtual void OnAfterUpdate();

    GameObject* _gameObject = nullptr;
    Time* _time = nullptr;
    uint64_t _sequence = 0;
    bool _enabled = true;
    bool _created = false;
    bool _enabledCalled = false;  // OnEnable ran and OnDisable has not
    bool _started = false;
    bool _startQueued = false;
    bool _gone = false;  // destroyed: no more hooks
    bool _destroyQueued = false;
    bool _hooksAsleep = false;
    // Which per-frame hooks the class overrides; a base hook clears its bit when first called.
    uint8_t _frameHooks = 0b111;
    uint8_t _listed = 0;  // which per-frame lists hold it
    Kind _kind = Kind::Other;
    uint32_t _listGen[3] = {};  // tells a live list entry from a stale one
    int _routineCount = 0;
};

}  // namespace engine
