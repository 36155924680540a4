#pragma once
#include "engine/core/world.h"

namespace Tarvek::Velkit {

// Creates the services hub from its "TKManager" template before the first scene, and keeps it
// across scene loads.
class TKBootstrapper {
public:
    static engine::GameObject* ExecuteTKManager(engine::World& world);
};

}  // namespace Tarvek::Velkit
