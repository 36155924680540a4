#include "app/demo_scene.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/shapes.h"

namespace graze::app {
namespace {

using engine::render::Color;
using engine::render::Rgba8;

// Spins whatever it sits on, so a screenshot series shows the frame moving.
struct Spin : engine::Component {
    float degreesPerSecond = 45;
    void OnUpdate() override { transform().Rotate({0, degreesPerSecond * time().deltaTime(), 0}); }
};

engine::GameObject* Solid(engine::World& w, const char* name, std::shared_ptr<engine::render::Mesh> mesh,
                          std::shared_ptr<engine::render::Material> material, glm::vec3 at) {
    auto* o = w.CreateObject(name);
    o->transform().SetPosition(at);
    auto* r = o->AddComponent<engine::render::MeshRenderer>(std::move(mesh), std::move(material));
    r->castShadow = true;
    return o;
}

void BuildDemo(engine::World& w) {
    auto& renderer = engine::render::Renderer::Of(w);
    auto& env = renderer.environment;
    env.skyGradient = true;
    env.fogMode = engine::render::FogMode::Linear;
    env.fogStart = 30;
    env.fogEnd = 90;

    auto camera = w.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->transform().SetPosition({0, 9, -14});
    camera->transform().LookAt({0, 0, 6});
    camera->AddComponent<engine::render::Camera>()->fieldOfView = 55;

    auto groundMat = std::make_shared<engine::render::Material>("Ground");
    groundMat->color = Rgba8(96, 170, 70);
    auto ground = w.CreateObject("Ground");
    ground->AddComponent<engine::render::MeshRenderer>(engine::render::shapes::Plane(60, 200), groundMat);
    ground->transform().SetPosition({0, 0, 80});

    // Twenty rows of instanced blades in one shared mesh and material: one draw call.
    auto bladeMesh = engine::render::shapes::GrassBlade();
    auto bladeMat = std::make_shared<engine::render::Material>("Grass");
    bladeMat->doubleSided = true;
    for (int row = 0; row < 60; ++row)
        for (int col = 0; col < 40; ++col) {
            auto* blade = w.CreateObject("blade", &ground->transform());
            const float x = -10.0f + col * 0.5f + 0.2f * std::sin(row * 1.7f + col);
            const float z = -78.0f + row * 0.5f + 0.2f * std::cos(col * 2.3f + row);
            blade->transform().SetPosition({x, 0, z + 80});
            blade->transform().SetEulerAngles({0, static_cast<float>((row * 37 + col * 53) % 360), 0});
            blade->AddComponent<engine::render::MeshRenderer>(bladeMesh, bladeMat);
        }

    auto body = std::make_shared<engine::render::Material>("Body");
    Solid(w, "Cow", engine::render::shapes::RoundedBox({1.6f, 1.1f, 2.4f}, 0.35f), body, {-3, 0.8f, 4})
        ->GetComponent<engine::render::MeshRenderer>()
        ->color = Rgba8(250, 250, 245);
    auto* sheep = Solid(w, "Sheep", engine::render::shapes::Sphere(0.9f), body, {0, 0.9f, 6});
    sheep->GetComponent<engine::render::MeshRenderer>()->color = Rgba8(245, 235, 220);
    sheep->AddComponent<Spin>();
    Solid(w, "Tiger", engine::render::shapes::Capsule(0.6f, 2.2f), body, {3, 0.7f, 4})
        ->GetComponent<engine::render::MeshRenderer>()
        ->color = Rgba8(240, 150, 40);
    for (int i = 0; i < 6; ++i) {
        auto* tree = Solid(w, "Tree", engine::render::shapes::Cone(1.2f, 3.5f), body,
                           {i % 2 ? 9.0f : -9.0f, 0, 8.0f + i * 6.0f});
        tree->GetComponent<engine::render::MeshRenderer>()->color = Rgba8(40, 120, 60);
    }
}

}  // namespace

void RegisterDemoScene(engine::World& world) { world.RegisterScene(kDemoScene, BuildDemo); }

}  // namespace graze::app
