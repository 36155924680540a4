#pragma once
// Connects the grazing animal to the grass fields: a blade the animal eats is cut by the one
// GrassManager, and its field's toughness and value come back as the bite.
#include "engine/core/component.h"
#include "game/player/animal.h"

namespace Tarvek {

class GrassLink final : public engine::Component, public AnimalGrass {
public:
    GrassBite GrassCutted(engine::GameObject& blade, engine::Transform& eater) override;

protected:
    void OnEnable() override;
};

}  // namespace Tarvek
