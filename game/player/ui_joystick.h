#pragma once
// The floating on-screen joystick: a one-finger drag anywhere on the screen becomes a steering
// vector. The base appears where the finger first touches, the knob follows the finger, and a finger
// that strays beyond the reach drags the base along behind it.
#include <glm/glm.hpp>

#include <memory>

#include "engine/core/event.h"
#include "engine/core/world.h"
#include "engine/input/pan_gesture.h"
#include "engine/ui/image.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class UiJoystick final : public TKBehaviour {
public:
    using e_Action = Tarvek::e_Action;
    // The steering vector (reference pixels over the reach: length 1 at full reach) and the phase.
    using OnMove = engine::Event<glm::vec2, e_Action>;

    // Reach of the knob, in pixels at the reference screen height.
    static constexpr float MAX_DISTANCE = 200.0f;

    // When true the base never moves after the touch began, and vectors may exceed length 1.
    bool isStatic = false;
    engine::Ref<engine::ui::Image> iBg;     // the base ring, shown only while a drag is in progress
    engine::Ref<engine::ui::Image> iPoint;  // the knob

    // The screen-wide drag this joystick listens to; null before the component is created.
    const engine::PanGestureRecognizer* pan() const { return _pan.get(); }
    // Raised on every phase of a drag.
    OnMove& onMove() { return _onMove; }

    // MAX_DISTANCE scaled with the screen height (never the width).
    float GetMaxDistance() const;

protected:
    void OnCreate() override;

private:
    void OnPanState(engine::GestureRecognizer& gesture);
    void UpdateUI(e_Action phase);

    std::unique_ptr<engine::PanGestureRecognizer> _pan;
    OnMove _onMove;
    bool _isPan = false;
    glm::vec2 _startPos{0.0f};  // base, screen pixels
    glm::vec2 _pos{0.0f};       // finger, screen pixels
    bool _reportedNoScreen = false;
    // Where the images were last put, and at what screen scales (width, height).
    glm::vec2 _shownScreen{0.0f}, _shownBase{0.0f}, _shownKnob{0.0f};
};

// The joystick on a screen canvas of its own under the menus, its base and knob as the joystick's
// layout draws them.
UiJoystick* BuildJoystick(engine::World& world);

}  // namespace Tarvek
