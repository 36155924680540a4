// The map previews "MapPreview0" … "MapPreview5": one map seen from behind a rider, as in play,
// with a strip of grass and a few babies, a visual check of each map's palette and props.
#include <fmt/format.h>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shapes.h"
#include "game/content/assembly/maps.h"
#include "game/content/data/models.h"

namespace Tarvek::content {
namespace {

namespace render = engine::render;

void BuildMapPreview(engine::World& w, int map) {
    engine::GameObject* eye = w.CreateObject("Main Camera");
    eye->SetTag("MainCamera");
    eye->transform().SetPosition({0, 14, -16});
    eye->transform().LookAt({0, 0, 14});
    eye->AddComponent<render::Camera>()->fieldOfView = 60;

    w.Instantiate(MapPath(map));

    // A field's worth of blades in one shared mesh and material: the band the scenery frames.
    auto blade = render::shapes::GrassBlade();
    auto grass = std::make_shared<render::Material>("PreviewGrass");
    grass->doubleSided = true;
    engine::GameObject* field = w.CreateObject("Field");
    for (int row = 0; row < 120; ++row)
        for (int col = 0; col < 40; ++col) {
            engine::GameObject* b = w.CreateObject("blade", &field->transform());
            b->transform().SetLocalPosition({-kFieldHalfWidth + col * 0.5f + 0.25f, 0, row * 0.5f + 2});
            b->transform().SetLocalEulerAngles({0, static_cast<float>((row * 37 + col * 53) % 360), 0});
            b->AddComponent<render::MeshRenderer>(blade, grass);
        }

    engine::GameObject* cow = BuildAnimal(w, AnimalType::COW, 0);
    cow->transform().SetPosition({0, 0, 0});
    MountRider(w, *cow, AnimalType::COW, 0);
    for (int i = 0; i < 4; ++i) {
        engine::GameObject* baby = BuildBaby(w, AnimalType::COW);
        baby->transform().SetPosition({(i % 2 ? 1.4f : -1.4f), 0, -2.5f - 1.6f * (i / 2)});
    }
}

}  // namespace

void RegisterMapPreviews(engine::World& world) {
    for (int i = 0; i < kMapTemplateCount; ++i)
        world.RegisterScene(fmt::format("MapPreview{}", i), [i](engine::World& w) { BuildMapPreview(w, i); });
}

}  // namespace Tarvek::content
