#pragma once
// The cast's geometry: for each species and evolution, the shapes of its parts and where the parts
// hang, in the units of evolution 0 (a later evolution is the same rig scaled up, and dressed).
#include <glm/glm.hpp>

#include "game/content/data/models_kit.h"
#include "game/framework/types.h"

namespace Tarvek::content::species {

// Evolution 0, 1, 2 grow by this factor.
float StageScale(int evolution);

struct Rig {
    glm::vec3 bodyAt{0};  // torso centre, under the model's root
    glm::vec3 headAt{0};  // the rest in the body's space
    glm::vec3 tailAt{0};
    glm::vec3 legAt[4]{};  // hips: fl, fr, bl, br
    kit::Shape body, head, tail, frontLeg, backLeg;
};

// Evolution is already clamped by the caller.
Rig AdultRig(AnimalType type, int evolution);
// Where the rider sits, in the body's space, before the stage scale.
glm::vec3 Seat(AnimalType type, int evolution);

struct BabyRig {
    glm::vec3 bodyAt{0};   // under the root
    glm::vec3 legAt[4]{};  // under the root: a baby's legs do not follow its breathing body
    kit::Shape body, leg;
};
BabyRig BabyRigOf(AnimalType type);

kit::Shape RiderShape();

kit::Color MainColor(AnimalType type);

}  // namespace Tarvek::content::species
