#pragma once
// The spell building: the panel where stars are poured, one per repeat of the held button, into the
// ridden species' spell until its next tier opens; and the building itself, whose leaving walks the
// player back out of the entrance.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/particles.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/buildings/building.h"
#include "game/framework/carried_spell.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class AnimalToFill;
class MyNewCustomButton;
class RiddenAnimal;

class UIUpgradeSpell final : public TKBehaviour {
public:
    static constexpr float kRefreshDelay = 0.01f;
    static constexpr int kPriceStep = 20;  // each tier costs this many stars more than the one before
    static constexpr float kBounceScale = 0.75f;
    static constexpr float kSettleScale = 0.5f;
    static constexpr float kBounceTime = 0.4f;

    // Stars are taken even when the counter is at 0.
    bool cheat = false;
    engine::Ref<engine::ui::Image> imageRarity;
    engine::Ref<engine::ui::Image> imageSpell;
    engine::Ref<engine::ui::Text> textFill;  // the progress label's words; its object is the label's child
    engine::Ref<engine::ui::Text> textUpgrade;
    engine::Ref<engine::GameObject> transformSpell;
    engine::Ref<engine::render::ParticleSystem> upParticle;
    engine::Ref<engine::render::ParticleSystem> unlockParticle;
    engine::Ref<MyNewCustomButton> buttonUpgrade;
    float maxCost = 0;
    float currentValue = 0;
    // The words of the two states, from the layout.
    std::string upgradeWord = "UPGRADE";
    std::string maxWord = "MAX";
    // What shows the way to the next tier, hidden with the progress at the last tier.
    std::vector<engine::Ref<engine::GameObject>> nextTierObjects;
    engine::Ref<engine::ui::Text> textNameSpell;  // optional: the spell's name over the display

    // One repeat of the held button: a star moves from the counter into the spell.
    void Upgrade();
    bool CheckIfUpgradable() const;
    // The tier upgrade.
    void Unlock();
    bool wasEnable() const { return _wasEnable; }
    CarriedSpell* currentSpell() const { return _currentSpell.get(); }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPause(bool paused) override;
    void OnQuit() override;

private:
    void Refresh();
    void SetshowNextUpgrade(bool show);
    void ShowSpell();
    void ShowFill();
    void Save();
    RiddenAnimal* Ridden() const;

    bool _wasEnable = true;
    bool _loaded = false;  // the refresh has read the saved progress
    engine::Ref<CarriedSpell> _currentSpell;
    engine::Ref<AnimalToFill> _animalsRelated;
};

class SpellPlace final : public BuildingToUnlock {
public:
    static constexpr float kLeaveBlock = 1.2f;  // the entrance ignores the player standing in it
    static constexpr float kWalkOut = 1;

    // Out to the path: play goes on in the wide view, the player walks back to the entrance.
    void ReturnToGame() override;
};

}  // namespace Tarvek
