/*
 * Builds a world with the real content, loads the level and hands the tests pointers to the player
 * and the widgets. SetUp prepares the world but does not load the level, which leaves a test room
 * to seed the save before it calls Start(). The prefs outlive the world, so NewWorld() followed by
 * Start() plays the game again on the same save. Time moves only through world steps, made by
 * Run() or directly by a test.
 */
#pragma once
// The game's own level, headless, for the stars and the HUD's widgets: memory prefs seeded before
// the load, the shipped tuning and layouts, the services hub, and helpers to find the widgets and
// run time on in binary fractions of a second.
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
#include "game/framework/dump.h"
#include "game/framework/registry.h"
#include "game/framework/tk_bootstrapper.h"
#include "game/player/player.h"
#include "game/progression/save/data_manager.h"
#include "game/rewards/star_collectible.h"
#include "game/rewards/ui_arrow.h"
#include "game/rewards/ui_stars.h"
#include "game/rewards/ui_unlock_animal.h"
#include "game/services/ads_manager.h"
#include "game/services/tk_manager.h"

namespace rewards_test {

using namespace Tarvek;

// A power of two, so adding frames up gives exact sums and a test can aim at a single frame.
inline constexpr float kFrame = 1.0f / 64;

class WidgetsFixture : public ::testing::Test {
protected:
    engine::log::MemorySink log;
    // Declared before the world, which is handed a raw pointer to it, so the prefs are destroyed
    // after the world.
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    std::unique_ptr<engine::World> world;

    // These four are owned by the world. They are null until Start() and stale after NewWorld()
    // until the next Start().
    Player* player = nullptr;
    UIStars* stars = nullptr;
    UIArrow* arrow = nullptr;
    UIUnlockAnimal* card = nullptr;

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        NewWorld();
    }
    void TearDown() override {
        // The world goes first, so whatever it logs while closing down stays off the console.
        world.reset();
        engine::log::SetConsoleEnabled(true);
    }

    // A fresh run on the same save, as after a restart.
    void NewWorld() {
        // Resetting first destroys the old world before the new one is built, so the two never
        // share the prefs at the same time.
        world.reset();
        world = std::make_unique<engine::World>();
        world->Provide<engine::storage::Prefs>(prefs.get());
        world->Emplace<engine::Platform>(*prefs).SetScreenSize(1080, 2340);
        // The content calls return an error text, empty on success, so comparing with "" prints
        // the reason when one fails.
        ASSERT_EQ(content::InstallTuning(*world, GRAZE_ASSETS_DIR), "");
        ASSERT_EQ(content::InstallUiLayouts(*world, GRAZE_ASSETS_DIR), "");
        ASSERT_EQ(content::Register(*world), "");
        Velkit::TKBootstrapper::ExecuteTKManager(*world);
    }

    // The save's keys carry a "1" at the end, so the same suffix is added here and in
    // SavedStars(). There -1 means nothing was saved, which differs from a saved 0.
    void Saved(const std::string& key, int value) { prefs->SetInt(key + "1", value); }
    int SavedStars() const { return prefs->GetInt(std::string(DataManager::STARSNUMBER) + "1", -1); }

    // The level, run until the player rides its animal and listens.
    void Start() {
        ASSERT_TRUE(world->LoadScene(content::kLevelScene));
        Run(0.5f);
        Registry& r = Registry::Of(*world);
        player = r.Get<Player>();
        ASSERT_NE(player, nullptr);
        // Passing true includes inactive objects; the card is inactive after loading and would
        // otherwise not be found.
        stars = world->FindObjectOfType<UIStars>(true);
        arrow = world->FindObjectOfType<UIArrow>(true);
        card = world->FindObjectOfType<UIUnlockAnimal>(true);
        ASSERT_NE(stars, nullptr);
        ASSERT_NE(arrow, nullptr);
        ASSERT_NE(card, nullptr);
    }

    void Run(float seconds) {
        // Rounds up to whole frames: 0.5 s makes 32 steps and 0.35 s makes 23. The small margin
        // stops a rounding error in the argument from adding a step.
        for (float t = 0; t < seconds - 1e-6f; t += kFrame) world->Step(kFrame);
    }

    engine::GameObject* Named(const std::string& name) { return world->FindObjectByName(name); }
    engine::ui::Button* Button(const std::string& name) {
        engine::GameObject* o = Named(name);
        return o ? o->GetComponent<engine::ui::Button>() : nullptr;
    }
    int Interstitials() const {
        Velkit::TKManager* hub = Registry::Of(*world).Get<Velkit::TKManager>();
        // Gives -1 when there is no hub or ads manager.
        return hub && hub->adsManager ? hub->adsManager->interstitialRequests : -1;
    }
    nlohmann::json Dumped() {
        nlohmann::json out;
        Dump::Of(*world).Write(*world, out);
        return out;
    }
    bool ListedUi(const nlohmann::json& dump, const std::string& name) {
        // The dump must hold a "ui" entry, because reading a missing key from a const json object
        // is undefined. An entry without a name counts as an empty one.
        for (const auto& entry : dump["ui"])
            if (entry.value("name", "") == name) return true;
        return false;
    }
};

}  // namespace rewards_test
