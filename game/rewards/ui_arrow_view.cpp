#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/content/data/models_kit.h"
#include "game/rewards/ui_arrow.h"

namespace Tarvek {

UIArrow* BuildPointerArrow(engine::World& world) {
    namespace kit = content::kit;
    engine::GameObject* holder = world.CreateObject("UIArrow");
    engine::GameObject* cursor = world.CreateObject("Cursor", &holder->transform());
    // A flat arrow pointing along +z, a darker rim under it to lift it off the grass.
    const kit::Color fill = kit::Rgba8(255, 205, 40), rim = kit::Rgba8(205, 110, 25);
    kit::Shape s;
    // A shaft and a chevron: the shape reads from the steep view behind the player.
    s.Block({0, 0.2f, -0.6f}, {0.7f, 0.35f, 2.2f}, fill, 0.4f);
    for (float side : {-1.0f, 1.0f})
        s.Block({side * 0.55f, 0.2f, 0.45f}, {0.6f, 0.35f, 2.0f}, fill, 0.4f, {0, side * -40, 0});
    s.Block({0, 0.04f, -0.6f}, {1.0f, 0.1f, 2.4f}, rim, 0.4f);
    for (float side : {-1.0f, 1.0f})
        s.Block({side * 0.55f, 0.04f, 0.4f}, {0.9f, 0.1f, 2.3f}, rim, 0.4f, {0, side * -40, 0});
    // Unlit, so it reads the same in the sun and in the fog.
    auto material = std::make_shared<engine::render::Material>("Arrow");
    material->shading = engine::render::Shading::Unlit;
    cursor->AddComponent<engine::render::MeshRenderer>(s.Build("Arrow"), material);
    auto* arrow = holder->AddComponent<UIArrow>();
    arrow->cursorImage = cursor;
    return arrow;
}

}  // namespace Tarvek
