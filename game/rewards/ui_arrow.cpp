/*
 * Turns a pivot towards a world target and slides a marker along it to the canvas edge. Activate
 * and Desactivate, driven by the game's onPointArrow, switch the marker and the per-frame work
 * together. While awake, OnUpdate picks a point to aim at, projects it to the screen, and turns
 * the result into an angle and then a distance from the centre.
 */
#include "game/rewards/ui_arrow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "game/flow/game.h"
#include "game/framework/dump.h"
#include "game/player/cam.h"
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
    // Nothing is tracked yet, so the frame hooks sleep until Activate wakes them.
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
    if (cursorImage) cursorImage->SetActive(false);
    SetFrameHooksAwake(false);
}

float UIArrow::AngleTowards(glm::vec2 screen, int width, int height) {
    const float angle = std::atan2(screen.y - static_cast<float>(height / 2), screen.x - static_cast<float>(width / 2));
    // The game's own divisor, not pi: straight up reads 90.003, which the tuning of the layout expects.
    return angle * 180.0f / 3.1415f;
}

glm::vec3 UIArrow::AimPoint(glm::vec3 player, glm::vec3 target, bool closeFields) {
    if (!closeFields) return target;
    const glm::vec3 towards = target - player;
    const float distance = glm::length(towards);
    // A player standing on the target has no direction to normalise; the zero vector makes the aim
    // the player's own position. Otherwise, a target 30 along x and 40 along z gives an aim 6 and
    // 8 away.
    const glm::vec3 unit = distance > 1e-5f ? towards / distance : glm::vec3(0);
    return player + kAimDistance * unit;
}

// Follows a ray from the centre to whichever inset side it meets first. With the default insets on
// a 1000 by 2000 canvas, 0 degrees gives 500 - 110 = 390 and 90 degrees gives 1000 - 300 = 700.
// The small floors keep an axis-aligned ray from dividing by zero, and a canvas smaller than its
// insets gives 0.
float UIArrow::Reach(glm::vec2 size, float degrees) const {
    const float c = std::cos(glm::radians(degrees)), s = std::sin(glm::radians(degrees));
    const float halfW = size.x / 2 - edgeInset;
    const float halfH = size.y / 2 - (s > 0 ? topInset : edgeInset);
    float reach = halfW / std::max(std::abs(c), 1e-4f);
    reach = std::min(reach, halfH / std::max(std::abs(s), 1e-4f));
    return std::max(reach, 0.0f);
}

void UIArrow::OnUpdate() {
    const Player* p = player();
    const Cam* rig = cam();
    const engine::render::Camera* lens = rig ? rig->tkCamera.get() : nullptr;
    if (!_myTarget || !p || !lens || !cursorImage) return;
    const Game* g = game();
    const glm::vec3 aim =
        AimPoint(p->transform().position(), _myTarget->transform().position(), g ? g->ABCloseFields() : true);
    const glm::vec3 screen = lens->WorldToScreenPoint(aim);
    const float degrees = AngleTowards(glm::vec2(screen), lens->pixelWidth(), lens->pixelHeight());
    const glm::vec3 euler = transform().localEulerAngles();
    transform().SetLocalEulerAngles({euler.x, euler.y, degrees});
    if (engine::Transform* canvas = transform().parent()) {
        const engine::render::Rect area = engine::ui::RectTransformOf(canvas->gameObject()).rect();
        // Only x changes, because the pivot's rotation already points that axis at the target.
        engine::ui::RectTransformOf(*cursorImage).SetAnchoredPosition({Reach({area.width, area.height}, degrees), 0});
    }
}

}  // namespace Tarvek
