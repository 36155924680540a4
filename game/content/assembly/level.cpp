#include "game/content/assembly/level.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/shapes.h"
#include "engine/render/virtual_camera.h"
#include "game/animals/animal.h"
#include "game/animals/animal_kinds.h"
#include "game/content/assembly/fire_bonus.h"
#include "game/content/assembly/hud_scene.h"
#include "game/content/assembly/town.h"
#include "game/content/assembly/widgets.h"
#include "game/content/data/models.h"
#include "game/content/data/tuning.h"
#include "game/fields/grass_fields.h"
#include "game/fields/grass_manager.h"
#include "game/framework/types.h"
#include "game/player/cam.h"
#include "game/player/herd.h"
#include "game/player/herd_view_lift.h"
#include "game/player/player.h"
#include "game/player/trigger_cam.h"
#include "game/player/ui_joystick.h"
#include "game/progression/stats/stats_manager.h"

namespace Tarvek::content {
namespace {

using engine::render::Rgba8;

// The strip the game is played on: fields in the middle band, the town on the near end.
constexpr float kGroundHalfWidth = 60;
constexpr float kGroundLength = 1600;
constexpr float kTownDepth = 40;  // the town lies at z < 0, the fields start at z = 0
// From an opening entrance: where the unlock view stands, and the point it looks at (the building's
// middle, behind the entrance).
constexpr glm::vec3 kUnlockViewOffset{21, 11, -10};
constexpr glm::vec3 kUnlockViewFocus{-4.5f, 4, 1};

engine::GameObject* Flat(engine::World& w, const char* name, glm::vec2 size, glm::vec3 at, engine::render::Color c,
                         engine::Transform* parent) {
    auto* o = w.CreateObject(name, parent);
    o->transform().SetPosition(at);
    auto material = std::make_shared<engine::render::Material>(name);
    material->color = c;
    o->AddComponent<engine::render::MeshRenderer>(engine::render::shapes::Plane(size.x, size.y), material);
    return o;
}

void BuildGround(engine::World& w) {
    auto* ground = w.CreateObject("Ground");
    Flat(w, "Meadow", {2 * kGroundHalfWidth, kGroundLength}, {0, 0, kGroundLength / 2 - kTownDepth},
         Rgba8(122, 196, 82), &ground->transform());
    // The band the fields grow on, a touch lighter so the player reads where to go.
    Flat(w, "FieldBand", {22, kGroundLength}, {0, 0.01f, kGroundLength / 2}, Rgba8(140, 210, 92), &ground->transform());
    // The town square and its road.
    // The town's square on the building side, and the dirt road out of town onto the fields.
    Flat(w, "TownSquare", {22, kTownDepth - 6}, {-21, 0.02f, -kTownDepth / 2}, Rgba8(214, 196, 160),
         &ground->transform());
    Flat(w, "Road", {5, kTownDepth}, {0, 0.03f, -kTownDepth / 2}, Rgba8(214, 184, 130), &ground->transform());
}

engine::render::VirtualCamera* VirtualCam(engine::World& w, const char* name, engine::Transform* rig, glm::vec3 at,
                                          float fov) {
    auto* o = w.CreateObject(name, rig);
    o->transform().SetPosition(at);
    auto* v = o->AddComponent<engine::render::VirtualCamera>();
    v->fieldOfView = fov;
    return v;
}

}  // namespace

std::string AnimalTemplatePath(int species) { return std::string("Animals/") + Name(static_cast<AnimalType>(species)); }

void RegisterAnimalTemplates(engine::World& world) {
    for (int i = 0; i < kAnimalTypeCount; ++i) {
        const auto type = static_cast<AnimalType>(i);
        world.RegisterTemplate(AnimalTemplatePath(i), [type](engine::World& w, engine::Transform* parent) {
            engine::GameObject* root = w.CreateObject(fmt::format("Animal {}", Name(type)), parent);
            // The species' own rules with the designer's numbers; a world without tuning (a test of
            // something else) gets the defaults.
            const auto* tuning = w.Get<Tuning>();
            SpeciesTuning defaults;
            defaults.type = type;
            Animal* animal = AddSpeciesAnimal(*root, type, tuning ? tuning->Species(type) : defaults);
            engine::GameObject* model = BuildAnimal(w, type, 0, &root->transform());
            animal->characerModel = MountRider(w, *model, type, 0);
            AttachAnimalPanel(w, *root);
            return root;
        });
    }
}

LevelObjects BuildLevelWorld(engine::World& w) {
    auto& env = engine::render::Renderer::Of(w).environment;
    env.skyGradient = true;
    env.fogMode = engine::render::FogMode::Linear;
    env.fogStart = 60;
    env.fogEnd = 170;
    BuildGround(w);

    // The progression rules and the tuning holder; their execution orders place them around the
    // components that start with them (see StatsManager::kExecutionOrder).
    auto* tuningHolder = w.CreateObject("TestStatsUtils")->AddComponent<TestStatsUtils>();
    auto* stats = w.CreateObject("StatsManager")->AddComponent<StatsManager>();

    UiJoystick* joystick = BuildJoystick(w);

    // The player: its nav agent, its body for the trigger volumes, and the animal it rides.
    engine::GameObject* body = w.CreateObject("Player");
    body->transform().SetPosition({0, 0, -12});
    // Steered toward a point one unit ahead every frame: braking for that point would hold every
    // species, upgrade and dash to the same walking pace.
    body->AddComponent<engine::NavAgent>()->autoBraking = false;
    body->AddComponent<engine::KinematicBody>();
    auto* capsule = body->AddComponent<engine::CapsuleCollider>();
    capsule->SetRadius(0.9f);
    capsule->SetHeight(2.2f);
    capsule->SetCenter({0, 1.1f, 0});
    auto* player = body->AddComponent<Player>();
    player->_joystick = joystick;
    for (int i = 0; i < kAnimalTypeCount; ++i) player->animalTemplates[static_cast<size_t>(i)] = AnimalTemplatePath(i);
    player->starObject = kStarTemplate;

    // The camera rig: the wide town view, the close follow view, the station view, the unlock view.
    engine::GameObject* rig = w.CreateObject("Cam");
    engine::GameObject* lens = w.CreateObject("Main Camera", &rig->transform());
    lens->SetTag("MainCamera");
    auto* camera = lens->AddComponent<engine::render::Camera>();
    camera->farClipPlane = 400;
    lens->AddComponent<engine::render::CameraBrain>()->defaultBlend = 1.0f;
    auto* camPlaying = VirtualCam(w, "CamPlaying", &rig->transform(), {0, 14, -24}, 50);
    camPlaying->followOffset = {0, 17, -11};
    camPlaying->lookAtOffset = {0, 0, 9};
    camPlaying->followDamping = 0.25f;
    camPlaying->SetFollow(body);
    camPlaying->SetLookAt(body);
    // Higher as the towers grow, so they never hide the rider.
    auto* lift = camPlaying->gameObject().AddComponent<HerdViewLift>();
    lift->view = camPlaying;
    lift->herdOwner = player;
    lift->baseOffset = camPlaying->followOffset;
    auto* camTown = VirtualCam(w, "CamTown", &rig->transform(), {0, 24, -46}, 50);
    camTown->followOffset = {0, 15, -24};
    camTown->lookAtOffset = {0, 0, 16};
    camTown->followDamping = 0.6f;
    camTown->SetFollow(body);
    camTown->SetLookAt(body);
    auto* camUpgrading = VirtualCam(w, "CamUpgrading", &rig->transform(), {-14, 9, -22}, 45);
    camUpgrading->SetLookAt(body);
    // The unlock view follows the opening entrance from the road, turned to take in the whole building.
    auto* camUnlock = VirtualCam(w, "CamUnlock", &rig->transform(), kUnlockViewOffset, 45);
    camUnlock->followOffset = kUnlockViewOffset;
    camUnlock->transform().LookAt(kUnlockViewFocus);
    camUnlock->SetPriority(1);
    auto* cam = rig->AddComponent<Cam>();
    cam->tkCamera = camera;
    cam->camPlaying = camPlaying;
    cam->camTown = camTown;
    cam->camUpgrading = camUpgrading;
    cam->camUnlock = camUnlock;

    // Walking out of the town onto the fields crosses this volume: the follow view takes over.
    engine::GameObject* gate = w.CreateObject("TriggerCamFields");
    gate->transform().SetPosition({0, 1, -2});
    auto* volume = gate->AddComponent<engine::BoxCollider>();
    volume->SetSize({2 * kGroundHalfWidth, 4, 2});
    volume->SetTrigger(true);
    gate->AddComponent<TriggerCam>()->isTriggerDown = false;

    // The row of buildings beside the fields.
    BuildTown(w);

    // The herd that follows the player, and the fields it grazes.
    BuildHerd(w, *player);
    ConnectBonuses(w, *player, *stats);
    if (const auto* tuning = w.Get<Tuning>()) {
        BuildGrassFields(w, *tuning, tuning->grass.spaceX, tuning->grass.fieldWidth);
    } else {
        engine::log::Error("Level: no tuning was installed, so the level has no grass fields");
    }
    return {player, cam, tuningHolder};
}

}  // namespace Tarvek::content
