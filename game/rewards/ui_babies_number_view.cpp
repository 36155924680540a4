/*
 * Builds the herd counter from the HUD layout and attaches the component that updates its number.
 */
#include "game/content/data/ui_layouts.h"
#include "game/framework/ui_kit.h"
#include "game/rewards/ui_babies_number.h"

namespace Tarvek {

UIBabiesNumber* BuildHerdCounter(engine::World& world, engine::GameObject* menu) {
    const content::UiLayouts& layouts = content::UiLayoutsFor(world, "Herd counter");
    ui_kit::UiKit b = ui_kit::UiKit::Of(world);
    const ui_kit::CounterParts parts = b.Counter(menu, "HerdCounter", layouts.hud.herdCounter);
    auto* counter = parts.root->AddComponent<UIBabiesNumber>();
    // SetUI returns early without a label, so it must be bound before a herd size is announced.
    counter->textNumber = parts.number;
    return counter;
}

}  // namespace Tarvek
