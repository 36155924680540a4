#pragma once
// "FIELD 2!" over the field for a moment each time the animal reaches a tougher field: the win the
// game passes through on the way back to play would otherwise show nothing.
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/ui_kit.h"

namespace Tarvek {

class FieldBanner final : public TKBehaviour {
public:
    // Shown while the banner plays, hidden otherwise.
    engine::Ref<engine::GameObject> banner;
    engine::Ref<engine::ui::Text> label;

    static constexpr float kPopTime = 0.3f;
    static constexpr float kHoldTime = 1.2f;
    static constexpr float kShrinkTime = 0.25f;

    bool showing() const;

protected:
    void OnCreate() override;

private:
    void Show(int field);
    void Hide();
};

// The banner's words at `layout` on `canvas`, which also carries the component.
FieldBanner* BuildFieldBanner(engine::World& world, engine::GameObject* canvas, const ui_kit::LabelDef& layout);

}  // namespace Tarvek
