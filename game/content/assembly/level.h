#pragma once
// The level scene's world: ground and town, the player riding its animal with the rider, the
// joystick, the camera rig with its trigger volumes. The game controller, stores and menus are
// added by the scene itself (content.cpp).
#include "engine/core/world.h"

namespace Tarvek {
class Player;
class Cam;
class TestStatsUtils;
}  // namespace Tarvek

namespace Tarvek::content {

// Templates "Animals/<SPECIES>": the ridden animal of each species with the rider on its back.
void RegisterAnimalTemplates(engine::World& world);
std::string AnimalTemplatePath(int species);

struct LevelObjects {
    Player* player = nullptr;
    Cam* cam = nullptr;
    TestStatsUtils* tuningHolder = nullptr;
};

// Builds everything but the controller, stores and menus into the scene being loaded.
LevelObjects BuildLevelWorld(engine::World& world);

}  // namespace Tarvek::content
