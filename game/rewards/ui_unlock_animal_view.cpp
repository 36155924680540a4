#include "game/content/data/ui_layouts.h"
#include "game/framework/ui_kit.h"
#include "game/rewards/ui_unlock_animal.h"

namespace Tarvek {

namespace {
// Over the menus: the card comes with a won field, whose menu shows at the same moment.
constexpr int kUnlockCardSortingOrder = 20;
}  // namespace

UIUnlockAnimal* BuildUnlockCard(engine::World& world) {
    const content::UiLayouts& layouts = content::UiLayoutsFor(world, "Unlock card");
    const content::WidgetsLayout& w = layouts.widgets;
    ui_kit::UiKit b = ui_kit::UiKit::Of(world);
    engine::GameObject* canvas = b.ScreenCanvas("UnlockCardCanvas", kUnlockCardSortingOrder);
    // The widget is a full-screen node, so the card grows about the screen's centre.
    engine::GameObject* root = b.Node("UIUnlockAnimal", &canvas->transform());
    engine::ui::RectTransformOf(*root).Stretch();
    engine::GameObject* card = b.Panel(root, "Card", w.card);
    b.Label(card, "Title", w.cardTitle);
    engine::ui::Image* frame = b.Picture(card, "animalUnlocked", w.cardFrame);
    std::array<engine::Ref<engine::GameObject>, kAnimalTypeCount> pictures;
    for (size_t i = 0; i < w.animals.size() && i < pictures.size(); ++i) {
        engine::ui::Image* picture = b.Picture(&frame->gameObject(), w.animals[i].name.c_str(), w.animals[i].picture);
        pictures[i] = &picture->gameObject();
    }
    engine::ui::Text* name = b.Label(card, "animalUnlockedName", w.cardName);
    engine::ui::Button* dismiss = b.Button(card, "ButtonUnlockCard", w.cardButton);

    auto* unlock = root->AddComponent<UIUnlockAnimal>();
    unlock->spritesAnimal = pictures;
    unlock->animalUnlocked = &frame->gameObject();
    unlock->animalUnlockedName = name;
    unlock->button = dismiss;
    dismiss->onClick.Subscribe(unlock, [unlock] { unlock->Desactivate(); });
    return unlock;
}

}  // namespace Tarvek
