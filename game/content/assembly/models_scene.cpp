// The "Models" preview: the whole cast lined up under one camera, a visual check of every model.
// Columns are the species in AnimalType order (cow on the left); rows from the front: the babies,
// then evolutions 0, 1 and 2, each grown-up with its rider; the rider alone between the first two babies.
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/shapes.h"
#include "game/content/assembly/content.h"
#include "game/content/data/models.h"

namespace Tarvek::content {
namespace {

namespace render = engine::render;

constexpr float kColumn = 4.2f;
constexpr float kRows[] = {0.0f, 5.0f, 10.5f};  // evolutions 0, 1, 2
constexpr float kBabyRow = -4.5f;
// Three-quarter view: the faces turned towards the camera, the sides still showing.
constexpr float kFacing = 155;

void BuildModelsScene(engine::World& w) {
    auto& env = render::Renderer::Of(w).environment;
    env.skyGradient = true;
    env.fogMode = render::FogMode::None;

    engine::GameObject* eye = w.CreateObject("Main Camera");
    eye->SetTag("MainCamera");
    eye->transform().SetPosition({0, 9.5f, -20.0f});
    eye->transform().LookAt({0, 0.6f, 3.0f});
    eye->AddComponent<render::Camera>()->fieldOfView = 52;

    auto ground = std::make_shared<render::Material>("PreviewGround");
    ground->color = render::Rgba8(120, 200, 90);
    w.CreateObject("Ground")->AddComponent<render::MeshRenderer>(render::shapes::Plane(400, 400), ground);

    for (int t = 0; t < kAnimalTypeCount; ++t) {
        const auto type = static_cast<AnimalType>(t);
        const float x = (static_cast<float>(t) - 3.0f) * kColumn;
        for (int e = 0; e < kEvolutionStages; ++e) {
            engine::GameObject* model = BuildAnimal(w, type, e);
            model->transform().SetPosition({x, 0, kRows[e]});
            model->transform().SetEulerAngles({0, kFacing, 0});
            MountRider(w, *model, type, e);
        }
        engine::GameObject* baby = BuildBaby(w, type);
        baby->transform().SetPosition({x, 0, kBabyRow});
        baby->transform().SetEulerAngles({0, kFacing, 0});
        // The babies strut, so a screenshot also shows the walk's leg swing.
        baby->GetComponent<render::Animator>()->SetBool("isWalking", true);
    }
    engine::GameObject* rider = BuildRider(w);
    rider->transform().SetPosition({-2.5f * kColumn, 0.4f, kBabyRow - 0.5f});
    rider->transform().SetEulerAngles({0, kFacing, 0});
}

}  // namespace

void RegisterModelsScene(engine::World& world) { world.RegisterScene(kModelsScene, BuildModelsScene); }

}  // namespace Tarvek::content
