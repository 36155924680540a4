/*
 * Reduces each frame's touch list to one pan. Process first updates the set of followed ids, then
 * averages the followed pointers into a focus and a delta, and last lets the current state and the
 * finger counts decide what to report. The id set and the travelled distance carry over between
 * frames until OnReset clears them.
 */
#include "engine/input/pan_gesture.h"

#include <algorithm>

namespace engine {
namespace {

const Touch* FindIn(const std::vector<Touch>& touches, int id) {
    for (const Touch& t : touches)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace

bool PanGestureRecognizer::Tracks(int id) const { return std::find(_ids.begin(), _ids.end(), id) != _ids.end(); }

void PanGestureRecognizer::OnReset() {
    _ids.clear();
    _travel = _delta = glm::vec2(0.0f);
    _down = 0;
}

void PanGestureRecognizer::Process(const std::vector<Touch>& touches) {
    // Ids enter only in a Began frame, so after a reset a finger that is still down stays
    // unfollowed until it goes down again.
    for (const Touch& t : touches)
        if (t.phase == TouchPhase::Began && !Tracks(t.id)) _ids.push_back(t.id);
    if (_ids.empty()) {
        _down = 0;
        _delta = glm::vec2(0.0f);
        return;
    }

    glm::vec2 downSum{0.0f}, liftSum{0.0f}, deltaSum{0.0f};
    int down = 0, lifted = 0, continuing = 0, ended = 0;
    for (const Touch& t : touches) {
        if (!Tracks(t.id)) continue;
        switch (t.phase) {
            // A new finger counts for the focus but not for the mean movement: if one finger moves
            // 6 pixels while another lands, the delta stays 6, not 3.
            case TouchPhase::Began:
                ++down;
                downSum += t.position;
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                ++down;
                downSum += t.position;
                deltaSum += t.deltaPosition;
                ++continuing;
                break;
            case TouchPhase::Ended: ++ended; [[fallthrough]];
            case TouchPhase::Canceled:
                ++lifted;
                liftSum += t.position;
                deltaSum += t.deltaPosition;
                ++continuing;
                break;
        }
    }
    // A pointer that vanished without an end (the input was replaced under us) counts as canceled.
    bool vanished = false;
    // Runs after the sums, because the loop above still needs the ids of pointers lifting in this
    // frame.
    std::erase_if(_ids, [&](int id) {
        const Touch* t = FindIn(touches, id);
        if (!t) vanished = true;
        return !t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled;
    });

    _down = down;
    _delta = continuing > 0 ? deltaSum / static_cast<float>(continuing) : glm::vec2(0.0f);
    if (down > 0) {
        _focus = downSum / static_cast<float>(down);
    } else if (lifted > 0) {
        _focus = liftSum / static_cast<float>(lifted);
    }

    switch (state()) {
        case GestureState::Possible:
            if (down == 0) {
                _travel = glm::vec2(0.0f);
                if (lifted > 0 || vanished) Report(GestureState::Failed);
                return;
            }
            // Deltas add up as vectors: with threshold 10, moves of (6, 0) and (0, 8) reach length
            // 10 and begin the pan, while 6 right and 6 left cancel out.
            _travel += _delta;
            if (threshold <= 0 || glm::length(_travel) >= threshold) {
                _travel = glm::vec2(0.0f);
                Report(GestureState::Began);
            }
            return;
        case GestureState::Began:
        case GestureState::Executing:
            if (down > 0) {
                Report(GestureState::Executing);
            } else {
                // One finger ending normally is enough for Ended, even if others are canceled in
                // the same frame; vanished pointers alone give Cancelled.
                Report(ended > 0 ? GestureState::Ended : GestureState::Cancelled);
            }
            return;
        default: return;
    }
}

}  // namespace engine
