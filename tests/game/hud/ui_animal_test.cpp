/*
 * Checks that an animal's panel follows the animal: eating moves the gauge, a blade that is too
 * tough raises the hint, and a dream colour opens a bubble for a while. The fixture installs
 * layouts, tuning and a layer name, registers the content and then builds the animal from its
 * template. Tests act on the animal, its fill event or the panel itself, step the world in fixed
 * frames where something is animated, and read the widgets back. The rider context answers the
 * animal's questions with fixed values, so no player or level is needed.
 */
#include "game/hud/ui_animal.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "game/animals/animal.h"
#include "game/content/assembly/content.h"
#include "game/content/assembly/level.h"
#include "game/content/data/tuning.h"
#include "game/content/data/ui_layouts.h"

namespace Tarvek {
namespace {

// What the animal asks of the game while it eats, answered by a player who never upgrades.
struct QuietRide final : AnimalRider, AnimalProgress, AnimalEvolutions, AnimalHaptics {
    float previous = 1000;  // every field reached already
    float PreviousStrength() const override { return previous; }
    void SetPreviousStrength(float s) override { previous = s; }
    float RewardSpeed() const override { return 0; }
    void SetMultiplierSpeed(float) override {}
    void AddBaby(AnimalType) override {}
    bool IsCurrentAnimal(const Animal&) const override { return true; }
    AnimalType PreviousAnimal() const override { return AnimalType::COW; }
    void ResetPlayerPos() override {}
    void ChangeToAnimal(AnimalType) override {}
    void Win() override {}
    int CurrentFieldMax() const override { return 0; }
    bool IsBuildingUnlocked(int) const override { return true; }
    void UnlockBuilding(int, bool) override {}
    int EvolutionNumber(AnimalType) const override { return 0; }
    std::string EvolutionModel(AnimalType, int) const override { return {}; }
    void LightImpact() override {}
};

// The cow as the level makes it, its panel included.
class AnimalPanelTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.05f;

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        // The install and register calls return an error text, and an empty one means success. A
        // failed ASSERT here makes gtest skip the test body, so no test runs with a half-built
        // panel.
        ASSERT_EQ(content::InstallUiLayouts(world, GRAZE_ASSETS_DIR), "");
        auto& tuning = world.Emplace<content::Tuning>();
        tuning.stats.difficultyMax = 20;
        tuning.stats.maxSpeedPercent = 80;
        tuning.stats.minSpeedPercent = 10;
        engine::PhysicsWorld::Of(world).layers().SetName(8, "Grass");
        ASSERT_EQ(content::Register(world), "");
        world.Build([&] {
            engine::GameObject* root = world.Instantiate(content::AnimalTemplatePath(0));
            animal = root->GetComponent<Animal>();
            // Attached inside the builder, so the animal has its context before Build gets the
            // root back.
            animal->SetContext(ride);
            return root;
        });
        ASSERT_NE(animal, nullptr);
        ui = animal->gameObject().GetComponentInChildren<UIAnimal>(true);
        ASSERT_NE(ui, nullptr);
    }
    // gtest calls this even after a fatal failure in SetUp, so console logging is back on for the
    // tests that follow.
    void TearDown() override { engine::log::SetConsoleEnabled(true); }

    void Run(float seconds) {
        // Stopping half a frame early keeps float rounding in t from adding or losing a step:
        // Run(0.15f) compares 0, 0.05 and 0.10 with 0.125 and makes three steps.
        for (float t = 0; t < seconds - kFrame * 0.5f; t += kFrame) world.Step(kFrame);
    }
    float panelScale() { return ui->panel->transform().localScale().x; }
    float bubbleScale() { return ui->though->transform().localScale().x; }
    bool hintShown() { return ui->textNeedUpgrade->gameObject().activeInHierarchy(); }

    engine::World world;
    std::shared_ptr<QuietRide> ride = std::make_shared<QuietRide>();
    Animal* animal = nullptr;
    UIAnimal* ui = nullptr;
};

TEST_F(AnimalPanelTest, EveryBladeFillsTheGaugeAndTheRemainderShowsAfterABaby) {
    EXPECT_FLOAT_EQ(ui->imageToFill->fillAmount(), 0);
    const float capacity = animal->maxCapacity;
    animal->Eat(GrassBite{0, capacity * 0.5f});
    EXPECT_FLOAT_EQ(ui->imageToFill->fillAmount(), 0.5f);
    // 0.5 + 0.75 makes 1.25 stomachs; one whole stomach is spent and 0.25 stays in the gauge.
    animal->Eat(GrassBite{0, capacity * 0.75f});
    EXPECT_FLOAT_EQ(ui->imageToFill->fillAmount(), 0.25f) << "the full stomach became a baby first";
    Run(0.5f);
    EXPECT_FLOAT_EQ(panelScale(), UIAnimal::kRestScale) << "no pop below full";
}

TEST_F(AnimalPanelTest, AFullGaugePopsAndSettles) {
    // Fires the event directly, so the gauge sees exactly 1 and the animal does not spend a full
    // stomach first.
    animal->onFillAmount.Invoke(1.0f);
    EXPECT_FLOAT_EQ(ui->imageToFill->fillAmount(), 1);
    float peak = 0;
    // Three frames are 0.15 s, the growing half of the pop; the next 0.15 s bring the panel back
    // to rest.
    for (int i = 0; i < 3; ++i) {
        world.Step(kFrame);
        peak = std::max(peak, panelScale());
    }
    EXPECT_NEAR(peak, UIAnimal::kPopScale, 1e-3f) << "at its largest after the first half";
    Run(0.15f);
    EXPECT_NEAR(panelScale(), UIAnimal::kRestScale, 1e-3f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(panelScale(), UIAnimal::kRestScale);
}

TEST_F(AnimalPanelTest, TheHintAnswersOnlyAChange) {
    EXPECT_FALSE(hintShown());
    animal->Eat(GrassBite{100, 0});  // far tougher than the cow
    EXPECT_TRUE(hintShown());
    EXPECT_TRUE(ui->istextShowed);
    // Hidden behind its back: the same answer again does not show it a second time.
    ui->textNeedUpgrade->gameObject().SetActive(false);
    // SetActive went past UiNeedUpgrade, so istextShowed is still true and this call is no change.
    ui->UiNeedUpgrade(true);
    EXPECT_FALSE(hintShown());
    // A false clears the flag, which makes the next true a change that shows the text again.
    ui->UiNeedUpgrade(false);
    EXPECT_FALSE(ui->istextShowed);
    ui->UiNeedUpgrade(true);
    EXPECT_TRUE(hintShown());
    animal->ShowUI();  // the player cleared it
    EXPECT_FALSE(hintShown());
}

TEST_F(AnimalPanelTest, TheAnimalDreamsOfTheNextFieldsColourInTheBubble) {
    const glm::vec4 grass(0.2f, 0.6f, 0.1f, 1);
    // Read from the widget, so the test does not depend on the colour the layout starts with.
    const glm::vec4 before = ui->grassDream->color();
    // The checks fall at 0.6, 0.9, 1.9, 4.4 and 5.5 s after this call: still waiting, coloured and
    // growing, fully open, still open, closed.
    animal->DreamColor(grass);
    Run(0.6f);
    EXPECT_EQ(ui->grassDream->color(), before) << "the dream waits a moment";
    EXPECT_FLOAT_EQ(bubbleScale(), 0);
    Run(0.3f);
    EXPECT_EQ(ui->grassDream->color(), grass);
    EXPECT_GT(bubbleScale(), 0);
    Run(1.0f);
    EXPECT_FLOAT_EQ(bubbleScale(), UIAnimal::kBubbleOpenScale);
    Run(2.5f);  // 4.4 s after the call: still dreaming
    EXPECT_FLOAT_EQ(bubbleScale(), UIAnimal::kBubbleOpenScale);
    Run(1.1f);
    EXPECT_FLOAT_EQ(bubbleScale(), 0) << "closed 3 s after it opened";
}

TEST_F(AnimalPanelTest, BuildingsHideThePanelAndGiveItBack) {
    animal->ShowUIAnimal(false);
    // activeSelf reads the panel object's own switch, whatever state its parents are in.
    EXPECT_FALSE(ui->gameObject().activeSelf());
    animal->ShowUIAnimal(true);
    EXPECT_TRUE(ui->gameObject().activeSelf());
}

}  // namespace
}  // namespace Tarvek
