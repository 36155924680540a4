#pragma once
// The pointer to a building that has just opened: a marker near the screen's edge, swung about the
// screen's centre towards the building's entrance, from the end of the unlock until the player next
// walks into an entrance. It hears the game controller's onPointArrow (a target shows it, none
// hides it).
#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class UIArrow final : public TKBehaviour {
public:
    // While the close-fields switch is on, the point aimed at is this far from the player towards
    // the target, so a far building still pulls the pointer the way to walk.
    static constexpr float kAimDistance = 10;
    static constexpr int kCanvasSortingOrder = 8;

    // The marker; shown only while a target is tracked. It rides out from the centre along the
    // turned pivot to the screen's edge, `edgeInset` canvas units inside it (and `topInset` inside
    // the top, where the counters sit).
    engine::Ref<engine::GameObject> cursorImage;
    bool isActivated = false;
    float edgeInset = 110;
    float topInset = 300;

    void Activate(engine::Transform* target);
    void Desactivate();

    // The z angle, in degrees, for a point at `screen` on a screen of `width` by `height` pixels:
    // 0 to the right of the centre, counter-clockwise; the halves are whole pixels.
    static float AngleTowards(glm::vec2 screen, int width, int height);
    // The world point the pointer aims at for a player at `player` and a target at `target`.
    static glm::vec3 AimPoint(glm::vec3 player, glm::vec3 target, bool closeFields);
    // How far from the centre of a `size` canvas the marker sits at `degrees`.
    float Reach(glm::vec2 size, float degrees) const;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    engine::Ref<engine::GameObject> _myTarget;
};

// The pointer on a screen canvas of its own, over the playing screen, as the widgets' layout draws it.
UIArrow* BuildPointerArrow(engine::World& world);

}  // namespace Tarvek
