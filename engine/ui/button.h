#pragma once
// Pointer handlers and the Button.
//
// The UI's event system (UISystem) hands a pointer to the topmost raycast target under it, then to
// the first component on that object or above it (up to its canvas) that is a PointerHandler. That
// handler owns the press until the pointer lifts: it hears down, enter and exit as the pointer
// slides off it and back, drag for every move, up (also when the pointer is canceled), and click
// when the pointer lifts over the same handler it went down on while still interactable. A handler
// that is not interactable when the pointer goes down hears nothing of that press (the pointer is
// still the UI's). The calls come in the frame's input step (before the components' updates), in
// the order the host sent the events.
//
// Button: interactable, a colour tint on its target graphic (normal, pressed while the pointer that
// pressed it is over it, highlighted while that pointer has slid off it, disabled), and the events
// onPointerDown, onPointerUp (press-and-hold buttons) and onClick. The tint fades over fadeDuration
// seconds of real time, so a paused game still shows its buttons answering.
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/render/geometry.h"

namespace engine::ui {

class Graphic;
class RectTransform;

struct PointerEventData {
    int pointerId = 0;
    glm::vec2 position{0};       // screen pixels
    glm::vec2 pressPosition{0};  // where it went down
    glm::vec2 delta{0};          // moved since the last event of this pointer
    bool over = true;            // over the handler that owns the press
    bool canceled = false;       // up: the pointer was canceled, not lifted
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    // Whether it takes presses now (checked when a pointer goes down and when it lifts).
    virtual bool PointerInteractable() { return true; }
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnPointerEnter(const PointerEventData&) {}
    virtual void OnPointerExit(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
};

struct ColorBlock {
    render::Color normalColor{1, 1, 1, 1};
    render::Color highlightedColor = render::Rgba8(245, 245, 245);
    render::Color pressedColor = render::Rgba8(200, 200, 200);
    render::Color disabledColor = render::Rgba8(200, 200, 200, 128);
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

enum class Transition : uint8_t { None, ColorTint };

class Button final : public Component, public PointerHandler {
public:
    enum class State : uint8_t { Normal, Highlighted, Pressed, Disabled };

    Event<> onClick;
    Event<> onPointerDown;
    Event<> onPointerUp;

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    // The graphic it tints; empty means the Graphic on its own object.
    Ref<Graphic> targetGraphic;

    bool interactable() const { return _interactable; }
    // Turning it off mid-press ends the press without a click.
    void SetInteractable(bool interactable);
    // Interactable, and so are the CanvasGroups above it.
    bool IsInteractable();
    State state();
    // A pointer that pressed it is down over it.
    bool isPressed() const { return _over > 0; }
    // Clicks it from code (a bot, a keyboard shortcut): onClick, when interactable.
    void Click();

    RectTransform& rectTransform();
    Graphic* graphic();

    bool PointerInteractable() override { return IsInteractable(); }
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;

protected:
    void OnCreate() override;
    void OnDisable() override;

private:
    friend class UISystem;
    // The tint towards the state's colour, at real time `now`; `groupInteractable` from the draw.
    void UpdateTint(bool groupInteractable, double now);
    State StateFor(bool groupInteractable) const;

    bool _interactable = true;
    int _pressed = 0;  // pointers that pressed it and are still down
    int _over = 0;     // of those, the ones over it
    bool _tintStarted = false;
    render::Color _tintFrom{1}, _tintTo{1}, _tintNow{1};
    double _fadeStart = 0;
    Ref<RectTransform> _rect;
};

}  // namespace engine::ui
