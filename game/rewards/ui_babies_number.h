#pragma once
// The herd counter: how many babies follow the player, with a bounce at every change.
#include "engine/core/object.h"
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

private:
    int _shown = -1;
};

}  // namespace Tarvek
