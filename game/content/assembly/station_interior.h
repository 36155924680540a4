#pragma once
// The upgrade station's inside: the showroom of pedestals in front of its door, one per species with
// its model turning (the carousel over them), the camera that frames them, and on the station's
// screen each species' card, the carousel's arrows and the character panel.
#include <array>

#include "engine/core/world.h"
#include "engine/render/virtual_camera.h"
#include "game/framework/types.h"

namespace Tarvek {
class AnimalToFill;
class EnterUpgradePlace;
class UIUpgradeCharacter;
class UIUpgradesAnimal;
class UpgradePlace;
}  // namespace Tarvek

namespace Tarvek::content {

struct StationInterior {
    UIUpgradesAnimal* carousel = nullptr;
    std::array<AnimalToFill*, kAnimalTypeCount> slots{};
    UIUpgradeCharacter* character = nullptr;
    engine::render::VirtualCamera* camera = nullptr;
};

// Builds the inside of `place`: the showroom under `enter` (its forward looks out of the door), the
// screen parts under `screen`, a node of the station's interface (shown only while inside). The
// entrance gets the showroom's camera and the carousel.
StationInterior BuildStationInterior(engine::World& world, UpgradePlace& place, EnterUpgradePlace& enter,
                                     engine::GameObject& screen);

}  // namespace Tarvek::content
