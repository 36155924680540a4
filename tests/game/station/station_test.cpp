// The upgrade station in the game's own level: the slots' prices and steps against the herd, the
// purchase handing babies over and riding the species, evolutions, the carousel, pending unlocks,
// the character panel, leaving.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/input/input.h"
#include "game/animals/animal.h"
#include "tests/game/station/station_fixture.h"
#include "tests/support/allocation_counter.h"

namespace station_test {
namespace {

// The unicorn is offered to every fresh install; these runs have had it already, so nothing waits
// to be presented unless a case says so.
class Station : public StationFixture {
protected:
    // The unicorn's level goes into the prefs, not into a running game. Start loads the scene
    // later, so a case can still add or overwrite saved values after this and before it calls
    // Start.
    void SetUp() override {
        StationFixture::SetUp();
        SavedLevel(AnimalType::UNICORN, 1);
    }
};

std::string Text(const engine::Ref<engine::ui::Text>& t) { return t ? t->text() : "<none>"; }

// ---------------------------------------------------------------- the price against the herd

struct HerdCase {
    AnimalType type;
    // 0 means the species has not been bought yet, so its button offers the purchase and not a
    // level-up.
    int savedLevel;
    int herd;
    // Used only to work out the herd expected afterwards. The station takes its own price from the
    // tuning, so a tuning change shows up here as a failed case.
    int price;
    bool enabled;
    const char* face;
    bool cheat = false;  // the player's cheatButton
};

// Goes through Station so that no unicorn presentation is waiting while the button is pressed.
class PriceAgainstHerd : public Station, public testing::WithParamInterface<HerdCase> {};

// The same press is made whether the button is enabled or not. With 5 babies the level 1 cow goes
// to level 2 and the herd to 0; with 4 babies both level and herd must stay as they were.
TEST_P(PriceAgainstHerd, TheButtonTakesAPressOnlyWhenTheHerdCanPay) {
    const HerdCase& c = GetParam();
    SavedLevel(c.type, c.savedLevel);
    SavedHerd(c.herd);
    Start();
    // The player exists only once Start has loaded the level, and the flag has to be up before
    // Enter, ahead of the reading of the button.
    player->cheatButton = c.cheat;
    Enter();
    CustomButton* pay = Pay(c.type);
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(pay->button()->interactable(), c.enabled);
    EXPECT_STREQ(pay->face(), c.face);
    // A press on a disabled button buys nothing.
    const int level = data->GetLevelAnimal(c.type);
    // Clicks the button itself, whatever its state, because refusing the press is part of what is
    // tested. The second that follows lets the hand-over finish before the herd is counted.
    pay->button()->Click();
    Run(1);
    // Compared with the level read just before the click, so one expectation serves purchases (0
    // to 1), level-ups (1 to 2) and evolutions (10 to 11).
    EXPECT_EQ(data->GetLevelAnimal(c.type), c.enabled ? level + 1 : level);
    // The hand-over stops when the herd runs out.
    EXPECT_EQ(Herd(), c.enabled ? std::max(c.herd - c.price, 0) : c.herd);
}

// The plain cases come in pairs, one baby short of the price and exactly at it: 4 and 5, 39 and
// 40, 19 and 20. In the cheat cases the herd is too small, so max(4 - 5, 0) and max(0 - 40, 0)
// both expect an empty herd, never a negative one.
INSTANTIATE_TEST_SUITE_P(Cases, PriceAgainstHerd,
                         testing::Values(
                             // The cow's level-up costs 5.
                             HerdCase{AnimalType::COW, 1, 4, 5, false, "cannotUp"},
                             HerdCase{AnimalType::COW, 1, 5, 5, true, "canUp"},
                             // The elephant is bought for 40.
                             HerdCase{AnimalType::ELEPHANT, 0, 39, 40, false, "cannotUp"},
                             HerdCase{AnimalType::ELEPHANT, 0, 40, 40, true, "buy"},
                             // The cow's first evolution (level 10) costs 20.
                             HerdCase{AnimalType::COW, 10, 19, 20, false, "cannotUp"},
                             HerdCase{AnimalType::COW, 10, 20, 20, true, "evolve"},
                             // The cheat buys with whatever the herd holds.
                             HerdCase{AnimalType::COW, 1, 4, 5, true, "canUp", true},
                             HerdCase{AnimalType::ELEPHANT, 0, 0, 40, true, "buy", true}));

// Nine babies pay for one level-up but not two: 9 - 5 leaves 4, and the next still costs 5. The
// button must therefore turn itself off within the frame of the tap.
TEST_F(Station, APurchaseHandsThePriceOverAndEveryButtonRefreshes) {
    SavedHerd(9);
    Start();
    Enter();
    ASSERT_TRUE(Pay(AnimalType::COW)->button()->interactable());
    Tap("CustomButton0");
    EXPECT_EQ(Herd(), 4) << "five babies left the herd at once";
    EXPECT_EQ(data->GetLevelAnimal(AnimalType::COW), 2);
    EXPECT_EQ(Text(Slot(AnimalType::COW)->textLevel), "Level 2");
    EXPECT_FALSE(Pay(AnimalType::COW)->button()->interactable()) << "4 babies, and the next level costs 5";
    // They jump onto the pedestal and are gone.
    Run(1);
    // The count fell at the tap, so the jump must not take the babies a second time, and the
    // number kept by the data manager has to agree with the live herd.
    EXPECT_EQ(Herd(), 4);
    EXPECT_EQ(data->GetLittleAnimalNumber(), 4);
}

// ---------------------------------------------------------------- steps and the price step

TEST_F(Station, LevelUpsRaiseTheCowsPriceAtLevelsThreeAndFive) {
    // Far more than the four level-ups need, so that no tap is refused for want of babies and the
    // prices read are those of successive levels.
    SavedHerd(100);
    Start();
    Enter();
    std::vector<std::string> prices;
    for (int i = 0; i < 4; ++i) {
        Tap("CustomButton0");
        prices.push_back(Text(Slot(AnimalType::COW)->textAmount));
    }
    // After levels 2, 3, 4 and 5.
    EXPECT_EQ(prices, (std::vector<std::string>{"5", "6", "6", "7"}));
    // Each tap pays the price shown before it, and the label then shows the next one. The payments
    // are 5, 5, 6 and 6, which leaves 78; the 7 read last is displayed but never paid.
    EXPECT_EQ(Herd(), 100 - 5 - 5 - 6 - 6);
}

// Sixty babies pay the elephant's 40 and leave 20. Being ridden is checked right after the tap,
// with no extra time run, because the change has to happen at once.
TEST_F(Station, TheFirstPurchaseRidesTheSpeciesAtOnceWithoutThePriceStep) {
    SavedHerd(60);
    Start();
    Enter();
    ASSERT_EQ(Ridden(), AnimalType::COW);
    ASSERT_EQ(Slot(AnimalType::ELEPHANT)->GetCurrentUpgradeType(), UpgradeType::BUY);
    // The digit in the button's name is the species' number, as Pay builds it, and 2 is the
    // elephant.
    Tap("CustomButton2");
    EXPECT_EQ(Ridden(), AnimalType::ELEPHANT);
    EXPECT_EQ(data->GetLevelAnimal(AnimalType::ELEPHANT), 1);
    EXPECT_EQ(Herd(), 20);
    // Level 1 is a step level, but a purchase never steps the price.
    EXPECT_EQ(data->GetProgressUpgradeCostAnimal(AnimalType::ELEPHANT), 0);
    // 8 is the unstepped price of the elephant's first level-up, which matches the progress of 0
    // checked above.
    EXPECT_EQ(Text(Slot(AnimalType::ELEPHANT)->textAmount), "8");
    EXPECT_EQ(Text(Slot(AnimalType::ELEPHANT)->textUpgradeType), "UPGRADE");
    EXPECT_TRUE(log.Contains("Custom event : Unlock new animal"));
}

// At level 10 the cow still wears Cow_Evolution0 and the button offers the evolution. Buying it
// raises the level to 11 and must change the model in two places, the pedestal and the ridden
// animal, which are checked separately.
TEST_F(Station, AnEvolutionShowsItsModelOnThePedestalAndTheRiddenAnimalAndLeavesThePrice) {
    SavedLevel(AnimalType::COW, 10);
    SavedHerd(30);
    Start();
    Enter();
    AnimalToFill* cow = Slot(AnimalType::COW);
    EXPECT_EQ(Text(cow->textUpgradeType), "EVOLVE");
    EXPECT_EQ(Text(cow->textAmount), "20");
    ASSERT_NE(cow->body(), nullptr);
    EXPECT_EQ(cow->body()->name(), "Cow_Evolution0");
    Tap("CustomButton0");
    EXPECT_EQ(data->GetLevelAnimal(AnimalType::COW), 11);
    // body() is asked again after the tap, since the purchase puts another model on the pedestal
    // and an earlier pointer would not show it.
    EXPECT_EQ(cow->body()->name(), "Cow_Evolution1");
    EXPECT_EQ(RiddenModel(), "Cow_Evolution1");
    EXPECT_EQ(player->currentAnimal->GetEvolutionLevel(), 1);
    EXPECT_TRUE(station->evolveParticle && station->evolveParticle->isPlaying());
    EXPECT_TRUE(log.Contains("Custom event : Bought evolve"));
    // Level 11 is a step level of the cow's, but the purchase was the evolution: 5 still.
    EXPECT_EQ(Text(cow->textUpgradeType), "UPGRADE");
    EXPECT_EQ(Text(cow->textAmount), "5");
    EXPECT_EQ(data->GetProgressUpgradeCostAnimal(AnimalType::COW), 0);
}

// Reaching an evolution level is not the same as having bought that evolution. At 25 the cow has
// had the one from level 10, so Cow_Evolution1 is shown, while the second is still what the button
// offers.
TEST_F(Station, AtASavedEvolutionLevelTheLastEvolutionBoughtIsShown) {
    SavedLevel(AnimalType::COW, 25);
    Start();
    EXPECT_EQ(Slot(AnimalType::COW)->body()->name(), "Cow_Evolution1");
    EXPECT_EQ(RiddenModel(), "Cow_Evolution1");
    EXPECT_EQ(Slot(AnimalType::COW)->GetCurrentUpgradeType(), UpgradeType::EVOLUTION);
}

TEST_F(Station, EveryTwentiethCowLevelIsCountedAndTheBarHidesPastTheLastEvolution) {
    SavedLevel(AnimalType::COW, 39);
    SavedHerd(30);
    Start();
    Enter();
    AnimalToFill* cow = Slot(AnimalType::COW);
    // What gets hidden is the parent of the fill image, the whole bar, so activeSelf has to be
    // read there and not on the image.
    engine::Transform* bar = cow->evolutionFillImage->transform().parent();
    EXPECT_FALSE(bar->gameObject().activeSelf()) << "no evolution after level 25";
    Tap("CustomButton0");
    EXPECT_EQ(log.Count("Custom event : 20 more levels on cow"), 1) << "level 40";
    Tap("CustomButton0");
    // Count covers the whole run, so a total that is still 1 means the second tap added no event.
    EXPECT_EQ(log.Count("Custom event : 20 more levels on cow"), 1) << "not at 41";
}

// There is no Enter here: the bar must already be right once the level has loaded with the saved
// value.
TEST_F(Station, TheEvolutionBarFillsTowardsTheNextEvolution) {
    SavedLevel(AnimalType::COW, 4);
    Start();
    // Level 4 of the way from 0 to the evolution at 10.
    EXPECT_NEAR(Slot(AnimalType::COW)->evolutionFillImage->fillAmount(), 0.4f, 1e-5);
    EXPECT_TRUE(Slot(AnimalType::COW)->evolutionFillImage->transform().parent()->gameObject().activeSelf());
}

// ---------------------------------------------------------------- the carousel

TEST_F(Station, TheArrowsStopAtTheEndsAndTheCentredSlotIsPlaced) {
    Start();
    Enter();
    struct Seen {
        int index;
        bool left, right;
    };
    // The first reading is taken before any tap. With one more after each of the kAnimalTypeCount
    // - 1 taps, that makes seven.
    std::vector<Seen> seen{
        {carousel->currentIndex(), carousel->leftArrow->interactable(), carousel->rightArrow->interactable()}};
    for (int i = 0; i < kAnimalTypeCount - 1; ++i) {
        Tap("rightArrow");
        // Lets the slide finish, so that the arrows are read at rest and the next tap does not
        // land in the middle of a move.
        Run(UIUpgradesAnimal::kMoveTime);
        seen.push_back(
            {carousel->currentIndex(), carousel->leftArrow->interactable(), carousel->rightArrow->interactable()});
    }
    // Stops the test here if the count is off, because the lines below index up to 5.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen.front().index, 0);
    EXPECT_FALSE(seen.front().left);
    EXPECT_TRUE(seen.front().right);
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(seen[static_cast<size_t>(i)].left && seen[static_cast<size_t>(i)].right) << i;
    EXPECT_EQ(seen.back().index, 6);
    EXPECT_TRUE(seen.back().left);
    EXPECT_FALSE(seen.back().right);
    // The dragon centred and enlarged, the unicorn waiting small on its left, the rest folded.
    AnimalToFill* dragon = Slot(AnimalType::DRAGON);
    EXPECT_EQ(dragon->transform().localPosition(), UIUpgradesAnimal::CentrePosition());
    EXPECT_NEAR(dragon->model->transform().localScale().x, UIUpgradesAnimal::kCentreScale, 1e-4);
    EXPECT_EQ(dragon->upgradeUI->transform().localScale().x, UIUpgradesAnimal::kPanelScale);
    AnimalToFill* unicorn = Slot(AnimalType::UNICORN);
    EXPECT_EQ(unicorn->transform().localPosition(), UIUpgradesAnimal::LeftPosition());
    EXPECT_NEAR(unicorn->model->transform().localScale().x, UIUpgradesAnimal::kSideScale, 1e-4);
    // The neighbour shows its animal but not its price panel, which is folded to nothing until the
    // slot is centred.
    EXPECT_EQ(unicorn->upgradeUI->transform().localScale().x, 0);
    EXPECT_EQ(Slot(AnimalType::COW)->model->transform().localScale().x, 0);
    // Only the centred animal may walk; its neighbour is visible but stands still.
    EXPECT_TRUE(dragon->animalAnimator->GetBool("isWalking"));
    EXPECT_FALSE(unicorn->animalAnimator->GetBool("isWalking"));
}

TEST_F(Station, CentringALockedSpeciesKeepsTheRiddenAnimal) {
    SavedLevel(AnimalType::ELEPHANT, 3);
    Start();
    Enter();
    // The walk goes over slots 1, 2, 3, 2, 1 and 0. Only the cow and the elephant are had, so the
    // donkey and the tiger keep whichever of the two was centred last: the donkey shows the cow on
    // the way out and the elephant on the way back.
    const struct {
        const char* arrow;
        AnimalType ridden;
    } steps[] = {{"rightArrow", AnimalType::COW},                                            // the donkey: locked
                 {"rightArrow", AnimalType::ELEPHANT},                                       // had
                 {"rightArrow", AnimalType::ELEPHANT},                                       // the tiger: not bought
                 {"leftArrow", AnimalType::ELEPHANT},  {"leftArrow", AnimalType::ELEPHANT},  // the donkey again
                 {"leftArrow", AnimalType::COW}};
    for (const auto& s : steps) {
        Tap(s.arrow);
        Run(UIUpgradesAnimal::kMoveTime);
        EXPECT_EQ(Ridden(), s.ridden) << "at slot " << carousel->currentIndex();
    }
}

TEST_F(Station, ThePedestalTurnsOnceEveryEightSecondsForGood) {
    Start();
    Enter();
    engine::Transform& pedestal = Slot(AnimalType::COW)->model->transform();
    // The turn a quarter on, then whole turns later.
    auto yaw = [&] {
        // Heading taken from where the rotation sends the forward axis. atan2 gives it between
        // -180 and 180 degrees, so it jumps once in every turn.
        const glm::vec3 forward = pedestal.localRotation() * glm::vec3(0, 0, 1);
        return glm::degrees(std::atan2(forward.x, forward.z));
    };
    const float start = yaw();
    Run(AnimalToFill::kTurnTime / 4);
    // remainder folds the difference into -180 to 180, which hides that jump: from 150, a quarter
    // turn reads -120, and -120 - 150 - 90 = -360 folds to 0. At eight seconds a turn one frame is
    // about 0.7 degrees, so the tolerance of 2 allows for a few frames.
    EXPECT_NEAR(std::remainder(yaw() - start - 90, 360.0f), 0, 2);
    Run(3 * AnimalToFill::kTurnTime);
    // Three whole turns later the heading must be the same quarter on, which fails if the turning
    // stops or drifts.
    EXPECT_NEAR(std::remainder(yaw() - start - 90, 360.0f), 0, 2);
}

TEST_F(Station, AFoldedPedestalStandsStillAndUnfoldsWhereItsTurnsHaveBroughtIt) {
    Start();
    engine::Transform& pedestal = Slot(AnimalType::COW)->model->transform();
    auto yaw = [&] {
        const glm::vec3 forward = pedestal.localRotation() * glm::vec3(0, 0, 1);
        return glm::degrees(std::atan2(forward.x, forward.z));
    };
    const float builtFolded = yaw();
    Run(1);
    // Exact equality is meant: a folded pedestal must not be turned even slightly.
    EXPECT_EQ(yaw(), builtFolded) << "folded from the start";
    Enter();
    const float in = yaw();
    // Taken together with the heading, as the reference for the turn expected after coming back.
    const double inAt = world->time().time();
    Tap("ButtonLeave");
    // Has to hold before the next heading is read, because the standstill is expected only of a
    // folded showroom.
    ASSERT_EQ(station->showroom->transform().localScale().x, 0);
    const float out = yaw();
    // 0.3 of a turn is 108 degrees, far outside the tolerance, so a pedestal that merely resumed
    // from where it stopped would be caught below.
    Run(AnimalToFill::kTurnTime * 0.3f);
    EXPECT_EQ(yaw(), out) << "no turn outside";
    station->myEnter->PlayerEnters();
    // One frame and not Enter's longer wait, so that the pedestal is checked as soon as it
    // unfolds.
    Run(kFrame);
    // Counts all the time since the first reading, the stay outside included. The subtraction is
    // done in double and narrowed only at the end.
    const auto turned = static_cast<float>(360.0 * (world->time().time() - inAt) / AnimalToFill::kTurnTime);
    EXPECT_NEAR(std::remainder(yaw() - in - turned, 360.0f), 0, 2) << "as if it had turned all along";
    Run(AnimalToFill::kTurnTime / 4);
    EXPECT_NEAR(std::remainder(yaw() - in - turned - 90, 360.0f), 0, 2) << "and it turns on";
}

// ---------------------------------------------------------------- unlocks granted elsewhere

TEST_F(StationFixture, TwoPendingUnlocksArePresentedInTurnAndTheArrowsWaitMeanwhile) {
    // The donkey's milestone was never presented; the fresh install offers the unicorn too.
    Saved(std::string(DataManager::ANIMALTOUNLOCK) + "1", 1);
    // Built on StationFixture, which leaves the unicorn unsaved, so both species are waiting when
    // the level loads.
    Start();
    ASSERT_EQ(carousel->pendingUnlocks(), (std::vector<AnimalType>{AnimalType::DONKEY, AnimalType::UNICORN}));
    AnimalToFill* donkey = Slot(AnimalType::DONKEY);
    EXPECT_TRUE(donkey->lockedObject->activeSelf());
    station->myEnter->PlayerEnters();
    // One frame past the delay, shorter than Enter's margin, to look while the first presentation
    // has only just begun.
    Run(EnterUpgradePlace::kCarouselDelay + kFrame);
    EXPECT_EQ(carousel->currentIndex(), 1) << "the donkey first";
    Tap("rightArrow");
    EXPECT_EQ(carousel->currentIndex(), 1) << "browsing waits";
    // The pause, the shackle, the padlock: the donkey is had and ridden.
    Run(UIUpgradesAnimal::kUnlockPause + 2 * UIUpgradesAnimal::kPadlockTime + 0.1f);
    EXPECT_EQ(donkey->lockedObject->transform().localScale().x, 0);
    EXPECT_EQ(data->GetLevelAnimal(AnimalType::DONKEY), 1);
    EXPECT_EQ(Ridden(), AnimalType::DONKEY);
    // The saved mark must go once the donkey is had, or the next load would queue it again.
    EXPECT_FALSE(data->GetAnimalToUnlock(AnimalType::DONKEY));
    EXPECT_EQ(data->GetLevelAnimal(AnimalType::UNICORN), 0) << "not yet";
    Tap("leftArrow");
    EXPECT_EQ(carousel->currentIndex(), 1) << "still waiting for the unicorn";
    // One kUnlockPause more than the donkey was given, as the carousel also has to go from slot 1
    // to slot 5 before the unicorn's padlock opens.
    Run(UIUpgradesAnimal::kUnlockPause + UIUpgradesAnimal::kUnlockPause + 2 * UIUpgradesAnimal::kPadlockTime + 0.1f);
    EXPECT_EQ(carousel->currentIndex(), 5);
    EXPECT_EQ(data->GetLevelAnimal(AnimalType::UNICORN), 1);
    EXPECT_EQ(Ridden(), AnimalType::UNICORN);
    EXPECT_TRUE(carousel->pendingUnlocks().empty());
    EXPECT_TRUE(stats->Record(AnimalType::UNICORN).isUnlocked);
    EXPECT_EQ(log.Count("Unlocked DONKEY"), 1);
    EXPECT_EQ(log.Count("Unlocked UNICORN"), 1);
    Tap("leftArrow");
    // The same tap was ignored while a species was waiting; with the queue empty it moves from
    // slot 5 to 4.
    EXPECT_EQ(carousel->currentIndex(), 4) << "free again";
}

// Unlocks granted in play (milestones, rescues) are queued in the middle of a run: that takes no
// allocation, however many species come.
TEST_F(Station, QueueingUnlocksDuringPlayAllocatesNothing) {
    Start();
    // Taken after Start, so that what loading the level allocates is not counted.
    const uint64_t before = graze::testing::AllocationCount();
    for (AnimalType t : {AnimalType::DONKEY, AnimalType::ELEPHANT, AnimalType::TIGER, AnimalType::SHEEP,
                         AnimalType::UNICORN, AnimalType::DRAGON})
        stats->onUnlockAnimal.Invoke(t);
    // Read before pendingUnlocks() is called, so that nothing the check itself does can add to the
    // count.
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
    // Invoking the event directly goes round the test for species already had, so the unicorn is
    // queued too although this fixture saves it at level 1.
    EXPECT_EQ(carousel->pendingUnlocks().size(), 6u);
}

TEST_F(Station, TheDevelopersKeyGQueuesTheDonkeyForTheNextVisit) {
    Start();
    auto* input = world->Get<engine::Input>();
    ASSERT_NE(input, nullptr);
    input->KeyDown(engine::Key::G);
    // The press needs a frame while the key is down, or the game would not get to see it before
    // the release.
    world->Step(kFrame);
    input->KeyUp(engine::Key::G);
    EXPECT_EQ(carousel->pendingUnlocks(), std::vector<AnimalType>{AnimalType::DONKEY});
    EXPECT_TRUE(data->GetAnimalToUnlock(AnimalType::DONKEY));
    Enter();
    // Enter has already run past the carousel's delay, so only the pause and the two padlock steps
    // are left to wait for.
    Run(UIUpgradesAnimal::kUnlockPause + 2 * UIUpgradesAnimal::kPadlockTime + 0.1f);
    EXPECT_EQ(data->GetLevelAnimal(AnimalType::DONKEY), 1);
    EXPECT_EQ(Ridden(), AnimalType::DONKEY);
}

TEST_F(StationFixture, ComingBackDuringAPresentationDoesNotPresentItTwice) {
    Saved(std::string(DataManager::ANIMALTOUNLOCK) + "1", 1);
    Start();
    // In, out and in again before the carousel opens: two openings on their way.
    station->myEnter->PlayerEnters();
    // Leaves before the carousel's delay is over, so the first visit's opening is still to come
    // when the second visit asks for its own.
    Run(0.25f);
    Tap("ButtonLeave");
    station->myEnter->PlayerEnters();
    Run(EnterUpgradePlace::kCarouselDelay + 6);
    EXPECT_EQ(data->GetLevelAnimal(AnimalType::DONKEY), 1) << "unlocked once";
    EXPECT_EQ(data->GetLevelAnimal(AnimalType::UNICORN), 1) << "and the unicorn after it, presented too";
    // A presentation run twice would log its unlock twice, even if the level still ended at 1.
    EXPECT_EQ(log.Count("Unlocked DONKEY"), 1);
    EXPECT_EQ(log.Count("Unlocked UNICORN"), 1);
    EXPECT_TRUE(carousel->pendingUnlocks().empty());
}

// Both the queue and the saved mark are checked: a mark left behind would bring the species back
// at the next load.
TEST_F(Station, AnUnlockOfASpeciesAlreadyHadIsNeverQueued) {
    SavedLevel(AnimalType::DONKEY, 2);
    Start();
    stats->UnlockAnimal(AnimalType::DONKEY);
    EXPECT_TRUE(carousel->pendingUnlocks().empty());
    EXPECT_FALSE(data->GetAnimalToUnlock(AnimalType::DONKEY));
}

// ---------------------------------------------------------------- the character panel

TEST_F(Station, TheFirstStatUpgradeIsFreeAndThenCostsOneBaby) {
    Start();
    Enter();
    auto* button = Button("buttonUpgrade0");
    ASSERT_NE(button, nullptr);
    // This button is worked through pointer down and up and not through Click, since it also
    // repeats while held. One frame between the two makes it a single purchase.
    auto* hold = button->gameObject().GetComponent<MyNewCustomButton>();
    ASSERT_NE(hold, nullptr);
    EXPECT_TRUE(button->interactable());
    hold->PointerDown();
    world->Step(kFrame);
    hold->PointerUp();
    world->Step(kFrame);
    // The first price is 0, so the upgrade goes through with an empty herd. It raises only this
    // stat's price, to 1, which the empty herd can't pay.
    EXPECT_EQ(stats->statsCharPrice[0], 1);
    EXPECT_EQ(button->gameObject().GetComponentInChildren<engine::ui::Text>(true)->text(), "1");
    EXPECT_FALSE(button->interactable()) << "no baby to pay the next one";
    EXPECT_FLOAT_EQ(data->GetStats(StatsType::SPEED), 1.1f);
    EXPECT_EQ(stats->statsCharPrice[1], 0) << "each stat has its own price";
}

TEST_F(Station, APurchaseAtTheCarouselRepricesTheStatButtons) {
    SavedHerd(5);
    // The key is written out in full: the last 1 is the suffix that Saved would add, the one
    // before it is the stat's index. Stat 1 therefore starts at a price of one baby while stat 0
    // is still free.
    prefs->SetInt("STATSCOST11", 1);
    Start();
    Enter();
    EXPECT_TRUE(Button("buttonUpgrade1")->interactable());
    Tap("CustomButton0");
    // The cow's level-up takes all five babies, so a stat button that was affordable a moment ago
    // must now refuse.
    EXPECT_EQ(Herd(), 0);
    EXPECT_FALSE(Button("buttonUpgrade1")->interactable()) << "one baby needed, none left";
    EXPECT_TRUE(Button("buttonUpgrade0")->interactable()) << "still free";
}

TEST_F(Station, HeldAStatKeepsRisingWhileTheHerdPays) {
    SavedHerd(3);
    Start();
    Enter();
    auto* hold = Named<MyNewCustomButton>("buttonUpgrade2");
    ASSERT_NE(hold, nullptr);
    hold->PointerDown();
    // Repeats at 0, 1, 2 and 3 s cost 0, 1 and 2 babies, then the panel stops taking them.
    Run(4.5f);
    hold->PointerUp();
    EXPECT_EQ(stats->statsCharPrice[2], 3);
    EXPECT_EQ(Herd(), 0);
}

// ---------------------------------------------------------------- leaving

TEST_F(Station, OnlyLeavingAfterTheFirstTimeAsksForAnInterstitial) {
    Start();
    // The requests made so far are taken off below, so only those of the three visits count.
    const int before = Interstitials();
    std::vector<int> asked;
    for (int visit = 0; visit < 3; ++visit) {
        // Enters without waiting for the carousel, which the way out does not depend on.
        station->myEnter->PlayerEnters();
        Run(0.5f);
        EXPECT_EQ(Controller()->currentState(), StateGameplay::UPGRADING);
        EXPECT_EQ(Registry::Of(*world).Get<Cam>()->currentPos, CameraPos::UPGRADE);
        Tap("ButtonLeave");
        EXPECT_EQ(Controller()->currentState(), StateGameplay::PLAYING);
        EXPECT_EQ(Registry::Of(*world).Get<Cam>()->currentPos, CameraPos::LARGE);
        // A running total and not a figure per visit: 0, 1, 2 means none on the first way out and
        // one on each of the next two.
        asked.push_back(Interstitials() - before);
        Run(0.5f);
    }
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(station->showroom->transform().localScale().x, 0) << "folded away outside";
}

// Leaving strong enough for the saved level's field, the ridden animal dreams of its grass colour;
// too weak, or past the last field, it does not.
struct DreamCase {
    const char* name;
    // A saved level of 2 gives field 1, which is 5 strong; 8 gives field 7, which is 40 strong;
    // 1000 points past the last field.
    int level;     // the saved game level: the field dreamt of is level - 1
    // Level 1 mows up to 21, enough for field 1 but not for field 7. Level 30 is past the
    // evolutions at 10 and 25, so the cow counts as 30 + 2 * 15 = 60 and mows up to 80.
    int cowLevel;  // the cow's saved level
    bool dreams;
    // Left empty where no dream is expected; the test returns before reading it.
    const char* colour;  // the field's colour, "#RRGGBB"
};

class Dreaming : public StationFixture, public ::testing::WithParamInterface<DreamCase> {};

TEST_P(Dreaming, LeavingTheStationDreamsOfAFieldTheAnimalCanMow) {
    const DreamCase c = GetParam();
    Saved(DataManager::LEVEL, c.level);
    SavedLevel(AnimalType::COW, c.cowLevel);
    Start();
    auto* cow = dynamic_cast<Animal*>(player->currentAnimal.get());
    ASSERT_NE(cow, nullptr);
    std::vector<glm::vec4> dreamt;
    // Subscribed before the visit, so that a dream started by leaving can't be missed and one that
    // came too early would be counted as well.
    cow->onDream.Subscribe(cow, [&dreamt](glm::vec4 colour) { dreamt.push_back(colour); });
    Enter();
    Tap("ButtonLeave");
    // Also guards dreamt[0] below, which exists only if exactly one dream came.
    ASSERT_EQ(dreamt.size(), c.dreams ? 1u : 0u);
    EXPECT_EQ(log.Count("Animal is dreaming"), c.dreams ? 1 : 0);
    EXPECT_EQ(log.Count("SimulateGrassCut of field"), 0) << "a field past the last is not asked about";
    if (!c.dreams) return;
    unsigned rgb = 0;
    ASSERT_EQ(std::sscanf(c.colour, "#%06x", &rgb), 1);
    // Splits the number into its three bytes and scales each to 0 to 1: #4CC94F gives 76, 201 and
    // 79, or about 0.298, 0.788 and 0.310.
    const glm::vec3 expected{((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f};
    // The tolerance is one and a half steps of an 8-bit channel, enough for rounding but not for
    // another field's colour. Alpha is not compared.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(dreamt[0][i], expected[i], 1.5f / 255) << "channel " << i;
}

// Fields 0 to 7 are 0, 5, 10, 15, 21, 27, 33, 40 strong; a field is mowable up to 20 above the
// animal (its level, and 15 for each evolution).
INSTANTIATE_TEST_SUITE_P(Table, Dreaming,
                         ::testing::Values(DreamCase{"EasyField", 2, 1, true, "#4CC94F"},
                                           DreamCase{"TooStrongField", 8, 1, false, ""},
                                           DreamCase{"StrongCowTwiceEvolved", 8, 30, true, "#E86AB8"},
                                           DreamCase{"PastTheLastField", 1000, 1, false, ""}),
                         [](const ::testing::TestParamInfo<DreamCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace station_test
