#include "game/rewards/star_collectible.h"

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "game/framework/queries.h"
#include "game/player/player.h"

namespace Tarvek {

// Placed at once, so the frame it is spawned in does not draw it at the template's own place.
void StarCollectible::OnCreate() {
    TKBehaviour::OnCreate();
    FollowPlayer();
}

void StarCollectible::OnFirstFrame() {
    engine::Transform& star = transform();
    // The visual is the first child; the object itself only follows the player, so the hop and the
    // spin play on the visual and the head-height placement never fights them.
    engine::Transform* visual = star.childCount() > 0 ? star.GetChild(0) : nullptr;
    engine::Transform& hopper = visual ? *visual : star;
    if (visual) {
        const glm::vec3 spin = glm::vec3(0, 0, 1) * kSpinForward + glm::vec3(1, 0, 0) * kSpinRight;
        engine::tween::LocalRotate(*visual, visual->localEulerAngles() + spin, kJumpTime,
                                   engine::tween::RotateMode::FastBeyond360);
    }
    engine::tween::LocalJump(hopper, hopper.localPosition(), kJumpPower, 1, kJumpTime)
        .OnComplete(this, [this, &hopper] {
            engine::tween::Scale(hopper, 0.0f, kShrinkTime)
                .SetEase(engine::tween::Ease::Linear)
                .OnComplete(this, [this] { Land(); });
        });
}

void StarCollectible::OnUpdate() { FollowPlayer(); }

void StarCollectible::FollowPlayer() {
    if (const Player* p = player()) transform().SetPosition(p->transform().position() + glm::vec3(0, kHeight, 0));
}

void StarCollectible::Land() {
    if (_landed) return;
    _landed = true;
    if (StarCounter* counter = registry().Get<StarCounter>())
        counter->AddStar();
    else
        engine::log::Error("StarCollectible: no star counter on the HUD, so this star is lost");
    world().Destroy(&gameObject());
}

}  // namespace Tarvek
