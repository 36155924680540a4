/*
 * Keeps one spell button in step with the ridden animal and runs its cooldown. Spells arrive
 * through SetSpell, from the player's change event or from the read on the first frame. A click
 * goes from UseSpell through the ad service's callback to Cast, which starts the TimerSkill
 * routine. SetSpell and that routine share _timerCooldown.
 */
#include "game/hud/ui_spell.h"

#include "engine/core/log.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game.h"
#include "game/framework/ridden_animal.h"
#include "game/player/player.h"
#include "game/services/ads_manager.h"
#include "game/services/tk_manager.h"

namespace Tarvek {

void UISpell::OnCreate() {
    TKBehaviour::OnCreate();
    if (engine::GameObject* body = FirstChild()) body->SetActive(true);
    _myButton = gameObject().GetComponentInChildren<engine::ui::Button>(true);
    if (_myButton) _myButton->onClick.Subscribe(this, [this] { UseSpell(); });
    if (Game* controller = game()) controller->onStateGameplayChange.Subscribe(this, [this] { ChangeVisibility(); });
    if (Player* rider = player())
        rider->onChangeSpell.Subscribe(this, [this](RiddenAnimal& animal) { SetSpell(animal.mySpell.get()); });
}

void UISpell::OnFirstFrame() {
    // The animal may have announced its spell before the button listened.
    Player* rider = player();
    // With no animal yet, nothing is set and the button waits for the event; an animal without a
    // spell passes null, which hides it.
    if (RiddenAnimal* animal = rider ? rider->currentAnimal.get() : nullptr) SetSpell(animal->mySpell.get());
}

engine::GameObject* UISpell::FirstChild() const {
    const engine::Transform& t = transform();
    return t.childCount() > 0 ? &t.GetChild(0)->gameObject() : nullptr;
}

void UISpell::ChangeVisibility() {
    Game* controller = game();
    // Without a game controller there is no state to hide for, so the button counts as visible.
    _isVisible = !controller || controller->currentState() != StateGameplay::UPGRADING;
    if (engine::GameObject* body = FirstChild()) body->SetActive(_isVisible);
}

void UISpell::SetSpell(CarriedSpell* spell) {
    // Runs before the reference is replaced, while the old spell can still be reached; being
    // handed the same spell again ends it too.
    if (CarriedSpell* running = _currentSpell.get(); running && running->isActivated) running->SpellEndNow();
    if (!spell) {
        _currentSpell = nullptr;
        gameObject().SetActive(false);
        return;
    }
    gameObject().SetActive(true);
    _currentSpell = spell;
    _timerCooldown = spell->cooldown;
    if (imageColoredSkill) {
        imageColoredSkill->SetSprite(engine::ui::UISystem::Of(world()).sprite(spell->spriteSpell));
        imageColoredSkill->SetAlpha(1);
    }
    if (imageSkillCooldown) imageSkillCooldown->SetFillAmount(0);
    if (imageRarity) {
        // Cleared first, so a rarity without a colour doesn't keep the previous spell's.
        imageRarity->SetColor(engine::render::colors::clear);
        if (const auto color = RarityColor(spell->rarity)) imageRarity->SetColor(*color);
    }
    if (_myButton) _myButton->SetInteractable(true);
}

void UISpell::UseSpell() {
    Velkit::TKManager* hub = tkManager();
    if (!hub || !hub->adsManager) {
        if (!_reportedNoAds) {
            engine::log::Error("UISpell: no ad service in the hub, so the spell is cast without an interstitial");
            _reportedNoAds = true;
        }
        Cast();
        return;
    }
    // Bound to the button: an ad that closes after the button is gone casts nothing.
    hub->adsManager->ShowInterstitial(engine::Callback<>(this, [this] { Cast(); }), -1, false);
}

void UISpell::Cast() {
    // Read when the ad's callback arrives, not at the tap: a spell swapped in between is the one
    // cast, and a removed one casts nothing.
    CarriedSpell* spell = _currentSpell.get();
    if (!spell) return;
    spell->Use();
    StartRoutine(TimerSkill());
}

engine::Routine UISpell::TimerSkill() {
    float remaining = _timerCooldown;
    if (_myButton) _myButton->SetInteractable(false);
    if (imageColoredSkill) imageColoredSkill->SetAlpha(kCoolingAlpha);
    // A 2 s cooldown at 0.5 s a frame draws 1, 0.75, 0.5 and 0.25, then leaves the loop; a
    // cooldown of zero skips it and frees the button at once.
    while (remaining > 0) {
        // Divided by the current spell's cooldown: a spell changed meanwhile rescales the fill.
        if (imageSkillCooldown) imageSkillCooldown->SetFillAmount(_timerCooldown > 0 ? remaining / _timerCooldown : 0);
        remaining -= time().deltaTime();
        co_await engine::NextFrame{};
    }
    if (imageColoredSkill) imageColoredSkill->SetAlpha(1);
    if (imageSkillCooldown) imageSkillCooldown->SetFillAmount(0);
    if (_myButton) _myButton->SetInteractable(true);
}

}  // namespace Tarvek
