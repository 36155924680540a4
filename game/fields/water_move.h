#pragma once
// A water surface: its texture drifts diagonally, so ponds and streams look alive without a shader
// of their own.
#include <glm/glm.hpp>

#include <memory>

#include "engine/render/material.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class WaterMove final : public TKBehaviour {
public:
    // Texture widths per second, on each axis.
    static constexpr glm::vec2 kDrift{0.1f, 0.1f};

    // The object's own copy of its renderer's material, so each surface drifts on its own.
    std::shared_ptr<engine::render::Material> water;

protected:
    void OnCreate() override;
    void OnUpdate() override;
};

}  // namespace Tarvek
