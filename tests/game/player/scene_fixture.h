#pragma once
// A headless level for the player controller, the joystick and the camera rig: a real world with
// memory prefs, the platform's screen, input and gestures, a nav grid, physics, a screen canvas, and
// the registry filled by a minimal scene. The game controller sits on an inactive root: the registry
// finds it and its sub-state gates the player, while its own first frame (menus, map) stays out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/gesture.h"
#include "engine/input/input.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_grid.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/virtual_camera.h"
#include "engine/storage/prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/animals/animal.h"
#include "game/flow/game.h"
#include "game/flow/resources_manager.h"
#include "game/framework/queries.h"
#include "game/framework/registry.h"
#include "game/framework/types.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/player/ui_joystick.h"
#include "game/progression/save/data_manager.h"

namespace player_test {

using namespace Tarvek;
using engine::render::VirtualCamera;

// A binary fraction, so timers that add frame times land exactly on their marks.
inline constexpr float kFrame = 0.25f;

inline std::string TemplateOf(AnimalType type) { return std::string("Animals/") + Name(type); }

// The buildings manager as the camera rig sees it: entrances by index and the stretch of fields.
class FakeBuildings final : public engine::Component, public BuildingRow {
public:
    std::vector<engine::Ref<engine::GameObject>> entrances;
    int myState = 0;

    bool IsBuildingAlreadyUnlocked(int) const override { return false; }
    engine::Transform* UnlockBuilding(int, bool, bool) override { return nullptr; }
    engine::Transform* GetEntranceBuilding(int index) override {
        if (index < 0 || index >= static_cast<int>(entrances.size()) || !entrances[static_cast<size_t>(index)])
            return nullptr;
        return &entrances[static_cast<size_t>(index)]->transform();
    }
    int GetMyState() const override { return myState; }
};

// The game controller with its unlock sequence recorded instead of run (the buildings are not here).
class GameStandIn final : public Game {
public:
    std::vector<std::pair<int, bool>> unlocks;
    void UnlockBuilding(int index, bool withCam) override { unlocks.emplace_back(index, withCam); }
};

// The grass fields as the player sees them: strengths in play order.
class FakeFields final : public engine::Component, public FieldList {
public:
    std::vector<int> strengths;
    int FieldCount() const override { return static_cast<int>(strengths.size()); }
    int FieldStrength(int fieldIndex) const override { return strengths.at(static_cast<size_t>(fieldIndex)); }
};

class SceneFixture : public ::testing::Test {
protected:
    // Declared first so that it outlives the world and hears its teardown.
    engine::log::MemorySink log;
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    engine::Platform* platform = nullptr;
    engine::Input* input = nullptr;
    engine::NavGrid* grid = nullptr;

    // What the scene built.
    GameStandIn* game = nullptr;
    DataManager* data = nullptr;
    Player* player = nullptr;
    UiJoystick* joystick = nullptr;
    engine::ui::Image* base = nullptr;
    engine::ui::Image* knob = nullptr;
    Cam* cam = nullptr;
    engine::render::Camera* camera = nullptr;
    VirtualCamera* camPlaying = nullptr;
    VirtualCamera* camTown = nullptr;
    VirtualCamera* camUpgrading = nullptr;
    VirtualCamera* camUnlock = nullptr;

    // Scene settings a test may change before Load().
    glm::vec3 scenePlayerPosition{3, 0, 7};
    bool withUpgradingCamera = true;
    bool staticJoystick = false;
    engine::LayerMask inputLayers = engine::LayerMask(0b1011);

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        world->Provide<engine::storage::Prefs>(prefs.get());
        platform = &world->Emplace<engine::Platform>(*prefs);
        platform->SetScreenSize(1248, 2688);
        input = &world->Emplace<engine::Input>(*world);
        world->Emplace<engine::GestureHost>(*world);
        engine::NavGridSettings nav;
        nav.groundMinX = -40;
        nav.groundMaxX = 40;
        nav.groundMinZ = -40;
        grid = &world->Emplace<engine::NavGrid>(*world, nav);
        engine::PhysicsWorld::Of(*world);
        RegisterTemplates();
        world->RegisterScene("Level", [this](engine::World& w) { BuildScene(w); });
    }

    void TearDown() override {
        world.reset();
        engine::log::SetConsoleEnabled(true);
    }

    void Load() { ASSERT_TRUE(world->LoadScene("Level")); }

    // Loads the level and runs its first frame and the frame after, by which the player rides its
    // animal and listens to the joystick.
    void Start() {
        Load();
        Step(2);
    }

    void Step(int frames = 1, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) world->Step(dt);
    }

    // What a further subsystem's tests add to the level, once the fixture's own scene stands.
    virtual void ExtendScene(engine::World&) {}

    int CountObjectsNamed(const std::string& name) {
        int n = 0;
        for (engine::GameObject* root : world->activeScene().rootObjects())
            if (root->name() == name) ++n;
        return n;
    }

private:
    void RegisterTemplates() {
        auto controller = std::make_shared<engine::render::AnimatorController>("Rider");
        controller->AddParameter("Walk", engine::render::AnimatorParameterType::Trigger);
        controller->AddParameter("Idle", engine::render::AnimatorParameterType::Trigger);
        controller->AddState({"Still", engine::render::AnimatorClip{}});
        for (int i = 0; i < kAnimalTypeCount; ++i) {
            const auto type = static_cast<AnimalType>(i);
            world->RegisterTemplate(TemplateOf(type), [type, controller](engine::World& w, engine::Transform* parent) {
                engine::GameObject* root = w.CreateObject(std::string("Animal ") + Name(type), parent);
                root->AddComponent<Animal>()->myType = type;
                engine::GameObject* model = w.CreateObject("Model", &root->transform());
                model->AddComponent<engine::render::Animator>()->SetController(controller);
                return root;
            });
        }
        world->RegisterTemplate("Star", [](engine::World& w, engine::Transform* parent) {
            engine::GameObject* star = w.CreateObject("Star", parent);
            star->transform().SetPosition({0, 2, 0});
            return star;
        });
    }

    void BuildScene(engine::World& w) {
        engine::GameObject* controller = w.CreateObject("Game");
        controller->SetActive(false);
        game = controller->AddComponent<GameStandIn>();
        data = w.CreateObject("DataManager")->AddComponent<DataManager>();
        w.CreateObject("ResourcesManager")->AddComponent<ResourcesManager>();

        engine::GameObject* canvas = engine::ui::CreateUIObject(w, "Canvas");
        canvas->AddComponent<engine::ui::Canvas>();
        engine::GameObject* pad = engine::ui::CreateUIObject(w, "Joystick", &canvas->transform());
        engine::ui::RectTransformOf(*pad).Stretch();
        engine::GameObject* ring = engine::ui::CreateUIObject(w, "Bg", &pad->transform());
        base = ring->AddComponent<engine::ui::Image>();
        engine::GameObject* point = engine::ui::CreateUIObject(w, "Point", &ring->transform());
        knob = point->AddComponent<engine::ui::Image>();
        joystick = pad->AddComponent<UiJoystick>();
        joystick->isStatic = staticJoystick;
        joystick->iBg = base;
        joystick->iPoint = knob;

        engine::GameObject* body = w.CreateObject("Player");
        body->transform().SetPosition(scenePlayerPosition);
        body->AddComponent<engine::NavAgent>();
        player = body->AddComponent<Player>();
        player->_joystick = joystick;
        for (int i = 0; i < kAnimalTypeCount; ++i)
            player->animalTemplates[static_cast<size_t>(i)] = TemplateOf(static_cast<AnimalType>(i));
        player->starObject = "Star";

        engine::GameObject* rig = w.CreateObject("Cam");
        engine::GameObject* lens = w.CreateObject("Main Camera", &rig->transform());
        camera = lens->AddComponent<engine::render::Camera>();
        lens->AddComponent<engine::render::CameraBrain>()->defaultBlend = 0;
        auto virtualCamera = [&](const char* name) {
            return w.CreateObject(name, &rig->transform())->AddComponent<VirtualCamera>();
        };
        camPlaying = virtualCamera("CamPlaying");
        camTown = virtualCamera("CamTown");
        camUpgrading = withUpgradingCamera ? virtualCamera("CamUpgrading") : nullptr;
        camUnlock = virtualCamera("CamUnlock");
        camPlaying->SetFollow(body);
        cam = rig->AddComponent<Cam>();
        cam->inputLayerMask = inputLayers;
        cam->tkCamera = camera;
        cam->camPlaying = camPlaying;
        cam->camTown = camTown;
        cam->camUpgrading = camUpgrading;
        cam->camUnlock = camUnlock;
        ExtendScene(w);
    }
};

}  // namespace player_test
