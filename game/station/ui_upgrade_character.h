#pragma once
// The character panel beside the carousel: one button per character stat showing what its next
// upgrade costs in babies, enabled while the herd can pay; and the press-and-hold button, which fires
// again and again while held, faster every few repeats up to a limit.
#include <glm/glm.hpp>

#include <array>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/render/particles.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class UIUpgradeCharacter final : public TKBehaviour {
public:
    static constexpr float kRefreshDelay = 0.001f;
    static constexpr float kPressScale = 0.9f;
    static constexpr float kPressTime = 0.15f;

    // Buttons stay enabled whatever the herd.
    bool cheat = false;
    std::array<engine::Ref<engine::ui::Text>, kStatsTypeCount> textsCostUpgrade;
    // In hierarchy order; button i upgrades the stat with StatsType value i.
    std::vector<engine::Ref<engine::ui::Button>> buttonUpgrade;
    engine::Ref<engine::render::ParticleSystem> upParticle;

    // Bound to the buttons' press.
    void Upgrade(int type) { Upgrade(static_cast<StatsType>(type)); }
    void Upgrade(StatsType type);

protected:
    void OnCreate() override;
    void OnEnable() override;

private:
    void UpdateUI();
};

class MyNewCustomButton final : public TKBehaviour {
public:
    static constexpr float kPressShrink = 0.1f;
    static constexpr float kPressTime = 0.1f;

    engine::Event<> onClickButton;
    bool buttonPressed = false;
    float timerBetweenTwoAmelio = 1;
    int functionApplicationNumberBeforeSpeedUp = 10;
    float percentSpeedUp = 10;
    int maxTimeSpeedUp = 4;
    float timer = 1;
    glm::vec3 baseScale{1.0f};
    float currentTimerBetweenTwoAmelio = 1;
    int ctrMaxTime = 0;
    int ctrStayTime = 0;

    void PointerDown();
    void PointerUp();
    void Desactivate();
    void Activate();
    bool isActivate() const { return _isActivate; }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    engine::Ref<engine::ui::Image> _imageButton;
    bool _isActivate = true;
};

}  // namespace Tarvek
