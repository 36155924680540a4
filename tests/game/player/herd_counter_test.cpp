// The herd counter: the number it shows and the bounce at each change.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "game/rewards/ui_babies_number.h"

namespace {

using Tarvek::UIBabiesNumber;

// Puts a canvas in a bare world with one text label under it and the counter on the canvas, so a
// test drives the bounce purely by stepping time. The bounce scales the label's transform, which
// is why Scale reads it there.
struct HerdCounter : testing::Test {
    engine::World world;
    engine::ui::Text* label = nullptr;
    UIBabiesNumber* counter = nullptr;

    void SetUp() override {
        engine::GameObject* canvas = engine::ui::CreateUIObject(world, "Canvas");
        canvas->AddComponent<engine::ui::Canvas>();
        engine::GameObject* node = engine::ui::CreateUIObject(world, "Text", &canvas->transform());
        label = node->AddComponent<engine::ui::Text>();
        counter = canvas->AddComponent<UIBabiesNumber>();
        counter->textNumber = label;
        world.Step(0.0f);
    }
    void Run(float seconds) {
        // Adding a half before the cast rounds to the nearest whole frame: 0.5 s gives 32 steps of
        // 1/64 s.
        for (int i = 0; i < static_cast<int>(seconds * 64 + 0.5f); ++i) world.Step(1.0f / 64);
    }
    float Scale() const { return label->transform().localScale().x; }
};

TEST_F(HerdCounter, ShowsTheNumberAndBouncesUpThenBack) {
    counter->SetUI(12);
    EXPECT_EQ(label->text(), "12");
    Run(UIBabiesNumber::kBounceTime);
    EXPECT_NEAR(Scale(), UIBabiesNumber::kBounceScale, 1e-4f);
    // Half of the way back, so the scale must lie strictly between rest and peak.
    Run(UIBabiesNumber::kBounceTime / 2);
    EXPECT_GT(Scale(), 1.0f);
    EXPECT_LT(Scale(), UIBabiesNumber::kBounceScale);
    Run(UIBabiesNumber::kBounceTime);
    EXPECT_NEAR(Scale(), 1.0f, 1e-4f);
}

TEST_F(HerdCounter, ANewNumberMidBounceStartsOverAndStillEndsAtRest) {
    counter->SetUI(1);
    Run(UIBabiesNumber::kBounceTime * 1.5f);  // on the way back
    counter->SetUI(2);
    EXPECT_EQ(label->text(), "2");
    Run(UIBabiesNumber::kBounceTime);
    EXPECT_NEAR(Scale(), UIBabiesNumber::kBounceScale, 1e-4f);
    // Longer than the way back needs, so a leftover of the first bounce would have shown itself by
    // now.
    Run(UIBabiesNumber::kBounceTime * 3);
    EXPECT_NEAR(Scale(), 1.0f, 1e-4f);
}

TEST_F(HerdCounter, NoLabelShowsNothingAndDoesNotFail) {
    counter->textNumber = nullptr;
    counter->SetUI(5);
    // Without a label the 5 is not recorded either.
    EXPECT_EQ(counter->shown(), -1);
}

}  // namespace
