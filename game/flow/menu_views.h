#pragma once
// The look of the four menus: panels, buttons and labels built from the UI's vector sprites, on a
// screen canvas of their own above the HUD. Every menu starts hidden; the game controller shows them.
#include "engine/core/world.h"
#include "game/flow/field_banner.h"
#include "game/flow/menus.h"

namespace Tarvek {

struct MenuViews {
    engine::GameObject* canvas = nullptr;
    MenuHome* home = nullptr;
    MenuGame* game = nullptr;
    MenuLose* lose = nullptr;
    MenuWin* win = nullptr;
    // Above the menus; it shows itself when a new field is reached.
    FieldBanner* fieldBanner = nullptr;
};

inline constexpr int kMenuCanvasSortingOrder = 10;

// At the root of the active scene.
MenuViews BuildMenus(engine::World& world);

}  // namespace Tarvek
