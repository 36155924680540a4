#pragma once
// The pan: one or more fingers dragging. It begins when its pointers' focus has travelled
// `threshold` pixels (at once with the default 0), reports Executing every frame while a finger is
// down, moving or not, so a held finger keeps steering, and ends when the last finger lifts. Lifting
// before the threshold is reached fails it; losing its last finger to a cancel cancels it.
#include <glm/glm.hpp>

#include <vector>

#include "engine/input/gesture.h"

namespace engine {

class PanGestureRecognizer final : public GestureRecognizer {
public:
    PanGestureRecognizer() { _ids.reserve(10); }

    // Pixels the focus must travel from where the fingers went down before the pan begins.
    float threshold = 0;

    // Where the pan is: the finger's position, or the centroid of several. In the frame it ends,
    // where the last fingers lifted.
    glm::vec2 focus() const { return _focus; }
    // How far the focus moved since the last frame: the mean movement of the fingers that were
    // already down, so a finger joining or leaving does not make it jump. Zero in a fresh touch's
    // first frame.
    glm::vec2 delta() const { return _delta; }
    // Fingers down this frame.
    int touchCount() const { return _down; }

protected:
    void Process(const std::vector<Touch>& touches) override;
    void OnReset() override;

private:
    bool Tracks(int id) const;

    std::vector<int> _ids;  // the pointers this pan follows
    glm::vec2 _focus{0.0f};
    glm::vec2 _delta{0.0f};
    glm::vec2 _travel{0.0f};  // summed deltas while waiting for the threshold
    int _down = 0;
};

}  // namespace engine
