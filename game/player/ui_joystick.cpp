#include "game/player/ui_joystick.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/gesture.h"
#include "engine/ui/rect_transform.h"

namespace Tarvek {
namespace {

// Shortens a vector longer than `limit`, keeping its direction.
glm::vec2 ClampMagnitude(const glm::vec2& v, float limit) {
    const float length = glm::length(v);
    return length > limit && length > 0 ? v * (limit / length) : v;
}

}  // namespace

float UiJoystick::GetMaxDistance() const { return MAX_DISTANCE * ScreenScaleH(); }

void UiJoystick::OnCreate() {
    TKBehaviour::OnCreate();
    if (!iBg) engine::log::Error("UiJoystick on '{}': iBg (the base image) is not set", gameObject().name());
    if (!iPoint) engine::log::Error("UiJoystick on '{}': iPoint (the knob image) is not set", gameObject().name());
    // The joystick's own images must never catch the finger, or a touch on the knob would go to the
    // UI instead of starting a drag.
    if (iBg) {
        iBg->raycastTarget = false;
        iBg->gameObject().SetActive(false);
    }
    if (iPoint) iPoint->raycastTarget = false;

    _pan = std::make_unique<engine::PanGestureRecognizer>();
    _pan->threshold = 0;  // no dead zone: the drag begins with the finger
    _pan->stateUpdated.Subscribe(this, [this](engine::GestureRecognizer& g) { OnPanState(g); });
    if (auto* host = world().Get<engine::GestureHost>())
        host->AddGesture(*_pan);
    else
        engine::log::Error("UiJoystick on '{}': the world has no GestureHost, so no drag will reach it",
                           gameObject().name());
}

void UiJoystick::OnPanState(engine::GestureRecognizer& gesture) {
    if (!gameObject().activeInHierarchy()) return;
    switch (gesture.state()) {
        case engine::GestureState::Began:
            _isPan = true;
            _startPos = _pos = _pan->focus();
            UpdateUI(e_Action::BEGAN);
            return;
        case engine::GestureState::Executing:
            _pos = _pan->focus();
            UpdateUI(e_Action::EXECUTING);
            return;
        // A cancelled drag (the window lost focus with the finger down) ends like a lift, so the
        // base does not stay on screen and the rider does not keep its walking animation.
        case engine::GestureState::Ended:
        case engine::GestureState::Cancelled:
            if (!_isPan) return;
            _isPan = false;
            UpdateUI(e_Action::ENDED);
            return;
        default: return;
    }
}

void UiJoystick::UpdateUI(e_Action phase) {
    const float scale = ScreenScaleH();
    if (scale <= 0) {
        if (!_reportedNoScreen)
            engine::log::Error("UiJoystick on '{}': the screen height is not known, so the drag is ignored",
                               gameObject().name());
        _reportedNoScreen = true;
        return;
    }
    const float maxDistance = MAX_DISTANCE * scale;
    if (iBg && iBg->gameObject().activeSelf() != _isPan) iBg->gameObject().SetActive(_isPan);
    if (!isStatic && glm::distance(_pos, _startPos) > maxDistance)
        _startPos = _pos + glm::normalize(_startPos - _pos) * maxDistance;
    const glm::vec2 knob = _startPos + ClampMagnitude(_pos - _startPos, maxDistance);
    // A finger held still asks for the same places every frame, and the images are already there
    // unless the screen changed under them.
    const glm::vec2 screen{ScreenScaleW(), scale};
    if (phase != e_Action::EXECUTING || screen != _shownScreen || _startPos != _shownBase || knob != _shownKnob) {
        if (iBg) iBg->rectTransform().SetScreenPosition(_startPos);
        if (iPoint) iPoint->rectTransform().SetScreenPosition(knob);
        _shownScreen = screen;
        _shownBase = _startPos;
        _shownKnob = knob;
    }
    _onMove.Invoke((_pos - _startPos) / scale / MAX_DISTANCE, phase);
}

}  // namespace Tarvek
