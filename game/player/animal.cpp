/*
 * Looks up the animal's level by species when it is created; without a data manager the level
 * stays 0.
 */
#include "game/player/animal.h"

#include "engine/core/world.h"
#include "game/progression/data_manager.h"

namespace Tarvek {

void Animal::OnCreate() {
    TKBehaviour::OnCreate();
    if (DataManager* data = dataManager()) _myLevel = data->GetLevelAnimal(myType);
    if (!animator) animator = gameObject().GetComponentInChildren<engine::render::Animator>(true);
}

}  // namespace Tarvek
