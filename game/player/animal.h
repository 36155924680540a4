#pragma once
// The ridden animal as the player controller knows it: its species, its saved level and the animator
// the walk and idle triggers go to. The grazing animal (eating, stomach, growth, spells) builds on
// this class in its own folder.
#include "engine/render/animator.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class Animal : public TKBehaviour {
public:
    // Animator of the current model; when the template leaves it empty, the first one among the
    // animal's children when created.
    engine::Ref<engine::render::Animator> animator;
    AnimalType myType = AnimalType::COW;

    int GetLevelAnimal() const { return _myLevel; }

protected:
    void OnCreate() override;

private:
    friend class Player;  // raises the level of the ridden species in place

    int _myLevel = 0;
};

}  // namespace Tarvek
