#pragma once
// The herd counter: how many babies follow the player, with a bounce at every change. It listens to
// the player's announcements of the herd's size.
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class UIBabiesNumber final : public TKBehaviour {
public:
    engine::Ref<engine::ui::Text> textNumber;

    static constexpr float kBounceScale = 1.4f;
    static constexpr float kBounceTime = 0.25f;  // each way

    // Shows `number` and bounces the label.
    void SetUI(int number);
    int shown() const { return _shown; }

protected:
    void OnCreate() override;

private:
    int _shown = -1;
};

// A pill at the top of the playing screen, under `menu`: a little cow's face and the herd's size, as
// the HUD's layout draws them.
UIBabiesNumber* BuildHerdCounter(engine::World& world, engine::GameObject* menu);

}  // namespace Tarvek
