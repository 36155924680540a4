#pragma once
// Gesture recognizers and the host that feeds them.
//
// The GestureHost (one per World) runs at Phase::BeforeUpdate, before the components' OnUpdate: it
// hands each recognizer, in the order they were added, the pointers the UI did not take, and the
// recognizer reports its state changes through `stateUpdated` there and then.
//
// A recognizer's life: Possible → Began → Executing (every frame while it lasts) → Ended, or
// Possible → Failed, or Began/Executing → Cancelled. After Ended, Failed or Cancelled it is back to
// Possible at the next frame's dispatch; that return is not reported.
#include <cstdint>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/input/input.h"

namespace engine {

class World;

enum class GestureState : uint8_t { Possible, Began, Executing, Ended, Failed, Cancelled };

const char* GestureStateName(GestureState state);

class GestureRecognizer : public Object {
public:
    ~GestureRecognizer() override = default;

    GestureState state() const { return _state; }
    // Raised with every reported state. A handler may remove or add recognizers, but must not
    // destroy the recognizer that is raising.
    Event<GestureRecognizer&> stateUpdated;

    bool enabled() const { return _enabled; }
    // Disabling a gesture in progress cancels it at the next dispatch.
    void SetEnabled(bool enabled) { _enabled = enabled; }
    // Back to Possible at once, forgetting its pointers; nothing is reported.
    void Reset();

protected:
    GestureRecognizer() = default;

    // One frame of pointers (the UI's are not among them). Pointers already down when the
    // recognizer first sees them are not its own; it takes those that begin.
    virtual void Process(const std::vector<Touch>& touches) = 0;
    virtual void OnReset() {}
    // Sets the state and raises stateUpdated.
    void Report(GestureState state);

private:
    friend class GestureHost;
    void Step(const std::vector<Touch>& touches);

    GestureState _state = GestureState::Possible;
    bool _enabled = true;
};

class GestureHost {
public:
    // Needs the world's Input (emplace it first): world.Emplace<GestureHost>(world).
    explicit GestureHost(World& world);
    GestureHost(const GestureHost&) = delete;
    GestureHost& operator=(const GestureHost&) = delete;

    // Not owned; a destroyed recognizer drops out by itself. Adding one already held does nothing,
    // so it is never dispatched twice in a frame. One added during a dispatch starts next frame.
    void AddGesture(GestureRecognizer& gesture);
    // Stops dispatching it and resets it to Possible.
    void RemoveGesture(GestureRecognizer& gesture);
    bool HasGesture(const GestureRecognizer& gesture) const;
    int gestureCount() const;

private:
    void Dispatch();

    Input& _input;
    std::vector<Ref<GestureRecognizer>> _gestures;
    bool _holes = false;
};

}  // namespace engine
