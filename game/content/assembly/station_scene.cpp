#include "game/content/assembly/station_scene.h"

#include "game/content/assembly/town.h"
#include "game/player/cam.h"
#include "game/player/player.h"

namespace Tarvek::content {
namespace {

// Where spent babies wait, along world x from the entrance.
constexpr float kSellPlaceOffset = 3.5f;

// The shell's way in: the station's own slots and carousel are not here yet, so walking in opens
// the station's view and its way out, and nothing to buy.
class EnterStationShell final : public EnterBuilding {
protected:
    void InitBuilding() override {
        if (Player* p = player()) p->SellPlace = transform().position() + glm::vec3(kSellPlaceOffset, 0, 0);
        OpenInside();
    }
};

}  // namespace

Building* BuildStation(engine::World& world, engine::Transform& row) {
    BuildingModel model = PlaceBuildingModel(world, 0, row);
    auto* station = model.root->AddComponent<BuildingToUnlock>();
    station->presentMaterialsToChange = model.lockedMaterials;
    station->futureMaterials = model.openMaterials;
    AddEntrance<EnterStationShell>(world, 0, model, *station);
    BuildInside(world, 0, *station)->onClick.Subscribe(station, [&world, station] {
        if (Cam* rig = Registry::Of(world).Get<Cam>()) rig->TransitionTo(CameraPos::LARGE);
        station->ReturnToGame();
    });
    return station;
}

}  // namespace Tarvek::content
