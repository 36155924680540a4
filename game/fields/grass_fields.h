#pragma once
// The level's grass: builds the ground of the three-field layout, the blade and bonus templates, the
// part materials and the field textures from the tuning, then generates the authored field (the
// authoring step) and starts the grass manager.
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "game/content/data/tuning.h"

namespace Tarvek {

class GrassManager;

// Template paths registered by BuildGrassFields (kept when already registered).
inline constexpr const char* kGrassBladeTemplate = "Grass/Blade";
inline constexpr const char* kBonusGrassTemplate = "Grass/BonusGrass";
// The physics layer every blade is on.
inline constexpr int kGrassLayer = 8;

// How lush the authored field is: fieldWidth across (the band |x| ≤ 10 of the maps), 60 rows of
// spaceX-spaced blades, 211 a row.
inline constexpr float kGrassFieldWidth = 20;
inline constexpr float kGrassSpaceX = 0.095f;

// Creates the object "GrassManager" at the origin with its 60 rows and the object "Grounds" (the
// GroundManager and its tiles), and returns the manager (already started unless a scene is being
// built, then started with it). Needs at least two fields in `tuning`; with fewer it reports it and
// gives null. Benchmarks change the density and the width.
GrassManager* BuildGrassFields(engine::World& world, const content::Tuning& tuning, float spaceX = kGrassSpaceX,
                               float fieldWidth = kGrassFieldWidth);

}  // namespace Tarvek
