// The character panel and the press-and-hold button.
#include "game/station/ui_upgrade_character.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "game/player/baby_animal.h"
#include "game/player/herd.h"
#include "game/player/player.h"
#include "game/progression/stats/stats_manager.h"

namespace Tarvek {

// ---------------------------------------------------------------- the character panel

void UIUpgradeCharacter::OnCreate() {
    TKBehaviour::OnCreate();
    std::vector<engine::ui::Button*> found;
    gameObject().GetComponentsInChildren(found, true);
    // Position i in this list stands for the stat with value i, for the cost texts, the press
    // animation and the enabling alike. Too few buttons are only logged, so later code checks the
    // size before indexing.
    buttonUpgrade.assign(found.begin(), found.end());
    if (buttonUpgrade.size() < static_cast<size_t>(kStatsTypeCount))
        engine::log::Error("UIUpgradeCharacter: {} buttons for {} stats", buttonUpgrade.size(), kStatsTypeCount);
    // A purchase beside it at the carousel shrinks the herd these buttons are priced against.
    if (Player* p = player()) p->onPlayerBuy.Subscribe(this, [this] { UpdateUI(); });
    for (size_t i = 0; i < textsCostUpgrade.size() && i < buttonUpgrade.size(); ++i)
        if (buttonUpgrade[i])
            textsCostUpgrade[i] = buttonUpgrade[i]->gameObject().GetComponentInChildren<engine::ui::Text>(true);
}

void UIUpgradeCharacter::OnEnable() {
    InvokeCallback(kRefreshDelay, [this] { UpdateUI(); });
}

// Takes the price in babies, raises the stat, then redraws. Nothing here compares the herd with
// the price: UpdateUI keeps that rule by disabling a button the herd can't pay for. Under `cheat`
// the button stays enabled, and the stat rises even if the babies run out first.
void UIUpgradeCharacter::Upgrade(StatsType type) {
    StatsManager* stats = StatsManager::Instance(world());
    Player* p = player();
    Herd* herd = Herd::Instance(world());
    if (!stats || !p) {
        engine::log::Error("UIUpgradeCharacter: the scene has no {}", stats ? "player" : "StatsManager");
        return;
    }
    const auto i = static_cast<size_t>(type);
    // One baby goes per pass, from the back: a price of 5 takes a herd of 8 down to 3, while under
    // `cheat` a herd of 2 stops at 0. A null entry skips Death but still goes through the removal.
    for (int n = 0; n < stats->statsCharPrice[i] && !p->babies.empty(); ++n) {
        if (BabyAnimal* baby = p->babies.back().get()) baby->Death();
        if (herd)
            herd->RemoveLastChild();
        else
            p->babies.pop_back();
    }
    stats->UpgradeStat(type);
    UpdateUI();
    if (RiddenAnimal* animal = p->currentAnimal.get(); animal && animal->animator) animal->animator->SetTrigger("Jump");
    if (upParticle) upParticle->Play();
    if (i < buttonUpgrade.size() && buttonUpgrade[i]) {
        engine::Transform& b = buttonUpgrade[i]->transform();
        // Both targets are absolute (0.9, then 1), so a press that cuts an earlier bounce short
        // still ends at full size.
        engine::tween::Kill(b);
        engine::tween::Scale(b, kPressScale, kPressTime).Then(engine::tween::Scale(b, 1.0f, kPressTime));
    }
}

void UIUpgradeCharacter::UpdateUI() {
    const StatsManager* stats = StatsManager::Instance(world());
    const Player* p = player();
    if (!stats) return;
    // No player counts as an empty herd, which leaves a button enabled only for a price of 0 or
    // under `cheat`.
    const int herd = p ? static_cast<int>(p->babies.size()) : 0;
    for (size_t i = 0; i < static_cast<size_t>(kStatsTypeCount); ++i) {
        const int price = stats->statsCharPrice[i];
        if (textsCostUpgrade[i]) textsCostUpgrade[i]->SetText(fmt::to_string(price));
        if (i < buttonUpgrade.size() && buttonUpgrade[i]) buttonUpgrade[i]->SetInteractable(herd >= price || cheat);
    }
}

// ---------------------------------------------------------------- the press-and-hold button

void MyNewCustomButton::OnCreate() {
    TKBehaviour::OnCreate();
    _imageButton = gameObject().GetComponent<engine::ui::Image>();
    // Kept once, before any press, so that PointerDown and PointerUp aim at fixed sizes and a
    // quick run of presses can't shrink the button for good.
    baseScale = transform().localScale();
    if (auto* button = gameObject().GetComponent<engine::ui::Button>()) {
        button->onPointerDown.Subscribe(this, [this] { PointerDown(); });
        button->onPointerUp.Subscribe(this, [this] { PointerUp(); });
    }
    // Only a held button counts its repeats: the panel's buttons cost nothing a frame otherwise.
    SetFrameHooksAwake(false);
}

void MyNewCustomButton::PointerDown() {
    if (!_isActivate) return;
    // The first repeat comes on the next frame.
    timer = 0;
    buttonPressed = true;
    engine::tween::Kill(transform());
    engine::tween::Scale(transform(), baseScale - glm::vec3(kPressShrink), kPressTime);
    currentTimerBetweenTwoAmelio = timerBetweenTwoAmelio;
    ctrMaxTime = 0;
    SetFrameHooksAwake(true);
}

void MyNewCustomButton::PointerUp() {
    if (!_isActivate) return;
    buttonPressed = false;
    SetFrameHooksAwake(false);
    engine::tween::Kill(transform());
    engine::tween::Scale(transform(), baseScale, kPressTime);
}

void MyNewCustomButton::OnUpdate() {
    // A listener may call Desactivate from inside the Invoke below, as the spell panel does at its
    // last tier; the rest of that pass still runs, and this check stops the next one.
    if (!buttonPressed || !_isActivate) return;
    // The frame that brings the timer to 0 or under returns as well, and the repeat fires on the
    // following frame. Overshoot isn't carried over, so the real interval is slightly longer than
    // the set one.
    if (timer > 0) {
        timer -= time().deltaTime();
        return;
    }
    onClickButton.Invoke();
    ++ctrStayTime;
    timer = currentTimerBetweenTwoAmelio;
    // The wait after the repeat that speeds up still uses the old interval.
    if (ctrStayTime >= functionApplicationNumberBeforeSpeedUp && ctrMaxTime <= maxTimeSpeedUp) {
        ++ctrMaxTime;
        ctrStayTime = 0;
        // The cut is a share of the starting interval, not of the current one, so the steps are
        // equal. With the defaults each cut is 1 * 10 / 100 = 0.1 s; the counter is tested before
        // it is raised, so cuts happen at 0 to 4 and the wait goes from 1 s to 0.5 s.
        currentTimerBetweenTwoAmelio -= timerBetweenTwoAmelio * percentSpeedUp / 100;
    }
}

void MyNewCustomButton::Desactivate() {
    _isActivate = false;
    if (_imageButton) {
        engine::render::Color c = _imageButton->color();
        c.a = 0.5f;
        _imageButton->SetColor(c);
    }
}

void MyNewCustomButton::Activate() {
    _isActivate = true;
    if (_imageButton) {
        engine::render::Color c = _imageButton->color();
        c.a = 1;
        _imageButton->SetColor(c);
    }
}

}  // namespace Tarvek
