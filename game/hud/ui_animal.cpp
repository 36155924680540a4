/*
 * Drives the panel from the events of the animal above it. Creation subscribes to four of them;
 * after that the gauge, the hint, the panel's visibility and the dream bubble change as the animal
 * reports them.
 */
#include "game/hud/ui_animal.h"

#include "engine/tween/tween.h"
#include "game/animals/animal.h"

namespace Tarvek {

void UIAnimal::OnCreate() {
    TKBehaviour::OnCreate();
    Animal* animal = gameObject().GetComponentInParent<Animal>();
    if (!animal) return;
    animal->onFillAmount.Subscribe(this, [this](float amount) { SetFillAmount(amount); });
    animal->onNeedUpgrade.Subscribe(this, [this](bool needed) { UiNeedUpgrade(needed); });
    animal->onShowUIAnimal.Subscribe(this, [this](bool show) { gameObject().SetActive(show); });
    animal->onDream.Subscribe(this, [this](const glm::vec4& color) { DreamOf(color); });
}

void UIAnimal::SetFillAmount(float amount) {
    if (amount >= 1 && panel) {
        engine::Transform& t = panel->transform();
        // Swells to 4/3 and returns, 0.3 seconds in all.
        engine::tween::Scale(t, kPopScale, kPopTime).Then(engine::tween::Scale(t, kRestScale, kPopTime));
    }
    if (imageToFill) imageToFill->SetFillAmount(amount);
}

void UIAnimal::UiNeedUpgrade(bool isNeeded) {
    // The flag starts false, so the hint's object has to start hidden.
    if (isNeeded == istextShowed) return;
    if (textNeedUpgrade) textNeedUpgrade->gameObject().SetActive(isNeeded);
    istextShowed = isNeeded;
}

void UIAnimal::DreamOf(const glm::vec4& grassColor) {
    InvokeCallback(kDreamDelay, [this, grassColor] {
        if (grassDream) grassDream->SetColor(engine::render::Color(grassColor));
        if (!though) return;
        engine::Transform& t = though->transform();
        // Counting the 0.7 second delay, the bubble is closed 5.3 seconds after the dream is
        // reported: 0.8 opening, 3 held, 0.8 closing.
        engine::tween::Scale(t, kBubbleOpenScale, kBubbleTime)
            .Then(engine::tween::Scale(t, 0.0f, kBubbleTime).SetDelay(kDreamHold));
    });
}

}  // namespace Tarvek
