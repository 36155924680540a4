/*
 * Turns the herd's size into a follow offset: the size gives the tallest tower, the tower a needed
 * viewing slope, the slope an offset. It is applied once at creation, then on each
 * onShowBabiesNumber event.
 */
#include "game/player/herd_view_lift.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "game/player/herd.h"
#include "game/player/player.h"

namespace Tarvek {

namespace {
constexpr float kBabyHeight = 1.3f;
}

float HerdViewLift::TowerTop(int babies) {
    if (babies <= 0) return 0;
    // Rounds up, so 11 babies make 2 levels and a top of 1.5 + 1.3 = 2.8.
    const int levels = (babies + Herd::kStackColumns - 1) / Herd::kStackColumns;
    return static_cast<float>(levels - 1) * Herd::kStackStep + kBabyHeight;
}

glm::vec3 HerdViewLift::OffsetFor(int babies) const {
    // The floor keeps the division below finite when baseOffset.z is zero or positive.
    const float baseBack = std::max(-baseOffset.z, 0.1f);
    const float baseSlope = (baseOffset.y - kRiderHead) / baseBack;
    // A little over the slope that just clears the towers' tops.
    const float needed = 1.15f * (TowerTop(babies) - kRiderHead) / kTowerDistance;
    // With the default offset baseSlope is 15 / 11 = 1.36: 30 babies need 1.06 and keep it, 31
    // need 1.75 and lift.
    if (needed <= baseSlope) return baseOffset;
    const float baseDistance = glm::length(glm::vec2(baseOffset.y - kRiderHead, baseBack));
    const float distance = std::min(baseDistance + 0.5f * TowerTop(babies), kMaxDistance);
    const float angle = std::atan(needed);
    return {baseOffset.x, kRiderHead + distance * std::sin(angle), -distance * std::cos(angle)};
}

void HerdViewLift::OnCreate() {
    TKBehaviour::OnCreate();
    Player* owner = herdOwner.get();
    if (!owner || !view) {
        engine::log::Error("HerdViewLift on '{}': it needs the player and the follow view", gameObject().name());
        return;
    }
    const auto lift = [this](int babies) {
        if (engine::render::VirtualCamera* v = view.get()) v->followOffset = OffsetFor(babies);
    };
    owner->onShowBabiesNumber.Subscribe(this, lift);
    lift(static_cast<int>(owner->babies.size()));  // a herd restored before this started
}

}  // namespace Tarvek
