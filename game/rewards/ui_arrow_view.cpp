#include "game/content/data/ui_layouts.h"
#include "game/framework/ui_kit.h"
#include "game/rewards/ui_arrow.h"

namespace Tarvek {

UIArrow* BuildPointerArrow(engine::World& world) {
    const content::UiLayouts& layouts = content::UiLayoutsFor(world, "Pointer");
    ui_kit::UiKit b = ui_kit::UiKit::Of(world);
    // Over the joystick and the buildings' signs, under the menus.
    engine::GameObject* canvas = b.ScreenCanvas("PointerCanvas", UIArrow::kCanvasSortingOrder);
    // A point at the screen's centre that turns; the marker rides out at its offset.
    engine::GameObject* pivot = b.Node("UIArrow", &canvas->transform());
    ui_kit::UiKit::Place(pivot, {{0.5f, 0.5f}, {0, 0}, {0, 0}});
    // The layout's offset is the marker's margin from the screen's edge: x from the sides and the
    // bottom, y from the top; the component moves it out there every frame.
    ui_kit::PictureDef marker = layouts.widgets.pointer;
    const float edgeInset = marker.layout.size.x / 2 + marker.layout.offset.x;
    const float topInset = marker.layout.size.y / 2 + marker.layout.offset.y;
    marker.layout.offset = {0, 0};
    engine::ui::Image* cursor = b.Picture(pivot, "cursorImage", marker);
    auto* arrow = pivot->AddComponent<UIArrow>();
    arrow->cursorImage = &cursor->gameObject();
    arrow->edgeInset = edgeInset;
    arrow->topInset = topInset;
    cursor->gameObject().SetActive(false);
    return arrow;
}

}  // namespace Tarvek
