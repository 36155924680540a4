#include "game/services/tk_manager.h"

#include "engine/core/log.h"

namespace Tarvek::Velkit {

engine::Ref<TKManager> TKManager::instance;

void TKManager::OnCreate() {
    if (instance && instance.get() != this) {
        // A second copy of the template never runs a service.
        world().DestroyImmediate(&gameObject());
        return;
    }
    instance = this;
    SetTkManager(this);
    world().DontDestroyOnLoad(&gameObject());
    engine::log::Info("[Velkit] TKManager : Initialize !");
}

}  // namespace Tarvek::Velkit
