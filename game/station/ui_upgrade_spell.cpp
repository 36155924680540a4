// The spell building's panel and the building.
#include "game/station/ui_upgrade_spell.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "game/animals/animal.h"
#include "game/flow/game.h"
#include "game/framework/queries.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/progression/save/data_manager.h"
#include "game/progression/stats/stats_manager.h"
#include "game/station/ui_upgrade_character.h"
#include "game/station/upgrade_station.h"

namespace Tarvek {

// ---------------------------------------------------------------- the panel

void UIUpgradeSpell::OnCreate() {
    TKBehaviour::OnCreate();
    for (engine::Transform* up = transform().parent(); up && !_animalsRelated; up = up->parent())
        _animalsRelated = up->gameObject().GetComponent<AnimalToFill>();
    if (buttonUpgrade)
        buttonUpgrade->onClickButton.Subscribe(this, [this] { Upgrade(); });
    else
        engine::log::Error("UIUpgradeSpell: no press-and-hold button");
}

void UIUpgradeSpell::OnEnable() {
    InvokeCallback(kRefreshDelay, [this] { Refresh(); });
}

void UIUpgradeSpell::OnDisable() {
    // Before its first refresh the panel holds nothing read from the save, so it writes nothing back.
    if (_loaded) Save();
}

void UIUpgradeSpell::OnPause(bool paused) {
    if (paused && _loaded) Save();
}

void UIUpgradeSpell::OnQuit() {
    if (_loaded) Save();
    TKBehaviour::OnQuit();
}

RiddenAnimal* UIUpgradeSpell::Ridden() const {
    const Player* p = player();
    return p ? p->currentAnimal.get() : nullptr;
}

bool UIUpgradeSpell::CheckIfUpgradable() const {
    const StatsManager* stats = StatsManager::Instance(world());
    const RiddenAnimal* animal = Ridden();
    return stats && animal && stats->CheckIfPossibleAmeliorationSpell(animal->myType);
}

void UIUpgradeSpell::Refresh() {
    const StatsManager* stats = StatsManager::Instance(world());
    const DataManager* data = dataManager();
    RiddenAnimal* animal = Ridden();
    // Leaving here keeps `_loaded` false on a first refresh, so a later Save can't replace the
    // stored progress with the initial 0.
    if (!stats || !animal) return;
    // With a step of 20, spell index 0 costs 20 stars and index 2 costs 2 * 20 + 20 = 60.
    maxCost = static_cast<float>(stats->GetCurrentSpellIndex(animal->myType) * kPriceStep + kPriceStep);
    currentValue = data ? static_cast<float>(data->GetCurrentUpgradeValueSpellAnimal(animal->myType)) : 0;
    _loaded = true;
    _currentSpell = animal->mySpell;
    ShowSpell();
    ShowFill();
    SetshowNextUpgrade(CheckIfUpgradable());
}

void UIUpgradeSpell::Upgrade() {
    StarCounter* stars = registry().Get<StarCounter>();
    // Checked on every repeat, because the counter may run empty while the button is still held.
    // `cheat` passes with an empty counter or with none at all.
    if ((!stars || stars->StarCount() <= 0) && !cheat) return;
    if (upParticle) upParticle->Play();
    if (stars) stars->RemoveStar();
    currentValue += 1;
    ShowFill();
    // At 19/20 one more star makes 20, and the tier opens within the same repeat.
    if (currentValue >= maxCost) Unlock();
}

void UIUpgradeSpell::Unlock() {
    StatsManager* stats = StatsManager::Instance(world());
    Player* p = player();
    RiddenAnimal* animal = Ridden();
    if (!stats || !p || !animal) return;
    // The order matters: the stats move to the new tier first, then the player and the animal take
    // up the new spell, and only then is `mySpell` read again for the display. Read any earlier,
    // it would still give the old spell.
    stats->UpgradeSpell(animal->myType);
    p->ChangeSpell();
    // The animal makes the copy of its species' new spell itself, and hands it to the button.
    if (auto* grazing = dynamic_cast<Animal*>(animal)) grazing->SetSpell();
    if (animal->animator) animal->animator->SetTrigger("Jump");
    if (unlockParticle) unlockParticle->Play();
    _currentSpell = animal->mySpell;
    ShowSpell();
    // Asked after the upgrade, so it tells whether a further tier exists beyond the one just
    // opened. At the last tier the progress is neither reset nor redrawn, since its label is
    // hidden.
    const bool show = CheckIfUpgradable();
    SetshowNextUpgrade(show);
    if (show) {
        currentValue = 0;
        // Steps the price without a Refresh: 20 becomes 40, the same figure Refresh computes for
        // an index one higher.
        maxCost += kPriceStep;
        ShowFill();
    }
    // Saved at once, not left to the next pause, disable or quit, so that the stored progress
    // restarts together with the tier and the star count is stored beside it.
    Save();
    if (transformSpell) {
        engine::Transform& t = transformSpell->transform();
        engine::tween::Kill(t);
        engine::tween::Scale(t, kBounceScale, kBounceTime).Then(engine::tween::Scale(t, kSettleScale, kBounceTime));
    }
}

void UIUpgradeSpell::SetshowNextUpgrade(bool show) {
    // `_wasEnable` starts true, so a first call with true changes nothing: the layout has to begin
    // in the upgradable state, with its own words and its objects visible.
    if (show == _wasEnable) return;
    // The label's words sit on a child of the label.
    if (textFill)
        if (engine::Transform* label = textFill->transform().parent()) label->gameObject().SetActive(show);
    for (const auto& object : nextTierObjects)
        if (object) object->SetActive(show);
    if (textUpgrade) textUpgrade->SetText(show ? upgradeWord : maxWord);
    if (buttonUpgrade) {
        if (show)
            buttonUpgrade->Activate();
        else
            buttonUpgrade->Desactivate();
    }
    _wasEnable = show;
}

// The ridden animal's spell; a species whose animal carries none yet shows its tier's rarity on the
// default icon.
void UIUpgradeSpell::ShowSpell() {
    int rarity = 0;
    engine::ui::SpriteShape icon = engine::ui::SpriteShape::Star;
    std::string name;
    if (const CarriedSpell* spell = _currentSpell.get()) {
        rarity = spell->rarity;
        icon = spell->spriteSpell;
        name = spell->nameSpell;
    } else if (const RiddenAnimal* animal = Ridden()) {
        const StatsManager* stats = StatsManager::Instance(world());
        const content::SpellTuning* tier = stats ? stats->GetSpell(animal->myType) : nullptr;
        // With no tier to describe, the name, icon and rarity colour all stay as they were.
        if (!tier) return;
        rarity = tier->rarity;
        name = tier->nameSpell;
    }
    if (textNameSpell && !name.empty()) textNameSpell->SetText(name);
    if (imageSpell) imageSpell->SetSprite(engine::ui::UISystem::Of(world()).sprite(icon));
    if (imageRarity) {
        // A rarity without a colour leaves the image's present colour, just as an empty name above
        // leaves the present text.
        if (const auto colour = RarityColor(rarity)) imageRarity->SetColor(*colour);
    }
}

void UIUpgradeSpell::ShowFill() {
    if (textFill) textFill->SetText(fmt::format("{}/{}", static_cast<int>(currentValue), static_cast<int>(maxCost)));
}

void UIUpgradeSpell::Save() {
    DataManager* data = dataManager();
    if (!data) return;
    // Progress is filed under the species ridden at the moment of saving; with no animal, only the
    // stars are stored.
    if (const RiddenAnimal* animal = Ridden())
        data->SetCurrentUpgradeValueSpellAnimal(animal->myType, static_cast<int>(currentValue));
    if (const StarCounter* stars = registry().Get<StarCounter>()) data->SetStarsNumber(stars->StarCount());
}

// ---------------------------------------------------------------- the building

void SpellPlace::ReturnToGame() {
    Building::ReturnToGame();
    if (Cam* rig = cam()) rig->TransitionTo(CameraPos::LARGE);
    EnterBuilding* enter = myEnter.get();
    // The entrance is blocked for 1.2 s while the walk back to its position takes 1 s, so the
    // player arrives with 0.2 s to spare instead of being taken in again on the way.
    if (enter) enter->Desactivate(kLeaveBlock);
    Player* p = player();
    if (!p) return;
    if (enter) {
        engine::tween::Move(p->transform(), enter->transform().position(), kWalkOut);
        engine::tween::Rotate(p->transform(), {0, 0, 0}, kWalkOut);
    }
    // ShowUIAnimal is called on an Animal only; another kind of ridden animal, or none, is
    // skipped.
    if (auto* animal = dynamic_cast<Animal*>(p->currentAnimal.get())) animal->ShowUIAnimal(true);
}

}  // namespace Tarvek
