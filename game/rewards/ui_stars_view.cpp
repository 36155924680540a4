#include "game/content/data/ui_layouts.h"
#include "game/framework/ui_kit.h"
#include "game/rewards/ui_stars.h"

namespace Tarvek {

UIStars* BuildStarCounter(engine::World& world, engine::GameObject* menu) {
    const content::UiLayouts& layouts = content::UiLayoutsFor(world, "Star counter");
    ui_kit::UiKit b = ui_kit::UiKit::Of(world);
    const ui_kit::CounterParts parts = b.Counter(menu, "StarCounter", layouts.widgets.starCounter);
    // The label goes by the name the HUD's testers look for.
    parts.number->gameObject().SetName("textNumber");
    auto* counter = parts.root->AddComponent<UIStars>();
    counter->textNumber = parts.number;
    return counter;
}

}  // namespace Tarvek
