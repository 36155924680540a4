/*
 * Puts together building 0 of the row in dependency order: the shell, the station component on its
 * root, the entrance, the screen, then the showroom, which needs both entrance and screen.
 */
#include "game/content/assembly/station_scene.h"

#include "game/content/assembly/station_interior.h"
#include "game/content/assembly/town.h"
#include "game/station/upgrade_station.h"

namespace Tarvek::content {

Building* BuildStation(engine::World& world, engine::Transform& row) {
    BuildingModel model = PlaceBuildingModel(world, 0, row);
    auto* station = model.root->AddComponent<UpgradePlace>();
    station->presentMaterialsToChange = model.lockedMaterials;
    station->futureMaterials = model.openMaterials;
    auto* enter = AddEntrance<EnterUpgradePlace>(world, 0, model, *station);
    engine::ui::Button* leave = BuildInside(world, 0, *station);
    // The station's ReturnToGame puts the field view back itself.
    leave->onClick.Subscribe(station, [station] { station->ReturnToGame(); });
    // The leave button sits directly under the "Inside" node that BuildInside registers in
    // ObjectsToShow, so cards and arrows built there start hidden with it.
    BuildStationInterior(world, *station, *enter, leave->transform().parent()->gameObject());
    return station;
}

}  // namespace Tarvek::content
