#pragma once
// The decoration on a bonus blade: its renderer takes the one colour-cycling material of the grass
// manager, so every decoration changes colour with a single material update.
#include "engine/render/mesh_renderer.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class BonusGrass final : public TKBehaviour {
public:
    engine::Ref<engine::render::MeshRenderer> myRend;

protected:
    void OnCreate() override;
};

}  // namespace Tarvek
