#pragma once
// The procedural models of the town row: the upgrade station (0), the spell building (1) and the
// dragon incubator (2). Each stands on its origin with its door towards +z, and is made of parts
// whose look changes when it opens:
//
//   <root>
//     Walls, Roof      white vertex colours under a material that paints them: grey while
//                      locked, the building's colours once open
//     Windows          boarded planks while locked, warm lit panes once open
//     Scaffold         poles and planks around a building that is not finished; invisible once open
//     Trim             what never changes (door frame, steps, ornaments), vertex coloured
//
// lockedMaterials[k] becomes openMaterials[k] when the building opens (the material swap of
// BuildingToUnlock); a locked material's name is never part of an open one's, so a swap that ran
// once finds nothing left to swap.
#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/material.h"

namespace Tarvek::content {

inline constexpr int kBuildingModels = 3;

struct BuildingModel {
    engine::GameObject* root = nullptr;
    std::vector<std::shared_ptr<engine::render::Material>> lockedMaterials;
    std::vector<std::shared_ptr<engine::render::Material>> openMaterials;
    // In the model's space: the middle of the doorway on the ground, and how far the model reaches
    // from its origin on each side (x: half its width, z: half its depth), for placing it.
    glm::vec3 door{0};
    glm::vec2 halfExtent{0};
};

// Building `index` (0 … kBuildingModels - 1) in its locked look under `parent`. The meshes and
// materials are made once per world and shared by every copy.
BuildingModel BuildBuildingModel(engine::World& world, int index, engine::Transform* parent = nullptr);

// The sprite shown on a building's sign once it is open ("Gear", "Star", "Egg").
const char* BuildingPicture(int index);

}  // namespace Tarvek::content
