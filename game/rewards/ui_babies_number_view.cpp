#include "game/framework/ui_kit.h"
#include "game/rewards/ui_babies_number.h"

namespace Tarvek {

using namespace ui_kit;

// A pill at the top of the screen: a little cow's face and the herd's size.
UIBabiesNumber* BuildHerdCounter(engine::World& world, engine::GameObject* menu) {
    UiKit b{world, ui::UISystem::Of(world)};
    // A rim below it, as the round buttons have.
    GameObject* rim = b.Node("HerdCounterRim", &menu->transform());
    UiKit::Place(rim, {0.5f, 1}, {400, 140}, {0, -200});
    b.Picture(rim, ui::SpriteShape::Circle, Rgba8(190, 190, 190), true)->raycastTarget = false;
    GameObject* pill = b.Node("HerdCounter", &menu->transform());
    UiKit::Place(pill, {0.5f, 1}, {400, 140}, {0, -190});
    b.Picture(pill, ui::SpriteShape::Circle, Rgba8(255, 255, 255, 235), true)->raycastTarget = false;
    GameObject* face = b.Node("Face", &pill->transform());
    UiKit::Place(face, {0, 0.5f}, {104, 104}, {74, 0});
    b.Picture(face, ui::SpriteShape::Circle, kInk, false)->raycastTarget = false;
    GameObject* head = b.Node("Head", &face->transform());
    UiKit::Place(head, {0.5f, 0.5f}, {88, 88});
    b.Picture(head, ui::SpriteShape::Circle, kWhite, false)->raycastTarget = false;
    GameObject* spot = b.Node("Spot", &head->transform());
    UiKit::Place(spot, {0.5f, 0.5f}, {36, 32}, {-18, 20});
    b.Picture(spot, ui::SpriteShape::Circle, kInk, true)->raycastTarget = false;
    GameObject* nose = b.Node("Nose", &head->transform());
    UiKit::Place(nose, {0.5f, 0.5f}, {62, 32}, {0, -22});
    b.Picture(nose, ui::SpriteShape::Circle, Rgba8(244, 163, 176), true)->raycastTarget = false;
    GameObject* number = b.Node("Number", &pill->transform());
    UiKit::Place(number, {0.5f, 0.5f}, {230, 120}, {62, 0});
    ui::Text* label = b.Label(number, "Text", "0", 96, kDeepGreen, kWhite, 0);
    auto* counter = pill->AddComponent<UIBabiesNumber>();
    counter->textNumber = label;
    return counter;
}

}  // namespace Tarvek
