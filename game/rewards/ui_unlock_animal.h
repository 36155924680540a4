#pragma once
// The card that announces a newly unlocked species: it grows in with the species' picture and name
// and holds the player still until dismissed. Its button wakes once the card has fully grown; the
// dismissal asks for an interstitial and the card shrinks away when that is over (at once when no
// ad shows). It hears the player's onShowUiUnlock.
#include <array>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class UIUnlockAnimal final : public TKBehaviour {
public:
    static constexpr float kGrowTime = 1.0f;
    static constexpr float kShrinkTime = 0.4f;

    // One picture per species, in AnimalType order; the card shows the one unlocked.
    std::array<engine::Ref<engine::GameObject>, kAnimalTypeCount> spritesAnimal;
    // The frame the species' picture is drawn in.
    engine::Ref<engine::GameObject> animalUnlocked;
    engine::Ref<engine::ui::Text> animalUnlockedName;
    engine::Ref<engine::ui::Button> button;

    void Activate(AnimalType type);
    void Desactivate();

protected:
    void OnCreate() override;
};

// The card on a screen canvas of its own, over the menus, as the widgets' layout draws it; hidden
// until a species is unlocked.
UIUnlockAnimal* BuildUnlockCard(engine::World& world);

}  // namespace Tarvek
