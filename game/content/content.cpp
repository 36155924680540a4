/*
 * Tells the world how to build the game: one template for the service managers and one scene for
 * the level. Both are handed over as functions that create their objects when the world runs them.
 * The template hangs each manager on its own child of one hub object, while the scene creates five
 * separate objects with one component each.
 */
#include "game/content/content.h"

#include "game/flow/game.h"
#include "game/flow/resources_manager.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/progression/data_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/analytics_manager.h"
#include "game/services/mmp_manager.h"
#include "game/services/quiet_managers.h"
#include "game/services/tk_data_manager.h"
#include "game/services/tk_manager.h"
#include "game/services/vibration_manager.h"

namespace Tarvek::content {

namespace {

// Gives manager T an object of its own under `hub`, so the managers sit together in the tree
// without sharing an object. T must be constructible without arguments.
template <class T>
void AddManager(engine::World& w, engine::GameObject* hub, const char* name) {
    w.CreateObject(name, &hub->transform())->AddComponent<T>();
}

}  // namespace

std::string Register(engine::World& world) {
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
    // CreateObject gets no parent here, so the five objects stand side by side and none hangs from
    // another's transform.
    world.RegisterScene(kLevelScene, [](engine::World& w) {
        w.CreateObject("Game")->AddComponent<Game>();
        w.CreateObject("DataManager")->AddComponent<DataManager>();
        w.CreateObject("ResourcesManager")->AddComponent<ResourcesManager>();
        w.CreateObject("Player")->AddComponent<Player>();
        w.CreateObject("Cam")->AddComponent<Cam>();
    });
    // An empty string means success.
    return {};
}

}  // namespace Tarvek::content
