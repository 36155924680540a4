/*
 * Turns pointer events into press counts, and those counts into a state, a tint and click events.
 * The pointer handlers keep _pressed and _over, StateFor weighs them against the interactable
 * flags, and UpdateTint fades the graphic towards the colour of the resulting state. state() gets
 * the group flag by walking up the parents, while UpdateTint takes it from its caller.
 */
#include "engine/ui/button.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

RectTransform& Button::rectTransform() {
    if (!_rect) _rect = &RectTransformOf(gameObject());
    return *_rect;
}

void Button::OnCreate() {
    rectTransform();
    graphic();
}

Graphic* Button::graphic() {
    // If no Graphic is found the reference stays empty, so the next call searches again and
    // callers must expect null.
    if (Graphic* g = targetGraphic.get()) return g;
    // Found once, then kept, like a target set by hand.
    targetGraphic = gameObject().GetComponent<Graphic>();
    return targetGraphic.get();
}

void Button::SetInteractable(bool interactable) { _interactable = interactable; }

bool Button::IsInteractable() {
    if (!_interactable || !isActiveAndEnabled()) return false;
    for (Transform* t = &transform(); t; t = t->parent()) {
        const CanvasGroup* g = t->gameObject().GetComponent<CanvasGroup>();
        if (g && g->isActiveAndEnabled() && !g->interactable) return false;
    }
    return true;
}

Button::State Button::StateFor(bool groupInteractable) const {
    if (!_interactable || !groupInteractable) return State::Disabled;
    // A press raises both counts, so _over is tested first: 1 and 1 is Pressed, and sliding off
    // leaves _over at 0, which is Highlighted.
    if (_over > 0) return State::Pressed;
    if (_pressed > 0) return State::Highlighted;
    return State::Normal;
}

Button::State Button::state() { return StateFor(IsInteractable()); }

void Button::Click() {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnDisable() {
    _pressed = _over = 0;
    _tintStarted = false;
}

void Button::OnPointerDown(const PointerEventData&) {
    ++_pressed;
    ++_over;
    onPointerDown.Invoke();
}

void Button::OnPointerUp(const PointerEventData& e) {
    // OnDisable may have zeroed the counts mid-press; without the clamp a later up would leave -1.
    _pressed = std::max(0, _pressed - 1);
    // A pointer that lifts elsewhere was already taken off _over by its exit.
    if (e.over) _over = std::max(0, _over - 1);
    onPointerUp.Invoke();
}

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerEnter(const PointerEventData&) { ++_over; }

void Button::OnPointerExit(const PointerEventData&) { _over = std::max(0, _over - 1); }

void Button::UpdateTint(bool groupInteractable, double now) {
    if (transition != Transition::ColorTint) return;
    Graphic* g = graphic();
    if (!g) return;
    render::Color target = colors.normalColor;
    switch (StateFor(groupInteractable)) {
        case State::Normal: break;
        case State::Highlighted: target = colors.highlightedColor; break;
        case State::Pressed: target = colors.pressedColor; break;
        case State::Disabled: target = colors.disabledColor; break;
    }
    target = glm::clamp(target * colors.colorMultiplier, 0.0f, 1.0f);
    if (!_tintStarted) {
        // The first look is the state's colour at once: nothing fades in on a fresh screen.
        _tintFrom = _tintTo = _tintNow = target;
        _fadeStart = now;
        _tintStarted = true;
    } else if (target != _tintTo) {
        // Starting from the colour on show keeps a state change in mid-fade from jumping. The test
        // is against _tintTo, not _tintNow, so a running fade is not restarted on each call.
        _tintFrom = _tintNow;
        _tintTo = target;
        _fadeStart = now;
    }
    const float t = colors.fadeDuration > 0
                        ? std::clamp(static_cast<float>((now - _fadeStart) / colors.fadeDuration), 0.0f, 1.0f)
                        : 1.0f;
    _tintNow = t >= 1 ? _tintTo : _tintFrom + (_tintTo - _tintFrom) * t;
    g->SetTint(_tintNow);
}

}  // namespace engine::ui
