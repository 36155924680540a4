#pragma once
// The spell building's inside: the card on its screen with the ridden species' spell, the stars paid
// towards its next tier and the button held to pour them, and the sparkles around the player's place.
#include "engine/core/world.h"

namespace Tarvek {
class EnterSpellPlace;
class UIUpgradeSpell;
}  // namespace Tarvek

namespace Tarvek::content {

// Builds the card under `screen`, a node of the building's interface (shown only while inside), the
// effects at the entrance's place for the player, and the camera that frames the rider there above
// the card.
UIUpgradeSpell* BuildSpellInterior(engine::World& world, engine::GameObject& screen, EnterSpellPlace& enter);

}  // namespace Tarvek::content
