/*
 * Builds the on-screen joystick in one pass: a screen canvas, a stretched pad on it, and a base
 * picture that holds the knob, then gives both pictures to the UiJoystick component on the pad and
 * returns it.
 */
#include "game/content/data/ui_layouts.h"
#include "game/framework/ui_kit.h"
#include "game/player/ui_joystick.h"

namespace Tarvek {

UiJoystick* BuildJoystick(engine::World& world) {
    const content::UiLayouts& layouts = content::UiLayoutsFor(world, "Joystick");
    ui_kit::UiKit b = ui_kit::UiKit::Of(world);
    engine::GameObject* canvas = b.ScreenCanvas("JoystickCanvas", 0);
    // The whole screen under the menus: a drag anywhere steers.
    engine::GameObject* pad = b.Node("Joystick", &canvas->transform());
    engine::ui::RectTransformOf(*pad).Stretch();
    engine::ui::Image* base = b.Picture(pad, "Bg", layouts.joystick.base);
    // Parented to the base picture, not the pad, so the knob moves along whenever the base is
    // moved.
    engine::ui::Image* knob = b.Picture(&base->gameObject(), "Point", layouts.joystick.knob);
    auto* joystick = pad->AddComponent<UiJoystick>();
    joystick->iBg = base;
    joystick->iPoint = knob;
    return joystick;
}

}  // namespace Tarvek
