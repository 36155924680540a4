#include "game/framework/tk_bootstrapper.h"

#include "engine/core/log.h"

namespace Tarvek::Velkit {

engine::GameObject* TKBootstrapper::ExecuteTKManager(engine::World& world) {
    engine::GameObject* hub = world.Instantiate("TKManager");
    if (!hub) {
        engine::log::Error("[Velkit] TKBootstrapper : no \"TKManager\" template; the services layer does not start");
        return nullptr;
    }
    // A duplicate hub destroys itself while it is created; only a live one is kept.
    if (hub->alive() && !hub->destroyed()) world.DontDestroyOnLoad(hub);
    return hub;
}

}  // namespace Tarvek::Velkit
