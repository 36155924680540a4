/*
 * Feeds the frame's pointers to gesture recognizers and moves their states along. The host finds
 * the world's Input when it is built and hooks Dispatch into the frame, which passes one shared
 * touch list to the Step of each recognizer it holds. Step clears a finished state, then either
 * cancels or hands the touches to Process, whose reports reach handlers at once. Those handlers
 * may change the host's list, so entries are emptied during the walk and erased after it.
 */
#include "engine/input/gesture.h"

#include <stdexcept>

#include "engine/core/world.h"

namespace engine {
namespace {

Input& InputOf(World& world) {
    Input* input = world.Get<Input>();
    // The host's FrameStart hook must be registered after Input's, so the order is enforced here.
    if (!input) throw std::logic_error("GestureHost needs the world's Input: emplace engine::Input first");
    return *input;
}

bool Active(GestureState s) { return s == GestureState::Began || s == GestureState::Executing; }

}  // namespace

const char* GestureStateName(GestureState state) {
    switch (state) {
        case GestureState::Possible: return "Possible";
        case GestureState::Began: return "Began";
        case GestureState::Executing: return "Executing";
        case GestureState::Ended: return "Ended";
        case GestureState::Failed: return "Failed";
        case GestureState::Cancelled: return "Cancelled";
    }
    return "?";
}

// ---------------------------------------------------------------- recognizer

void GestureRecognizer::Reset() {
    _state = GestureState::Possible;
    OnReset();
}

void GestureRecognizer::Report(GestureState state) {
    _state = state;
    stateUpdated.Invoke(*this);
}

void GestureRecognizer::Step(const std::vector<Touch>& touches) {
    // Ended, Failed or Cancelled stays readable until this next step; setting the field directly,
    // not through Report, keeps the return silent.
    if (!Active(_state) && _state != GestureState::Possible) _state = GestureState::Possible;
    if (!_enabled) {
        // Cancelled is reported once: the next step finds it inactive and turns it into Possible.
        // OnReset still runs on each disabled step, so it must bear repeating.
        if (Active(_state)) Report(GestureState::Cancelled);
        OnReset();
        return;
    }
    Process(touches);
}

// ---------------------------------------------------------------- host

GestureHost::GestureHost(World& world) : _input(InputOf(world)) {
    _gestures.reserve(8);
    world.AddPhaseHook(Phase::BeforeUpdate, [this] { Dispatch(); });
}

void GestureHost::AddGesture(GestureRecognizer& gesture) {
    if (HasGesture(gesture)) return;
    _gestures.emplace_back(&gesture);
}

void GestureHost::RemoveGesture(GestureRecognizer& gesture) {
    for (Ref<GestureRecognizer>& g : _gestures) {
        if (g.get() != &gesture) continue;
        // Left as a hole: a dispatch may be walking the list right now.
        g.Reset();
        _holes = true;
        // Silent, so a handler that removes its own recognizer does not raise the event again.
        gesture.Reset();
    }
}

bool GestureHost::HasGesture(const GestureRecognizer& gesture) const {
    for (const Ref<GestureRecognizer>& g : _gestures)
        if (g.get() == &gesture) return true;
    return false;
}

int GestureHost::gestureCount() const {
    int n = 0;
    for (const Ref<GestureRecognizer>& g : _gestures)
        if (g) ++n;
    return n;
}

void GestureHost::Dispatch() {
    const std::vector<Touch>& touches = _input.gestureTouches();
    // The count is fixed before the walk, so a recognizer added by a handler lies past it;
    // indexing stays valid if that addition reallocates the vector.
    const size_t count = _gestures.size();
    for (size_t i = 0; i < count; ++i) {
        GestureRecognizer* g = _gestures[i].get();
        if (!g) {
            // A destroyed recognizer sets no flag itself, so its empty entry is noticed here.
            _holes = true;
            continue;
        }
        g->Step(touches);
    }
    if (_holes) {
        std::erase_if(_gestures, [](const Ref<GestureRecognizer>& g) { return !g; });
        _holes = false;
    }
}

}  // namespace engine
