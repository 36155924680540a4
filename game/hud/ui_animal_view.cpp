#include "engine/ui/ui.h"
#include "game/content/data/ui_layouts.h"
#include "game/framework/ui_kit.h"
#include "game/hud/ui_animal.h"

namespace Tarvek {

UIAnimal* BuildAnimalPanel(engine::World& world, engine::GameObject& animal) {
    const content::AnimalPanelLayout& layout = content::UiLayoutsFor(world, "Animal panel").hud.animalPanel;
    ui_kit::UiKit b = ui_kit::UiKit::Of(world);
    engine::GameObject* canvas = b.WorldPanel(&animal, "UIAnimal", layout.panel);
    // The content under the canvas is what pops; the canvas itself only follows the animal.
    engine::GameObject* panel = b.Node("Panel", &canvas->transform());
    engine::ui::RectTransform& rect = engine::ui::RectTransformOf(*panel);
    rect.Stretch();
    rect.SetPivot({0.5f, 0});
    const ui_kit::GaugeParts gauge = b.Gauge(panel, "Gauge", layout.gauge);
    gauge.fill->SetFillAmount(0);
    // The words themselves carry the name, so the hint's object is the one shown and hidden.
    engine::GameObject* hintRect = b.Node("NeedUpgrade", &panel->transform());
    ui_kit::UiKit::Place(hintRect, layout.hint.layout);
    engine::ui::Text* hint = b.Words(hintRect, "textNeedUpgrade", layout.hint.text);
    hint->gameObject().SetActive(false);
    engine::ui::Image* bubble = b.Picture(panel, "Though", layout.bubble);
    bubble->transform().SetLocalScale(glm::vec3(0));
    engine::ui::Image* dream = b.Picture(&bubble->gameObject(), "GrassDream", layout.dream);

    auto* ui = canvas->AddComponent<UIAnimal>();
    ui->textNeedUpgrade = hint;
    ui->imageToFill = gauge.fill;
    ui->though = &bubble->gameObject();
    ui->grassDream = dream;
    ui->panel = panel;
    return ui;
}

}  // namespace Tarvek
