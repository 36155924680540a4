#pragma once
// Raises the follow view as the herd's towers grow, so the rider and the grass ahead stay in sight
// over the towers trotting behind it. It moves the view only when the herd's size changes; the
// view's own damping eases the climb.
#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/render/virtual_camera.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class Player;

class HerdViewLift final : public TKBehaviour {
public:
    engine::Ref<engine::render::VirtualCamera> view;
    engine::Ref<Player> herdOwner;
    // The view's offset for a herd without towers; its height is what the lift raises.
    glm::vec3 baseOffset{0, 17, -11};

    // The ground babies walk about this far behind the rider; the line of sight to the rider's
    // head must pass over their towers there.
    static constexpr float kTowerDistance = 2.5f;
    static constexpr float kRiderHead = 2.0f;
    static constexpr float kMaxDistance = 45.0f;
    // The top of the tallest tower of a herd of `babies`, over the ground.
    static float TowerTop(int babies);
    // The view's offset for a herd of `babies`: the base one until the towers would hide the
    // rider, then steeper and farther, up to almost straight down.
    glm::vec3 OffsetFor(int babies) const;

protected:
    void OnCreate() override;
};

}  // namespace Tarvek
