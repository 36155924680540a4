#pragma once
// The panel floating over the ridden animal: the stomach gauge that pops when a stomach fills, the
// upgrade hint shown while the field is too tough, and the thought bubble in which the animal
// dreams of the next field's grass. It lives under the animal and listens to it.
#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class Animal;

class UIAnimal final : public TKBehaviour {
public:
    // The pop: the panel swells a third (0.0075 to 0.01 in the animal's scale) and settles back.
    static constexpr float kRestScale = 1.0f;
    static constexpr float kPopScale = 0.01f / 0.0075f;
    static constexpr float kPopTime = 0.15f;  // each way
    static constexpr float kDreamDelay = 0.7f;
    static constexpr float kBubbleTime = 0.8f;  // opening, and closing again
    static constexpr float kDreamHold = 3.0f;   // how long the bubble stays open
    static constexpr float kBubbleOpenScale = 1.0f;

    // ---- fields, in their given order
    engine::Ref<engine::ui::Text> textNeedUpgrade;
    engine::Ref<engine::ui::Image> imageToFill;
    engine::Ref<engine::GameObject> though;
    engine::Ref<engine::ui::Image> grassDream;
    bool istextShowed = false;
    // What pops: the panel's content under its world canvas.
    engine::Ref<engine::GameObject> panel;

    // The stomach's content over its capacity; a full one pops the panel first.
    void SetFillAmount(float amount);
    // Shows or hides the hint; the same answer twice does nothing.
    void UiNeedUpgrade(bool isNeeded);
    void DreamOf(const glm::vec4& grassColor);

protected:
    void OnCreate() override;
};

// The panel over `animal` (a child of its root), as the HUD's layout draws it, wired to the animal.
UIAnimal* BuildAnimalPanel(engine::World& world, engine::GameObject& animal);

}  // namespace Tarvek
