#pragma once
// The spell templates "Spells/<nameSpell>": one per tier of every species' spell list in the tuning,
// each the species' spell with the tier's numbers and its visual effects.
#include "engine/core/world.h"

namespace Tarvek::content {

void RegisterSpellTemplates(engine::World& world);

}  // namespace Tarvek::content
