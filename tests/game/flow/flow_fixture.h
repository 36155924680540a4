#pragma once
// A headless level for the game flow: a real world with memory prefs, input, the platform's screen
// and a nav grid; the services hub from the game's own "TKManager" template; six map templates; a
// scene with the game controller, the save store, the map loader, the player, the camera rig, the
// four menus, and stand-ins for the buildings row and the species' stats.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_grid.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/virtual_camera.h"
#include "engine/storage/prefs.h"
#include "engine/ui/ui.h"
#include "game/content/assembly/content.h"
#include "game/content/data/ui_layouts.h"
#include "game/flow/game.h"
#include "game/flow/map.h"
#include "game/flow/menu_views.h"
#include "game/flow/resources_manager.h"
#include "game/framework/queries.h"
#include "game/framework/registry.h"
#include "game/framework/tk_bootstrapper.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/progression/save/data_manager.h"
#include "game/services/journal.h"
#include "game/services/tk_manager.h"

namespace flow_test {

using namespace Tarvek;

// A binary fraction, so the delayed calls land exactly on their marks.
inline constexpr float kFrame = 0.25f;
inline constexpr int kMaps = 6;

// The row of buildings as the game controller and the camera rig see it.
class FakeBuildings final : public engine::Component, public BuildingRow {
public:
    std::set<int> open;
    std::vector<std::pair<int, bool>> unlocks;  // (index, animated), in order
    engine::Ref<engine::GameObject> entrance;

    bool IsBuildingAlreadyUnlocked(int index) const override { return open.count(index) > 0; }
    engine::Transform* UnlockBuilding(int index, bool anim, bool save) override {
        EXPECT_TRUE(save);
        open.insert(index);
        unlocks.emplace_back(index, anim);
        return &entrance->transform();
    }
    engine::Transform* GetEntranceBuilding(int) override { return &entrance->transform(); }
    int GetMyState() const override { return 0; }
};

class FakeStats final : public engine::Component, public SpeciesRoster {
public:
    std::vector<std::string> calls;
    void UnlockAnimal(AnimalType type) override { calls.push_back(std::string("unlock ") + Name(type)); }
    void MarkAnimalLocked(AnimalType type) override { calls.push_back(std::string("lock ") + Name(type)); }
};

class FlowFixture : public ::testing::Test {
protected:
    engine::log::MemorySink log;
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    std::string journalPath;
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    engine::Input* input = nullptr;

    // What the scene built (valid until the next load).
    Game* game = nullptr;
    DataManager* data = nullptr;
    ResourcesManager* maps = nullptr;
    Player* player = nullptr;
    Cam* cam = nullptr;
    engine::render::VirtualCamera* camUnlock = nullptr;
    FakeBuildings* buildings = nullptr;
    FakeStats* stats = nullptr;
    MenuViews menus;

    // Every state the game controller entered, in order.
    std::vector<States> entered;

    int ignoreFirstMapRandom = 2;

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        journalPath = ::testing::TempDir() + "flow_journal_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl";
        std::remove(journalPath.c_str());
        world->Provide<engine::storage::Prefs>(prefs.get());
        world->Emplace<engine::Platform>(*prefs).SetScreenSize(1248, 2688);
        input = &world->Emplace<engine::Input>(*world);
        world->Emplace<Velkit::Journal>(journalPath);
        engine::NavGridSettings nav;
        nav.groundMinX = -40;
        nav.groundMaxX = 40;
        nav.groundMinZ = -40;
        world->Emplace<engine::NavGrid>(*world, nav);
        // The menus are laid out as the game ships them.
        ASSERT_EQ(content::InstallUiLayouts(*world, GRAZE_ASSETS_DIR), "");
        ASSERT_EQ(content::Register(*world), "");
        for (int i = 0; i < kMaps; ++i) {
            world->RegisterTemplate("Maps/Map" + std::to_string(i), [i](engine::World& w, engine::Transform* parent) {
                engine::GameObject* root = w.CreateObject("Map" + std::to_string(i), parent);
                root->AddComponent<Map>();
                return root;
            });
        }
        Velkit::TKBootstrapper::ExecuteTKManager(*world);
        world->RegisterScene("FlowLevel", [this](engine::World& w) { BuildScene(w); });
    }

    void TearDown() override {
        world.reset();
        std::remove(journalPath.c_str());
        engine::log::SetConsoleEnabled(true);
    }

    void Load() { ASSERT_TRUE(world->LoadScene("FlowLevel")); }
    // Loads the level and runs its first frame.
    void Start() {
        Load();
        Step();
    }
    void Step(int frames = 1, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) world->Step(dt);
    }

    // The hub's game reports, as the analytics journal has them: "started 1", "finished WIN 1".
    std::vector<std::string> GameReports() const {
        std::vector<std::string> out;
        std::ifstream in(journalPath);
        for (std::string line; std::getline(in, line);) {
            const auto j = nlohmann::json::parse(line);
            if (j["event"] == "game_started") out.push_back("started " + std::to_string(j["level"].get<int>()));
            if (j["event"] == "game_finished")
                out.push_back("finished " + j["status"].get<std::string>() + " " +
                              std::to_string(j["level"].get<int>()));
        }
        return out;
    }

    // The menus showing now, by name.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (AMenu* m : std::initializer_list<AMenu*>{menus.home, menus.game, menus.lose, menus.win})
            if (m->IsDisplayed()) out.push_back(m->gameObject().name());
        return out;
    }

    // The maps under the game controller (run a frame after a rebuild: the old one goes at its end).
    std::vector<std::string> MapsUnderGame() const {
        std::vector<std::string> out;
        const engine::Transform& t = game->transform();
        for (int i = 0; i < t.childCount(); ++i)
            if (t.GetChild(i)->gameObject().GetComponent<Map>()) out.push_back(t.GetChild(i)->gameObject().name());
        return out;
    }

    // A real press and release in the middle of the button, one frame each.
    void Tap(engine::ui::Button& button) {
        const engine::render::Rect r = button.rectTransform().screenRect();
        const glm::vec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        input->PointerDown(7, centre.x, centre.y);
        Step();
        input->PointerUp(7, centre.x, centre.y);
        Step();
    }

private:
    void BuildScene(engine::World& w) {
        engine::GameObject* controller = w.CreateObject("Game");
        game = controller->AddComponent<Game>();
        game->onStateChange.Subscribe([this](States s) { entered.push_back(s); });
        data = w.CreateObject("DataManager")->AddComponent<DataManager>();
        maps = w.CreateObject("ResourcesManager")->AddComponent<ResourcesManager>();
        maps->numberMaps = kMaps;
        maps->ignoreFirstMapRandom = ignoreFirstMapRandom;

        engine::GameObject* body = w.CreateObject("Player");
        body->AddComponent<engine::NavAgent>();
        player = body->AddComponent<Player>();

        engine::GameObject* rig = w.CreateObject("Cam");
        engine::GameObject* lens = w.CreateObject("Main Camera", &rig->transform());
        auto* camera = lens->AddComponent<engine::render::Camera>();
        lens->AddComponent<engine::render::CameraBrain>()->defaultBlend = 0;
        auto virtualCamera = [&](const char* name) {
            return w.CreateObject(name, &rig->transform())->AddComponent<engine::render::VirtualCamera>();
        };
        cam = rig->AddComponent<Cam>();
        cam->tkCamera = camera;
        cam->camPlaying = virtualCamera("CamPlaying");
        cam->camTown = virtualCamera("CamTown");
        camUnlock = virtualCamera("CamUnlock");
        cam->camUnlock = camUnlock;

        engine::GameObject* row = w.CreateObject("Buildings");
        buildings = row->AddComponent<FakeBuildings>();
        buildings->entrance = w.CreateObject("Entrance", &row->transform());
        Registry::Of(w).Set<BuildingRow>(buildings, buildings);
        stats = w.CreateObject("Stats")->AddComponent<FakeStats>();
        Registry::Of(w).Set<SpeciesRoster>(stats, stats);

        menus = BuildMenus(w);
        game->menuHome = menus.home;
        game->menuGame = menus.game;
        game->menuLose = menus.lose;
        game->menuWin = menus.win;
    }
};

}  // namespace flow_test
