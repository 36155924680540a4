#pragma once
// The spell building's inside: the card on its screen with the ridden species' spell, the stars paid
// towards its next tier and the button held to pour them, and the sparkles around the player's place.
#include "engine/core/world.h"

namespace Tarvek {
class UIUpgradeSpell;
}  // namespace Tarvek

namespace Tarvek::content {

// Builds the card under `screen`, a node of the building's interface (shown only while inside), and
// the effects at `stage`, where the player stands inside.
UIUpgradeSpell* BuildSpellInterior(engine::World& world, engine::GameObject& screen, engine::Transform& stage);

}  // namespace Tarvek::content
