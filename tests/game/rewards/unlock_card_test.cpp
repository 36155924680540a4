// The card that announces a new species: grows in, holds the player, dismissed after its grow-in.
#include <gtest/gtest.h>

#include "tests/game/rewards/widgets_fixture.h"

namespace rewards_test {
namespace {

class UnlockCard : public WidgetsFixture {};

// Walks the card through its whole life in one run: hidden, growing, ready, dismissed, shrunk. The
// later checks depend on the time already spent, so a change to one Run() shifts the rest.
TEST_F(UnlockCard, ShowsTheSpeciesAndHoldsThePlayerUntilDismissedAfterItsGrowIn) {
    Start();
    ASSERT_FALSE(card->gameObject().activeInHierarchy());
    EXPECT_FALSE(ListedUi(Dumped(), "ButtonUnlockCard"));
    player->ShowUiUnlock(AnimalType::DONKEY);
    EXPECT_TRUE(card->gameObject().activeInHierarchy());
    EXPECT_TRUE(player->cantMove);
    EXPECT_EQ(card->animalUnlockedName->text(), "DONKEY");
    // The pictures are indexed by species, and exactly the one at the unlocked species' index may
    // be active.
    for (int i = 0; i < kAnimalTypeCount; ++i)
        EXPECT_EQ(card->spritesAnimal[static_cast<size_t>(i)]->activeSelf(), i == static_cast<int>(AnimalType::DONKEY))
            << Name(static_cast<AnimalType>(i));
    engine::ui::Button* dismiss = Button("ButtonUnlockCard");
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss, card->button.get());

    // Pressed during the grow-in, nothing happens.
    const int before = Interstitials();
    Run(0.5f);
    dismiss->Click();
    world->Step(kFrame);
    EXPECT_TRUE(player->cantMove);
    // Ad requests are compared with the number taken before the click, so requests made earlier do
    // not matter.
    EXPECT_EQ(Interstitials(), before);
    EXPECT_LT(card->transform().localScale().x, 1.0f);
    // The text "5" is logged when the grow-in ends. Its absence here and presence after the next
    // half second place that end between the two checks.
    EXPECT_FALSE(log.Contains("5"));

    Run(0.5f);
    EXPECT_FLOAT_EQ(card->transform().localScale().x, 1.0f);
    EXPECT_TRUE(dismiss->interactable());
    EXPECT_TRUE(log.Contains("5"));
    EXPECT_TRUE(ListedUi(Dumped(), "ButtonUnlockCard"));

    // No ad can show here, so the player is free at once and the card shrinks away.
    dismiss->Click();
    // The request is counted even though no ad appears, and the player is released in the same
    // call, before another step.
    EXPECT_EQ(Interstitials(), before + 1);
    EXPECT_FALSE(player->cantMove);
    // The two extra frames let the shrink run past its end, so the scale can be compared with
    // exactly 0.
    Run(UIUnlockAnimal::kShrinkTime + 2 * kFrame);
    EXPECT_FLOAT_EQ(card->transform().localScale().x, 0.0f);
    EXPECT_FALSE(ListedUi(Dumped(), "ButtonUnlockCard"));
}

TEST_F(UnlockCard, TheGameControllersLevelCheckShowsIt) {
    Start();
    Game* controller = Registry::Of(*world).Get<Game>();
    ASSERT_NE(controller, nullptr);
    // Raised as the controller's event, which shows that the unlock reaches the card without a
    // call from the test to the player.
    controller->onShowUiUnlock.Invoke(AnimalType::SHEEP);
    EXPECT_TRUE(card->gameObject().activeInHierarchy());
    EXPECT_EQ(card->animalUnlockedName->text(), "SHEEP");
}

TEST_F(UnlockCard, AnUnlockWhileTheCardShowsPresentsTheNextSpecies) {
    Start();
    player->ShowUiUnlock(AnimalType::DONKEY);
    // Longer than the grow-in, so the first card is fully open before it is dismissed.
    Run(1.25f);
    card->Desactivate();
    Run(0.1f);
    // Arrives while the first card is still shrinking. That shrink has to be dropped, or its end
    // would hide the card that now shows the second species. The button is locked again until the
    // new grow-in is over.
    player->ShowUiUnlock(AnimalType::TIGER);
    EXPECT_TRUE(player->cantMove) << "held again for the next card";
    EXPECT_FALSE(card->button->interactable());
    EXPECT_EQ(card->animalUnlockedName->text(), "TIGER");
    Run(1.25f);
    EXPECT_TRUE(card->gameObject().activeInHierarchy()) << "the earlier shrink no longer hides it";
    EXPECT_FLOAT_EQ(card->transform().localScale().x, 1.0f);
    EXPECT_TRUE(card->button->interactable());
}

}  // namespace
}  // namespace rewards_test
