#include "game/flow/menu_views.h"

#include "engine/ui/ui.h"
#include "game/framework/ui_kit.h"

namespace Tarvek {

namespace {

using namespace ui_kit;

MenuHome* BuildHome(UiKit& b, engine::Transform* canvas) {
    GameObject* menu = b.Menu("MenuHome", canvas);
    b.Backdrop(menu, Color(kMeadow.r, kMeadow.g, kMeadow.b, 0.94f));
    GameObject* title = b.Node("Title", &menu->transform());
    UiKit::Place(title, {0.5f, 0.7f}, {1100, 320});
    b.Label(title, "Text", "GRAZE", 260, kWhite, kDeepGreen, 14);
    GameObject* tagline = b.Node("Tagline", &menu->transform());
    UiKit::Place(tagline, {0.5f, 0.7f}, {1000, 120}, {0, -230});
    b.Label(tagline, "Text", "Mow the fields, grow the herd!", 64, kCream, kDeepGreen, 4);

    auto* home = menu->AddComponent<MenuHome>();
    home->bPlay = b.PillButton(menu, "ButtonPlay", "PLAY", {0.5f, 0.36f}, {700, 230}, {0, 0}, kSunny, kSunnyRim,
                               ui::SpriteShape::Play, true);
    home->bSetting = b.RoundButton(menu, "ButtonSetting", {1, 1}, 170, {-130, -190}, kLeaf, kLeafRim,
                                   ui::SpriteShape::Gear, kWhite, 0);
    return home;
}

MenuGame* BuildInGame(UiKit& b, engine::Transform* canvas) {
    // No backdrop: the field stays playable around the back button.
    GameObject* menu = b.Menu("MenuGame", canvas);
    auto* inGame = menu->AddComponent<MenuGame>();
    inGame->bBack = b.RoundButton(menu, "ButtonBack", {0, 1}, 150, {120, -190}, Rgba8(255, 255, 255, 235),
                                  Rgba8(190, 190, 190), ui::SpriteShape::Arrow, kDeepGreen, 180);
    return inGame;
}

MenuLose* BuildLose(UiKit& b, engine::Transform* canvas) {
    GameObject* menu = b.Menu("MenuLose", canvas);
    b.Backdrop(menu, kShade);
    GameObject* card = b.Card(menu, {980, 1080});
    GameObject* heading = b.Node("Heading", &card->transform());
    UiKit::Place(heading, {0.5f, 1}, {860, 200}, {0, -170});
    b.Label(heading, "Text", "OH NO!", 150, Rgba8(229, 57, 53), Rgba8(255, 255, 255), 8);
    GameObject* heart = b.Node("Heart", &card->transform());
    UiKit::Place(heart, {0.5f, 0.5f}, {240, 240}, {0, 60});
    b.Picture(heart, ui::SpriteShape::Heart, Rgba8(239, 83, 80), false)->raycastTarget = false;
    GameObject* body = b.Node("Body", &card->transform());
    UiKit::Place(body, {0.5f, 0.5f}, {840, 160}, {0, -150});
    b.Label(body, "Text", "The herd is tired.\nGive it another go!", 56, kInk, kInk, 0);

    auto* lose = menu->AddComponent<MenuLose>();
    lose->popup = card;
    lose->bRetry = b.PillButton(card, "ButtonRetry", "RETRY", {0.5f, 0}, {620, 200}, {0, 150}, kLeaf, kLeafRim,
                                ui::SpriteShape::Play, true);
    return lose;
}

MenuWin* BuildWin(UiKit& b, engine::Transform* canvas) {
    GameObject* menu = b.Menu("MenuWin", canvas);
    b.Backdrop(menu, kShade);
    GameObject* card = b.Card(menu, {980, 1080});
    GameObject* star = b.Node("Star", &card->transform());
    UiKit::Place(star, {0.5f, 1}, {300, 300}, {0, -40});
    b.Picture(star, ui::SpriteShape::Star, kSunny, false)->raycastTarget = false;
    GameObject* heading = b.Node("Heading", &card->transform());
    UiKit::Place(heading, {0.5f, 0.5f}, {880, 200}, {0, 80});
    b.Label(heading, "Text", "FIELD COMPLETE!", 110, kDeepGreen, kWhite, 8);
    GameObject* body = b.Node("Body", &card->transform());
    UiKit::Place(body, {0.5f, 0.5f}, {840, 120}, {0, -90});
    b.Label(body, "Text", "Tougher grass ahead.", 56, kInk, kInk, 0);

    auto* win = menu->AddComponent<MenuWin>();
    win->popup = card;
    win->bNext = b.PillButton(card, "ButtonNext", "NEXT", {0.5f, 0}, {620, 200}, {0, 150}, kSunny, kSunnyRim,
                              ui::SpriteShape::Arrow, true);
    return win;
}

}  // namespace

MenuViews BuildMenus(engine::World& world) {
    UiKit b{world, ui::UISystem::Of(world)};
    MenuViews views;
    views.canvas = ui::CreateUIObject(world, "MenuCanvas");
    auto* canvas = views.canvas->AddComponent<ui::Canvas>();
    canvas->sortingOrder = kMenuCanvasSortingOrder;
    engine::Transform* root = &views.canvas->transform();
    views.home = BuildHome(b, root);
    views.game = BuildInGame(b, root);
    views.lose = BuildLose(b, root);
    views.win = BuildWin(b, root);

    GameObject* banner = b.Node("FieldBanner", root);
    UiKit::Place(banner, {0.5f, 0.7f}, {1000, 240});
    ui::Text* words = b.Label(banner, "Text", "FIELD 2!", 170, kSunny, kDeepGreen, 12);
    views.fieldBanner = views.canvas->AddComponent<FieldBanner>();
    views.fieldBanner->banner = banner;
    views.fieldBanner->label = words;
    return views;
}

}  // namespace Tarvek
