#pragma once
// The upgrade station: one slot per species showing its model turning on a pedestal, its level, the
// price of its next step (buy, unlock, level up, evolve) and the button that pays it in babies; the
// building itself, which puts the field view back when the player leaves; and its entrance.
//
// Index: the slot · the slot's button · the building · the entrance.
#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/animator.h"
#include "engine/render/outline.h"
#include "engine/render/particles.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/vector_sprites.h"
#include "game/buildings/building.h"
#include "game/framework/queries.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class UpgradePlace;
class UIUpgradesAnimal;

// ---------------------------------------------------------------- the slot

class AnimalToFill final : public TKBehaviour, public HerdStationSlot {
public:
    static constexpr int kCowMilestone = 20;  // a cow level that is a multiple of this is counted
    static constexpr float kFlashTime = 0.3f;
    static constexpr float kTurnTime = 8;  // one turn of the pedestal
    static constexpr float kLevelBounce = 1.1f;
    static constexpr float kLevelBounceTime = 0.1f;
    // A species not yet had stands faded on its pedestal.
    static constexpr float kLockedAlpha = 0.45f;
    static constexpr float kTransparentMode = 3;
    // Analytics custom events the slot counts.
    static constexpr int kEventUnlockAnimal = 1;
    static constexpr int kEventTwentyLevelsCow = 2;
    static constexpr int kEventBoughtEvolve = 5;

    // ---- fields, in their given order
    AnimalType myAnimal = AnimalType::COW;
    // Price of the next step; the scene's value is what a level-0 species neither bought nor
    // unlock-only costs.
    float valueNeeded = 1;
    bool isUnlocked = false;
    engine::Ref<UpgradePlace> myPlace;
    // The pedestal: its first child holds the body model as its own first child.
    engine::Ref<engine::GameObject> model;
    engine::Ref<engine::ui::Button> switchButton;
    engine::Ref<engine::ui::Text> textLevel;
    engine::Ref<engine::ui::Image> imageToFill;
    std::vector<engine::Ref<engine::render::ParticleSystem>> particlesUp;
    engine::Ref<engine::ui::Text> textAmount;
    engine::Ref<engine::render::Animator> animalAnimator;
    // Progress towards the next evolution; its parent is the bar's frame.
    engine::Ref<engine::ui::Image> evolutionFillImage;
    engine::Ref<engine::ui::Text> textUpgradeType;
    // The button's image; its parent is the button area.
    engine::Ref<engine::ui::Image> buttonImage;
    // The slot's panel, scaled by the carousel.
    engine::Ref<engine::GameObject> upgradeUI;
    // The padlock of an unlock-only species; its third child falls away first.
    engine::Ref<engine::GameObject> lockedObject;
    std::vector<engine::Ref<engine::GameObject>> controlUpgrades;
    std::vector<engine::Ref<engine::GameObject>> abUpgrades;
    int myLevel = 0;

    // ---- operations
    UpgradeType GetCurrentUpgradeType() const { return _typeOfUpgrade; }
    // A purchase was paid (or an unlock presented, which pays nothing).
    void HasBeenFilled() override;
    glm::vec3 SlotPosition() const override;
    // The player rides this species.
    void ClickedOnSwitchButton();
    // Puts the body model of template `evolution` on the pedestal; nothing for "".
    void SetEvolution(const std::string& evolution);
    void Turn();
    // Folded away the pedestal stands still; unfolded it stands where its turns since Turn would
    // have brought it, and turns on.
    void FoldTurn(bool folded);
    // The model currently on the pedestal, for the dump and tests.
    engine::GameObject* body() const;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    void StartTurn(float yawDegrees);
    void SetButton(UpgradeType type);
    void Unlock();
    void Fade();
    void Tint(float alpha, float mode, int queue);
    void SetupModel();
    void SetupCurrentCost();
    void ShowEvolutionBar();
    void ShowAmount();
    void ShowLevel();
    void CountEvent(int index, const char* line);

    UpgradeType _typeOfUpgrade = UpgradeType::NONE;
    engine::tween::Tween _turn;
    double _turnStart = 0;  // game time of the last Turn
    bool _turnFolded = false;
    UpgradeType _previousTypeOfUpgrade = UpgradeType::NONE;
    engine::Ref<engine::render::Outline> _myOutline;
    float _currentValue = 0;
};

// ---------------------------------------------------------------- the slot's button

class CustomButton final : public TKBehaviour {
public:
    static constexpr float kPressShrink = 0.1f;
    static constexpr float kPressTime = 0.1f;

    // The slot it pays for.
    engine::Ref<AnimalToFill> myAnimal;
    // Faces: buy, evolve, level up, not enough babies (sprite names of the UI kit's sprites, with
    // their colours).
    engine::ui::SpriteShape buySprite = engine::ui::SpriteShape::RoundedRect;
    engine::ui::SpriteShape evolveSprite = engine::ui::SpriteShape::RoundedRect;
    engine::ui::SpriteShape canUpSprite = engine::ui::SpriteShape::RoundedRect;
    engine::ui::SpriteShape cannotUpSprite = engine::ui::SpriteShape::RoundedRect;
    engine::render::Color buyColor{1, 1, 1, 1};
    engine::render::Color evolveColor{1, 1, 1, 1};
    engine::render::Color canUpColor{1, 1, 1, 1};
    engine::render::Color cannotUpColor{1, 1, 1, 1};

    // Refreshes the face and whether it takes a press.
    void SetActivate();
    // The face shown now, for the dump and tests: "buy", "evolve", "canUp" or "cannotUp".
    const char* face() const { return _face; }
    engine::ui::Button* button() const { return _myButton.get(); }

protected:
    void OnCreate() override;
    void OnEnable() override;

private:
    void Pressed();
    void Face(engine::ui::SpriteShape sprite, const engine::render::Color& color, const char* name);

    engine::Ref<engine::ui::Image> _buttonImage;
    engine::Ref<engine::ui::Text> costNumber;
    float _neededValue = 1;
    glm::vec3 baseScale{1.0f};
    engine::Ref<engine::ui::Button> _myButton;
    const char* _face = "canUp";
};

// ---------------------------------------------------------------- the building

// It changes look when it opens, as the other buildings of the row do.
class UpgradePlace final : public BuildingToUnlock {
public:
    static constexpr float kShowroomTime = 0.35f;

    engine::Ref<engine::render::ParticleSystem> evolveParticle;
    // The first leave of a run asks for no interstitial.
    bool isFirstTime = true;
    // The pedestals: unfolded while the player is inside, folded away (scale 0, still running) outside
    // so the path to the door stays clear.
    engine::Ref<engine::GameObject> showroom;

    void ReturnToGame() override;
    void ShowShowroom(bool shown);

protected:
    void OnFirstFrame() override;

private:
    // The pedestals' turns wait while the showroom is folded: nobody sees them.
    void FoldTurns(bool folded);
    // The search's list, kept so that a fold allocates nothing after the first.
    std::vector<AnimalToFill*> _slots;
    // Strong enough for the field of the saved level: the ridden animal dreams of its grass.
    void DreamOfTheNextField();
};

// ---------------------------------------------------------------- the entrance

class EnterUpgradePlace final : public EnterBuilding {
public:
    static constexpr float kSellOffset = 3.5f;  // along world x from the entrance
    static constexpr float kCarouselDelay = 1;
    static constexpr int kEventEnterShop = 0;

    engine::Ref<UIUpgradesAnimal> uiShopAnimals;

protected:
    void InitBuilding() override;
};

}  // namespace Tarvek
