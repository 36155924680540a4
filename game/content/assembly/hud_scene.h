#pragma once
// The HUD's pieces put into the level: the panel every animal carries, the spell button on the
// playing screen.
#include "engine/core/world.h"

namespace Tarvek::content {

// Under the animal template's root.
void AttachAnimalPanel(engine::World& world, engine::GameObject& animalRoot);
// On the in-game menu, so it shows while playing.
void AttachSpellButton(engine::World& world, engine::GameObject& menuGame);

}  // namespace Tarvek::content
