#pragma once
// A star pickup: it hops and spins over the player's head, shrinks away, and then the star counter
// counts it. The player spawns one from its star template for every star collected.
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class StarCollectible final : public TKBehaviour {
public:
    static constexpr float kHeight = 7;  // above the player, world up
    static constexpr float kJumpPower = 4;
    static constexpr float kJumpTime = 0.7f;     // the spin takes as long
    static constexpr float kShrinkTime = 0.4f;   // then it lands in the counter
    static constexpr float kSpinForward = -720;  // degrees about the forward axis
    static constexpr float kSpinRight = -50;     // and about the right axis

    bool landed() const { return _landed; }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnUpdate() override;

private:
    void FollowPlayer();
    void Land();
    bool _landed = false;
};

}  // namespace Tarvek
