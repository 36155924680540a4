#pragma once
// The animal the player rides, as the layers below the animals see it: the player, the herd, the
// camera rig and the fields. The grazing animal (game/animals) is its one kind.
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/render/animator.h"
#include "game/framework/carried_spell.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class RiddenAnimal : public TKBehaviour {
public:
    // The visible model; the animal's first child when the template leaves it empty.
    engine::Ref<engine::GameObject> animalModel;
    // Animator of the current model; when the template leaves it empty, the first one among the
    // animal's children when created.
    engine::Ref<engine::render::Animator> animator;
    AnimalType myType = AnimalType::COW;
    // The species' current spell, made under the animal; empty for a species without spells.
    engine::Ref<CarriedSpell> mySpell;

    virtual int GetLevelAnimal() const = 0;
    virtual int GetEvolutionLevel() const = 0;
    // Every field counts as mowable, eating never slows the player, the upgrade hint never shows.
    virtual bool Cheat() const = 0;
    // The mowing radius now; 0 without a collider.
    virtual float radius() const = 0;
    // The player raised the ridden species' saved level by one: the animal follows.
    virtual void GainLevel() = 0;
};

}  // namespace Tarvek
