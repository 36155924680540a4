// The star pickup's flight into the counter, and the counter's count kept in the save.
#include <gtest/gtest.h>

#include "tests/game/rewards/widgets_fixture.h"

namespace rewards_test {
namespace {

class Stars : public WidgetsFixture {
protected:
    // Null when no star is in flight, which is how the tests see that one has landed.
    StarCollectible* Flying() { return world->FindObjectOfType<StarCollectible>(); }
};

TEST_F(Stars, APickedStarLandsAfterItsHopAndShrinkAndIsSavedAtOnce) {
    // Written before Start(), because the counter takes its number from the save while the level
    // loads.
    Saved(DataManager::STARSNUMBER, 3);
    Start();
    EXPECT_EQ(stars->StarCount(), 3);
    EXPECT_EQ(stars->textNumber->text(), "3");
    player->AddAStar();
    ASSERT_NE(Flying(), nullptr);
    // The hop (0.7 s) and the shrink (0.4 s) begin on the star's first frame, one frame in.
    Run(1.1f - kFrame);
    ASSERT_NE(Flying(), nullptr) << "still shrinking";
    EXPECT_EQ(stars->StarCount(), 3);
    EXPECT_EQ(SavedStars(), 3);
    // The earlier run made 70 steps of 1/64 s, and these two make 72. Less the one-frame lag that
    // is 71/64, or about 1.109 s, just past the 1.1 s flight.
    Run(2 * kFrame);
    EXPECT_EQ(Flying(), nullptr) << "a landed star is gone";
    EXPECT_EQ(stars->StarCount(), 4);
    EXPECT_EQ(stars->textNumber->text(), "4");
    EXPECT_EQ(SavedStars(), 4) << "every addition is saved at once";
    EXPECT_GT(stars->textNumber->transform().localScale().x, 1.0f) << "the label bounces";
    Run(0.6f);
    EXPECT_FLOAT_EQ(stars->textNumber->transform().localScale().x, 1.0f);
    EXPECT_EQ(Dumped()["stars"], 4);
}

TEST_F(Stars, TheStarHopsSevenUnitsOverThePlayerWhereverItWalks) {
    Start();
    player->AddAStar();
    StarCollectible* star = Flying();
    ASSERT_NE(star, nullptr);
    // No step has run since AddAStar(), so the star must be placed when it is created and not on
    // its first update.
    EXPECT_EQ(star->transform().position(), player->transform().position() + glm::vec3(0, 7, 0))
        << "over the player from the frame it appears in";
    // Half of the 0.7 s hop, so the height check on the child below falls in mid-flight.
    Run(0.35f);
    player->transform().SetPosition({5, 0, 20});
    world->Step(kFrame);
    EXPECT_EQ(star->transform().position(), glm::vec3(5, 7, 20));
    // Mid-hop the visual rides above its resting place; the object itself stays put.
    ASSERT_GT(star->transform().childCount(), 0);
    EXPECT_GT(star->transform().GetChild(0)->localPosition().y, 1.0f);
}

// The pickups come 0.25 s apart and a flight takes about 1.1 s, so the three stars are in the air
// together. The last run gives the third star 1.5 s in total, enough to land.
TEST_F(Stars, StarsPickedInARowEachCount) {
    Start();
    for (int i = 0; i < 3; ++i) {
        player->AddAStar();
        Run(0.25f);
    }
    Run(1.25f);
    EXPECT_EQ(stars->StarCount(), 3);
    EXPECT_EQ(SavedStars(), 3);
}

TEST_F(Stars, TheCountIsKeptAcrossARestartAndSpendingIsSavedByTheSpender) {
    Saved(DataManager::STARSNUMBER, 2);
    Start();
    player->AddAStar();
    Run(1.25f);
    ASSERT_EQ(SavedStars(), 3);
    StarCounter* counter = Registry::Of(*world).Get<StarCounter>();
    ASSERT_EQ(counter, stars) << "the counter answers the registry";
    // Removing a star changes the count and the label but writes nothing to the save. That is why
    // the restarted level below shows 3 again and not 2.
    counter->RemoveStar();
    EXPECT_EQ(counter->StarCount(), 2);
    EXPECT_EQ(stars->textNumber->text(), "2");
    EXPECT_EQ(SavedStars(), 3) << "a removal waits for the spell building's save";

    // The old world is destroyed here, so stars, player and counter point at dead objects until
    // Start() looks the widgets up again.
    NewWorld();
    Start();
    EXPECT_EQ(stars->StarCount(), 3);
    EXPECT_EQ(stars->textNumber->text(), "3");
}

TEST_F(Stars, TheCounterIsOnThePlayingScreenUnderTheTestersName) {
    Start();
    const nlohmann::json dump = Dumped();
    // The dump lists UI by object name, so renaming the label's object would break whatever looks
    // it up there.
    EXPECT_TRUE(ListedUi(dump, "textNumber"));
    EXPECT_EQ(stars->textNumber->gameObject().name(), "textNumber");
}

}  // namespace
}  // namespace rewards_test
