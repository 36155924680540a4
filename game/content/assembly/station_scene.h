#pragma once
// The upgrade station, building 0 of the town row: its shell in the row, its entrance, the camera
// that frames it and its interface.
#include "engine/core/world.h"
#include "game/buildings/building.h"

namespace Tarvek::content {

// The station under the row's root, first of the row's buildings.
Building* BuildStation(engine::World& world, engine::Transform& row);

}  // namespace Tarvek::content
