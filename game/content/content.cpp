#include "game/content/content.h"

#include "game/flow/game.h"
#include "game/flow/resources_manager.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/progression/data_manager.h"
#include "game/services/tk_manager.h"

namespace Tarvek::content {

std::string Register(engine::World& world) {
    world.RegisterTemplate("TKManager", [](engine::World& w, engine::Transform* parent) {
        engine::GameObject* hub = w.CreateObject("TKManager", parent);
        hub->AddComponent<Velkit::TKManager>();
        return hub;
    });
    world.RegisterScene(kLevelScene, [](engine::World& w) {
        w.CreateObject("Game")->AddComponent<Game>();
        w.CreateObject("DataManager")->AddComponent<DataManager>();
        w.CreateObject("ResourcesManager")->AddComponent<ResourcesManager>();
        w.CreateObject("Player")->AddComponent<Player>();
        w.CreateObject("Cam")->AddComponent<Cam>();
    });
    return {};
}

}  // namespace Tarvek::content
