#include "game/rewards/ui_unlock_animal.h"

#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "game/player/player.h"
#include "game/services/ads_manager.h"
#include "game/services/tk_manager.h"

namespace Tarvek {

void UIUnlockAnimal::OnCreate() {
    transform().SetLocalScale(glm::vec3(0));
    TKBehaviour::OnCreate();
    if (Player* rider = player()) rider->onShowUiUnlock.Subscribe(this, [this](AnimalType type) { Activate(type); });
    // Hidden here rather than by the scene: an object built hidden would never run this hook.
    gameObject().SetActive(false);
}

void UIUnlockAnimal::Activate(AnimalType type) {
    const int index = static_cast<int>(type);
    for (int i = 0; i < kAnimalTypeCount; ++i)
        if (engine::GameObject* picture = spritesAnimal[static_cast<size_t>(i)].get()) picture->SetActive(i == index);
    if (engine::ui::Text* name = animalUnlockedName.get()) name->SetText(Name(type));
    if (engine::ui::Button* b = button.get()) b->SetInteractable(false);
    if (Player* rider = player()) rider->cantMove = true;
    gameObject().SetActive(true);
    engine::Transform& card = transform();
    // A card already showing (a second unlock) grows again from where it is.
    engine::tween::Kill(card);
    engine::tween::Scale(card, 1.0f, kGrowTime).OnComplete(this, [this] {
        engine::log::Debug("5");
        if (engine::ui::Button* b = button.get()) b->SetInteractable(true);
    });
}

void UIUnlockAnimal::Desactivate() {
    // One dismissal per card: a second press while the ad or the shrink runs asks for nothing more.
    if (engine::ui::Button* b = button.get()) b->SetInteractable(false);
    engine::Callback<> release(this, [this] {
        if (Player* rider = player()) rider->cantMove = false;
        engine::tween::Kill(transform());
        engine::tween::Scale(transform(), 0.0f, kShrinkTime).OnComplete(this, [this] {
            gameObject().SetActive(false);
        });
    });
    Velkit::TKManager* hub = tkManager();
    if (!hub || !hub->adsManager) {
        engine::log::Error("UIUnlockAnimal: no ad service in the hub, so the card closes without an interstitial");
        release();
        return;
    }
    hub->adsManager->ShowInterstitial(std::move(release), 0, false);
}

}  // namespace Tarvek
