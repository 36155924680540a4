#pragma once
// The town row beside the fields: the buildings manager at its root, the upgrade station (built
// by station_scene.cpp), the spell building and the dragon incubator, each with its entrance zone,
// the sign on its path, the camera that frames it and the interface shown while the player is
// inside. The row's root stands at x = 0; the buildings are on the town side (x < 0), their doors
// towards the fields.
#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "game/buildings/building.h"
#include "game/content/data/models_buildings.h"

namespace Tarvek::content {

// The particle burst an entrance spawns when it opens.
inline constexpr const char* kBuildingUnlockEffect = "Effects/BuildingUnlock";
// The building objects by the names the runner's "enter" event uses, in index order.
inline constexpr const char* kBuildingNames[kBuildingModels] = {"UpgradePlace", "SpellPlace", "PensionPlace"};

void RegisterTownTemplates(engine::World& world);

// The whole row, under a new root object.
BuildingsManager* BuildTown(engine::World& world);

// ---- what each building of the row is made of (the station's file uses them too)

// Model `index` placed in the row under `row`, named kBuildingNames[index]; the building component
// goes on its root.
BuildingModel PlaceBuildingModel(engine::World& world, int index, engine::Transform& row);
// The entrance zone in front of the model's door (a child object carrying `enter`'s class), the sign
// on its path and the camera that frames the building, all tied to `building`.
template <class Enter>
Enter* AddEntrance(engine::World& world, int index, const BuildingModel& model, Building& building);
engine::GameObject* EntranceObject(engine::World& world, const BuildingModel& model);
void FurnishEntrance(engine::World& world, int index, Building& building, EnterBuilding& enter);
// The interface shown while inside: the building's title and its "ButtonLeave", hidden until then.
engine::ui::Button* BuildInside(engine::World& world, int index, Building& building);

template <class Enter>
Enter* AddEntrance(engine::World& world, int index, const BuildingModel& model, Building& building) {
    auto* enter = EntranceObject(world, model)->AddComponent<Enter>();
    FurnishEntrance(world, index, building, *enter);
    return enter;
}

}  // namespace Tarvek::content
