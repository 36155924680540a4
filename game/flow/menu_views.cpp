/*
 * Builds the four menus and the field banner on one screen canvas from layout data. Each menu
 * builder makes a root, attaches the menu component and hands it the buttons it refers to; the
 * finished components go back to the caller in one struct. Nothing here shows a menu or links it
 * to the game controller.
 */
#include "game/flow/menu_views.h"

#include "engine/ui/ui.h"
#include "game/content/data/ui_layouts.h"
#include "game/framework/ui_kit.h"

namespace Tarvek {

namespace {

using ui_kit::GameObject;
using ui_kit::UiKit;

MenuHome* BuildHome(UiKit& b, engine::Transform* canvas, const content::HomeMenuLayout& layout) {
    GameObject* menu = b.Menu("MenuHome", canvas, layout.menu);
    b.Label(menu, "Title", layout.title);
    b.Label(menu, "Tagline", layout.tagline);
    auto* home = menu->AddComponent<MenuHome>();
    // The button references must be in place before the menu's OnCreate and OnFirstFrame run:
    // those subscribe once and pass over a null button.
    home->bPlay = b.Button(menu, "ButtonPlay", layout.play);
    home->bSetting = b.Button(menu, "ButtonSetting", layout.setting);
    return home;
}

MenuGame* BuildInGame(UiKit& b, engine::Transform* canvas, const content::InGameMenuLayout& layout) {
    GameObject* menu = b.Menu("MenuGame", canvas, layout.menu);
    auto* inGame = menu->AddComponent<MenuGame>();
    inGame->bBack = b.Button(menu, "ButtonBack", layout.back);
    return inGame;
}

MenuLose* BuildLose(UiKit& b, engine::Transform* canvas, const content::LoseMenuLayout& layout) {
    GameObject* menu = b.Menu("MenuLose", canvas, layout.menu);
    // Its root is the popup that springs in.
    GameObject* card = b.Panel(menu, "Card", layout.card);
    b.Label(card, "Heading", layout.heading);
    b.Picture(card, "Heart", layout.heart);
    b.Label(card, "Body", layout.body);
    auto* lose = menu->AddComponent<MenuLose>();
    // Display() scales only the popup, so everything parented to the card springs in with it while
    // the menu root keeps its size.
    lose->popup = card;
    lose->bRetry = b.Button(card, "ButtonRetry", layout.retry);
    return lose;
}

MenuWin* BuildWin(UiKit& b, engine::Transform* canvas, const content::WinMenuLayout& layout) {
    GameObject* menu = b.Menu("MenuWin", canvas, layout.menu);
    GameObject* card = b.Panel(menu, "Card", layout.card);
    b.Picture(card, "Star", layout.star);
    b.Label(card, "Heading", layout.heading);
    b.Label(card, "Body", layout.body);
    auto* win = menu->AddComponent<MenuWin>();
    win->popup = card;
    win->bNext = b.Button(card, "ButtonNext", layout.next);
    return win;
}

}  // namespace

MenuViews BuildMenus(engine::World& world) {
    const content::UiLayouts& layouts = content::UiLayoutsFor(world, "Menus");
    UiKit b = UiKit::Of(world);
    MenuViews views;
    views.canvas = b.ScreenCanvas("MenuCanvas", kMenuCanvasSortingOrder);
    engine::Transform* root = &views.canvas->transform();
    views.home = BuildHome(b, root, layouts.menus.home);
    views.game = BuildInGame(b, root, layouts.menus.game);
    views.lose = BuildLose(b, root, layouts.menus.lose);
    views.win = BuildWin(b, root, layouts.menus.win);
    // Parented to the canvas and not to a menu, so hiding all menus on the way from Win to Playing
    // leaves the banner showing.
    views.fieldBanner = BuildFieldBanner(world, views.canvas, layouts.hud.fieldBanner);
    return views;
}

}  // namespace Tarvek
