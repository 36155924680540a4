#pragma once
// The spell button: the ridden animal's spell with its icon and rarity frame. A tap gives the ad
// service its chance of an interstitial, then casts; the cooldown shows as a fill shrinking over
// the icon, dimmed until the button may be pressed again. Hidden while the player is inside a
// building, and when the animal carries no spell.
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/framework/carried_spell.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class UISpell final : public TKBehaviour {
public:
    static constexpr float kCoolingAlpha = 0.5f;

    // ---- fields, in their given order
    engine::Ref<engine::ui::Image> imageColoredSkill;
    engine::Ref<engine::ui::Image> imageSkillCooldown;
    engine::Ref<engine::ui::Image> imageRarity;

    // The spell the button casts, none to hide the button. A spell still running ends now.
    void SetSpell(CarriedSpell* spell);
    // The button's click: the interstitial's chance, then the cast and the cooldown.
    void UseSpell();
    // Shown unless the player is upgrading.
    void ChangeVisibility();

    CarriedSpell* currentSpell() const { return _currentSpell.get(); }
    float timerCooldown() const { return _timerCooldown; }
    bool isVisible() const { return _isVisible; }
    engine::ui::Button* button() const { return _myButton.get(); }

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    void Cast();
    engine::Routine TimerSkill();
    engine::GameObject* FirstChild() const;

    float _timerCooldown = 0;
    engine::Ref<CarriedSpell> _currentSpell;
    engine::Ref<engine::ui::Button> _myButton;
    bool _isVisible = true;
    bool _reportedNoAds = false;
};

// The spell button in the playing screen's corner, under `menu`, as the HUD's layout draws it:
// UISpell > Body (its first child) > [Shadow] [Rim] "ButtonSpell" > Icon, Cooldown, "imageRarity".
UISpell* BuildSpellButton(engine::World& world, engine::GameObject* menu);

}  // namespace Tarvek
