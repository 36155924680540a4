#include "game/fields/water_move.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"

namespace Tarvek {

void WaterMove::OnCreate() {
    TKBehaviour::OnCreate();
    auto* renderer = gameObject().GetComponent<engine::render::MeshRenderer>();
    if (!renderer) {
        engine::log::Error("WaterMove on '{}': no mesh renderer to move the water of", gameObject().name());
        return;
    }
    water = renderer->material();
}

void WaterMove::OnUpdate() {
    if (!water) return;
    glm::vec2& offset = water->mainTextureOffset;
    offset += kDrift * time().deltaTime();
    // The texture repeats: keep the offset within one tile so a long run keeps its precision.
    offset -= glm::floor(offset);
}

}  // namespace Tarvek
