#pragma once
// The game's own level, headless, for the upgrade station: memory prefs seeded before the load, the
// shipped tuning and layouts, the services hub, and helpers to open building 0, walk in, tap the
// station's buttons by name and run time on in binary fractions of a second.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/storage/prefs.h"
#include "engine/ui/button.h"
#include "game/content/assembly/content.h"
#include "game/content/data/tuning.h"
#include "game/content/data/ui_layouts.h"
#include "game/flow/game.h"
#include "game/framework/registry.h"
#include "game/framework/tk_bootstrapper.h"
#include "game/player/cam.h"
#include "game/player/herd.h"
#include "game/player/player.h"
#include "game/progression/save/data_manager.h"
#include "game/progression/stats/stats_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/tk_manager.h"
#include "game/station/ui_upgrade_character.h"
#include "game/station/ui_upgrades_animal.h"
#include "game/station/upgrade_station.h"

namespace station_test {

using namespace Tarvek;

inline constexpr float kFrame = 1.0f / 64;

class StationFixture : public ::testing::Test {
protected:
    engine::log::MemorySink log;
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();

    Player* player = nullptr;
    DataManager* data = nullptr;
    StatsManager* stats = nullptr;
    UpgradePlace* station = nullptr;
    UIUpgradesAnimal* carousel = nullptr;

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        world->Provide<engine::storage::Prefs>(prefs.get());
        world->Emplace<engine::Platform>(*prefs).SetScreenSize(1080, 2340);
        ASSERT_EQ(content::InstallTuning(*world, GRAZE_ASSETS_DIR), "");
        ASSERT_EQ(content::InstallUiLayouts(*world, GRAZE_ASSETS_DIR), "");
        ASSERT_EQ(content::Register(*world), "");
        Velkit::TKBootstrapper::ExecuteTKManager(*world);
    }
    void TearDown() override {
        world.reset();
        engine::log::SetConsoleEnabled(true);
    }

    // A saved value, as an earlier run left it (before Start).
    void Saved(const std::string& key, int value) { prefs->SetInt(key + "1", value); }
    void SavedHerd(int babies) { Saved(DataManager::LITTLEANIMALNUMBER, babies); }
    void SavedLevel(AnimalType type, int level) {
        Saved(DataManager::LEVELANIMAL + std::to_string(static_cast<int>(type)), level);
    }

    // The level with building 0 open, run until the carousel has centred the ridden species.
    void Start() {
        Saved(std::string(DataManager::BUILDINGUNLOCK) + "0", 1);
        ASSERT_TRUE(world->LoadScene(content::kLevelScene));
        Run(UIUpgradesAnimal::kFirstCentreDelay + 0.25f);
        Registry& r = Registry::Of(*world);
        player = r.Get<Player>();
        data = r.Get<DataManager>();
        stats = r.Get<StatsManager>();
        engine::GameObject* building = world->FindObjectByName("UpgradePlace");
        ASSERT_NE(building, nullptr);
        station = building->GetComponent<UpgradePlace>();
        ASSERT_NE(station, nullptr);
        carousel = world->FindObjectOfType<UIUpgradesAnimal>();
        ASSERT_NE(carousel, nullptr);
        ASSERT_NE(player, nullptr);
    }

    void Run(float seconds) {
        for (float t = 0; t < seconds - 1e-6f; t += kFrame) world->Step(kFrame);
    }

    // Walks in as the entrance zone lets the player in, and waits for the carousel to open.
    void Enter() {
        ASSERT_TRUE(station->myEnter);
        station->myEnter->PlayerEnters();
        Run(EnterUpgradePlace::kCarouselDelay + 0.25f);
    }

    template <class T = engine::ui::Button>
    T* Named(const std::string& name) {
        engine::GameObject* o = world->FindObjectByName(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
    engine::ui::Button* Button(const std::string& name) {
        auto* b = Named(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // A tap from code: the button's click, when it takes one; then a frame.
    void Tap(const std::string& name) {
        if (engine::ui::Button* b = Button(name)) b->Click();
        world->Step(kFrame);
    }
    CustomButton* Pay(AnimalType type) {
        return Named<CustomButton>("CustomButton" + std::to_string(static_cast<int>(type)));
    }
    AnimalToFill* Slot(AnimalType type) { return carousel->slot(static_cast<int>(type)); }
    AnimalType Ridden() const { return player->currentAnimal ? player->currentAnimal->myType : AnimalType::DRAGON; }
    std::string RiddenModel() const {
        return player->currentAnimal && player->currentAnimal->animalModel ? player->currentAnimal->animalModel->name()
                                                                           : "";
    }
    int Herd() const { return static_cast<int>(player->babies.size()); }
    Game* Controller() const { return Registry::Of(*world).Get<Game>(); }
    int Interstitials() const {
        Velkit::TKManager* hub = Registry::Of(*world).Get<Velkit::TKManager>();
        return hub && hub->adsManager ? hub->adsManager->interstitialRequests : -1;
    }
};

}  // namespace station_test
