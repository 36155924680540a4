#include "game/rewards/ui_arrow.h"

#include <cmath>

#include "engine/core/log.h"
#include "game/flow/game.h"
#include "game/framework/dump.h"
#include "game/player/player.h"

namespace Tarvek {

void UIArrow::OnCreate() {
    TKBehaviour::OnCreate();
    if (cursorImage) cursorImage->SetActive(false);
    if (Game* g = game()) {
        g->onPointArrow.Subscribe(this, [this](engine::Transform* target) {
            if (target)
                Activate(target);
            else
                Desactivate();
        });
    }
    Dump::Of(world()).Add(this, [this](nlohmann::json& out) { out["arrow"] = isActivated; });
    SetFrameHooksAwake(false);
}

void UIArrow::Activate(engine::Transform* target) {
    if (!target) {
        engine::log::Debug("Target null");
        return;
    }
    isActivated = true;
    _myTarget = &target->gameObject();
    if (cursorImage) cursorImage->SetActive(true);
    SetFrameHooksAwake(true);
}

void UIArrow::Desactivate() {
    if (!isActivated) return;
    isActivated = false;
    _direction = glm::vec3(0);
    if (cursorImage) cursorImage->SetActive(false);
    SetFrameHooksAwake(false);
}

void UIArrow::OnUpdate() {
    const Player* p = player();
    if (!_myTarget || !p || !cursorImage) {
        Desactivate();
        return;
    }
    const glm::vec3 from = p->transform().position();
    glm::vec3 to = _myTarget->transform().position() - from;
    to.y = 0;
    const float distance = glm::length(to);
    // Standing on the target there is nowhere to point: the arrow keeps its last heading.
    if (distance > 1e-5f) _direction = to / distance;
    _clock += time().deltaTime();
    engine::Transform& arrow = cursorImage->transform();
    arrow.SetPosition(from + _direction * kLead + glm::vec3(0, kHover, 0));
    arrow.SetEulerAngles({0, glm::degrees(std::atan2(_direction.x, _direction.z)), 0});
    arrow.SetLocalScale(glm::vec3(1 + kPulse * std::sin(_clock * kPulseSpeed)));
}

}  // namespace Tarvek
