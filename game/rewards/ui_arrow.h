#pragma once
// The pointer to a building that has just opened: an arrow floating beside the player, turned
// towards the building's entrance, from the end of the unlock until the player next walks into an
// entrance. It hears the game controller's onPointArrow (a target shows it, none hides it).
#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class UIArrow final : public TKBehaviour {
public:
    static constexpr float kLead = 3.2f;        // how far from the player, towards the target
    static constexpr float kHover = 2.6f;       // above the ground: over the herd's heads
    static constexpr float kPulse = 0.12f;      // the arrow's breathing, a fraction of its size
    static constexpr float kPulseSpeed = 5.0f;  // radians per second

    // The arrow itself; hidden while nothing is pointed at.
    engine::Ref<engine::GameObject> cursorImage;
    bool isActivated = false;

    void Activate(engine::Transform* target);
    void Desactivate();
    // The direction the arrow points, on the ground; zero while inactive.
    glm::vec3 direction() const { return _direction; }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    engine::Ref<engine::GameObject> _myTarget;
    glm::vec3 _direction{0};
    float _clock = 0;
};

// The arrow, as a flat bright mesh, following the level's player.
UIArrow* BuildPointerArrow(engine::World& world);

}  // namespace Tarvek
