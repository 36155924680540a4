/*
 * Registers everything the game can instantiate, then two recipes that run only when asked for:
 * the TKManager template, a hub with one child object per service, and the level scene. The scene
 * makes the engine services first, then Game, the save data and the map loader, then the world,
 * and finally the menus with the widgets that hang on them. Game is created early because the
 * world takes a setting from it, and it receives its menus at the end.
 */
#include "game/content/assembly/content.h"

#include "engine/input/gesture.h"
#include "engine/input/input.h"
#include "engine/nav/nav_grid.h"
#include "engine/physics/physics_world.h"
#include "game/content/assembly/fire_bonus.h"
#include "game/content/assembly/hud_scene.h"
#include "game/content/assembly/level.h"
#include "game/content/assembly/maps.h"
#include "game/content/assembly/spells_scene.h"
#include "game/content/assembly/town.h"
#include "game/content/assembly/widgets.h"
#include "game/content/data/models.h"
#include "game/content/data/tuning.h"
#include "game/flow/game.h"
#include "game/flow/menu_views.h"
#include "game/flow/resources_manager.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/progression/save/data_manager.h"
#include "game/progression/stats/stats_manager.h"
#include "game/rewards/ui_babies_number.h"
#include "game/services/ads_manager.h"
#include "game/services/analytics_manager.h"
#include "game/services/mmp_manager.h"
#include "game/services/quiet_managers.h"
#include "game/services/tk_data_manager.h"
#include "game/services/tk_manager.h"
#include "game/services/vibration_manager.h"

namespace Tarvek::content {

namespace {

// Each manager gets its own named child of the hub, so it shares the hub's place in the hierarchy
// but not its object.
template <class T>
void AddManager(engine::World& w, engine::GameObject* hub, const char* name) {
    w.CreateObject(name, &hub->transform())->AddComponent<T>();
}

// The map loader's settings: the tuning's when the host has read it; otherwise the consecutive
// templates Maps/Map0, Maps/Map1, ... up to the first gap, every one of them open to the random pick.
void ConfigureMaps(engine::World& w, ResourcesManager& maps) {
    if (const auto* tuning = w.Get<Tuning>()) {
        maps.numberMaps = tuning->maps.numberMaps;
        maps.ignoreFirstMapRandom = tuning->maps.ignoreFirstMapRandom;
        return;
    }
    // Counting stops at the first missing number: with Map0, Map1, Map2 and Map4 registered the
    // result is 3, and Map4 is never counted. The map templates must therefore be registered
    // before the scene is built.
    int count = 0;
    while (w.HasTemplate(std::string(ResourcesManager::PATH_MAP) + "Map" + std::to_string(count))) ++count;
    maps.numberMaps = count;
    maps.ignoreFirstMapRandom = 0;
}

// The engine services the level stands on, made here when the host has not made them already.
void EnsureLevelServices(engine::World& w) {
    // Each service is looked up first, so one the host has already set up keeps its own settings.
    if (!w.Get<engine::Input>()) w.Emplace<engine::Input>(w);
    if (!w.Get<engine::GestureHost>()) w.Emplace<engine::GestureHost>(w);
    // The bounds below apply only to a grid made here. The far z limit is not set and keeps the
    // default of NavGridSettings.
    if (!w.Get<engine::NavGrid>()) {
        engine::NavGridSettings nav;
        nav.groundMinX = -40;
        nav.groundMaxX = 40;
        nav.groundMinZ = -40;
        w.Emplace<engine::NavGrid>(w, nav);
    }
    // The result is dropped on purpose: the call is there for its effect, to have the physics
    // world in place before any object is built.
    engine::PhysicsWorld::Of(w);
}

}  // namespace

std::string Register(engine::World& world) {
    RegisterModels(world);
    RegisterModelsScene(world);
    RegisterMaps(world);
    RegisterAnimalTemplates(world);
    RegisterSpellTemplates(world);
    RegisterTownTemplates(world);
    RegisterStarTemplate(world);
    RegisterFireBonusTemplate(world);
    // The lambda runs at each instantiation, so every copy of the template gets its own hub and
    // managers.
    world.RegisterTemplate("TKManager", [](engine::World& w, engine::Transform* parent) {
        engine::GameObject* hub = w.CreateObject("TKManager", parent);
        auto* manager = hub->AddComponent<Velkit::TKManager>();
        // The configuration asset, when the host has read it; a fresh record otherwise.
        if (const auto* config = w.Get<Velkit::TKConfig>()) manager->tkConfig = *config;
        // Listed in start-up order; the engine orders their hooks by execution order anyway.
        AddManager<Velkit::TKDataManager>(w, hub, "TKDataManager");
        AddManager<Velkit::AnalyticsManager>(w, hub, "AnalyticsManager");
        AddManager<Velkit::FBManager>(w, hub, "FBManager");
        AddManager<Velkit::GdprManager>(w, hub, "GdprManager");
        AddManager<Velkit::MmpManager>(w, hub, "MmpManager");
        AddManager<Velkit::NoInternetManager>(w, hub, "NoInternetManager");
        AddManager<Velkit::PushNotificationManager>(w, hub, "PushNotificationManager");
        AddManager<Velkit::RequestManager>(w, hub, "RequestManager");
        AddManager<Velkit::VibrationManager>(w, hub, "VibrationManager");
        AddManager<Velkit::AdsManager>(w, hub, "AdsManager");
        return hub;
    });
    world.RegisterScene(kLevelScene, [](engine::World& w) {
        // Comes first, because the objects created below may look these services up.
        EnsureLevelServices(w);
        auto* game = w.CreateObject("Game")->AddComponent<Game>();
        w.CreateObject("DataManager")->AddComponent<DataManager>();
        // The map loader gets its settings before BuildLevelWorld runs, so the world is never
        // built against an unconfigured one.
        ConfigureMaps(w, *w.CreateObject("ResourcesManager")->AddComponent<ResourcesManager>());
        const LevelObjects level = BuildLevelWorld(w);
        // The choice is Game's, but it is handed over through the tuning holder that the level
        // returns.
        level.tuningHolder->closeFields = game->ABCloseFields();
        const MenuViews menus = BuildMenus(w);
        // On the in-game menu, so it shows while playing.
        BuildHerdCounter(w, &menus.game->gameObject());
        // Both this and the spell button go on the in-game menu, so BuildMenus has to run before
        // them.
        BuildWidgets(w, &menus.game->gameObject());
        AttachSpellButton(w, menus.game->gameObject());
        // From here on Game can reach its four menus; code that runs while the scene is still
        // being built must not count on them.
        game->menuHome = menus.home;
        game->menuGame = menus.game;
        game->menuLose = menus.lose;
        game->menuWin = menus.win;
    });
    return {};
}

}  // namespace Tarvek::content
