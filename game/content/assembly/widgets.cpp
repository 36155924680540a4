#include "game/content/assembly/widgets.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "game/content/data/models_kit.h"
#include "game/rewards/star_collectible.h"
#include "game/rewards/ui_arrow.h"
#include "game/rewards/ui_stars.h"
#include "game/rewards/ui_unlock_animal.h"

namespace Tarvek::content {

namespace {

// A faceted five-pointed star facing -z (towards the camera behind the player): ten rim points in
// its plane and a raised centre on each side, every facet its own flat triangle so the light picks
// the facets out. Drawn unlit so it stays bright in the fog, with its light baked into the facets'
// colours from above and the camera's side; the rim is a deeper gold than the centre.
std::shared_ptr<engine::render::Mesh> StarMesh() {
    constexpr int kRim = 10;
    constexpr float kOuter = 1.6f, kInner = 0.72f, kDepth = 0.5f;
    const glm::vec3 kLight = glm::normalize(glm::vec3(-0.4f, 0.8f, -0.6f));
    const engine::render::Color centre = content::kit::Rgba8(255, 232, 96), rim = content::kit::Rgba8(255, 184, 40);
    std::vector<engine::render::Vertex> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(kRim * 6);
    indices.reserve(kRim * 6);
    auto point = [](int i) {
        const float radius = i % 2 == 0 ? kOuter : kInner;
        const float angle = glm::radians(90.0f + 36.0f * static_cast<float>(i));
        return glm::vec3(radius * std::cos(angle), radius * std::sin(angle), 0);
    };
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 apex(0, 0, side * kDepth);
        for (int i = 0; i < kRim; ++i) {
            glm::vec3 a = point(i), b = point((i + 1) % kRim);
            // Wound so each facet faces away from the star's middle.
            if (side < 0) std::swap(a, b);
            const glm::vec3 normal = glm::normalize(glm::cross(a - apex, b - apex));
            const float light = 0.72f + 0.28f * std::max(glm::dot(normal, kLight), 0.0f);
            const auto lit = [light](engine::render::Color c) {
                return engine::render::Color(glm::vec3(c) * light, c.a);
            };
            const auto base = static_cast<uint32_t>(vertices.size());
            vertices.push_back({apex, normal, lit(centre), {}});
            vertices.push_back({a, normal, lit(rim), {}});
            vertices.push_back({b, normal, lit(rim), {}});
            indices.insert(indices.end(), {base, base + 1, base + 2});
        }
    }
    auto mesh = std::make_shared<engine::render::Mesh>("Star");
    mesh->SetData(std::move(vertices), std::move(indices));
    return mesh;
}

}  // namespace

void RegisterStarTemplate(engine::World& world) {
    world.RegisterTemplate(kStarTemplate, [](engine::World& w, engine::Transform* parent) {
        engine::GameObject* star = w.CreateObject("Star", parent);
        engine::GameObject* visual = w.CreateObject("Visual", &star->transform());
        auto material = std::make_shared<engine::render::Material>("Star");
        material->shading = engine::render::Shading::Unlit;
        visual->AddComponent<engine::render::MeshRenderer>(StarMesh(), material);
        star->AddComponent<StarCollectible>();
        return star;
    });
}

void BuildWidgets(engine::World& world, engine::GameObject* menu) {
    BuildStarCounter(world, menu);
    BuildPointerArrow(world);
    BuildUnlockCard(world);
}

}  // namespace Tarvek::content
