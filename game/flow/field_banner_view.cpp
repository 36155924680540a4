/*
 * Builds the banner's label and wires up its component. The component sits on the canvas, and the
 * label's parent is the object it scales and hides.
 */
#include "game/flow/field_banner.h"
#include "game/framework/ui_kit.h"

namespace Tarvek {

FieldBanner* BuildFieldBanner(engine::World& world, engine::GameObject* canvas, const ui_kit::LabelDef& layout) {
    ui_kit::UiKit b = ui_kit::UiKit::Of(world);
    engine::ui::Text* words = b.Label(canvas, "FieldBanner", layout);
    auto* banner = canvas->AddComponent<FieldBanner>();
    banner->banner = &words->transform().parent()->gameObject();
    banner->label = words;
    return banner;
}

}  // namespace Tarvek
