#pragma once
// The HUD's small widgets and the star pickup: the star template the player spawns, the star
// counter on the playing screen, the pointer to a building that has just opened, and the card that
// announces a new species.
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace Tarvek::content {

inline constexpr const char* kStarTemplate = "Star";

// Template "Star": a chunky gold star that hops over the player and lands in the counter.
void RegisterStarTemplate(engine::World& world);

// The star counter under the playing screen's `menu`, the pointer and the unlock card.
void BuildWidgets(engine::World& world, engine::GameObject* menu);

}  // namespace Tarvek::content
