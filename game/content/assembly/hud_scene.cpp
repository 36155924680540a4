/*
 * Hands both attach calls on to the HUD builders, sparing callers the HUD headers.
 */
#include "game/content/assembly/hud_scene.h"

#include "game/hud/ui_animal.h"
#include "game/hud/ui_spell.h"

namespace Tarvek::content {

// Runs inside each species' template builder, after the model and rider exist.
void AttachAnimalPanel(engine::World& world, engine::GameObject& animalRoot) { BuildAnimalPanel(world, animalRoot); }

void AttachSpellButton(engine::World& world, engine::GameObject& menuGame) { BuildSpellButton(world, &menuGame); }

}  // namespace Tarvek::content
