#pragma once
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

// The map loader; the map choice lands with the level scene.
class ResourcesManager : public TKBehaviour {
public:
    int ExecutionOrder() const override { return -1; }
};

}  // namespace Tarvek
