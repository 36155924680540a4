// The progression rules against a real save store and the shipped tuning (changed where a case
// needs other numbers): prices and their step, evolutions and their cursor, unlocks and their
// replay at start, the character stats, spell tiers, and the tuning holder.
#include "game/progression/stats/stats_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/storage/prefs.h"
#include "game/content/data/tuning.h"
#include "game/progression/save/data_manager.h"

using namespace Tarvek;

namespace {

// Hears onUnlockAnimal from its own start, as the carousel does.
class UnlockListener final : public TKBehaviour {
public:
    // Holds the species in the order the event delivered them, start-up replays included, so a
    // test that wants only later unlocks has to clear it first.
    std::vector<AnimalType> heard;

protected:
    // Subscribing waits for the first frame. If the manager lookup returns null, nothing is
    // subscribed and heard stays empty.
    void OnFirstFrame() override {
        if (StatsManager* stats = StatsManager::Instance(world()))
            stats->onUnlockAnimal.Subscribe(this, [this](AnimalType t) { heard.push_back(t); });
    }
};

// Shared setup for the tests below. SetUp leaves a world with a store and tuning but no scene, so
// a test can still change tuning or saved values before it calls Start.
class StatsFixture : public testing::Test {
protected:
    engine::log::MemorySink log;
    // Lives outside the world on purpose. A test plays a second run by replacing the world and
    // providing the same store again, and the saved values carry over.
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    // The raw pointers from here down point at objects the current world owns. Replacing the world
    // invalidates them; Start fills in the component pointers again, but tuning has to be fetched
    // anew by a test that still reads it.
    content::Tuning* tuning = nullptr;
    DataManager* data = nullptr;
    TestStatsUtils* holder = nullptr;
    StatsManager* stats = nullptr;
    UnlockListener* listener = nullptr;

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        world->Provide<engine::storage::Prefs>(prefs.get());
        // InstallTuning reports failure as text, so an empty string means success. The assertion
        // ends SetUp at once, before tuning is fetched.
        ASSERT_EQ(content::InstallTuning(*world, GRAZE_ASSETS_DIR), "");
        tuning = world->Get<content::Tuning>();
    }
    void TearDown() override {
        // The world goes first, while the store and the log sink still exist, and the console
        // comes back only afterwards, so output from the teardown stays off it.
        world.reset();
        engine::log::SetConsoleEnabled(true);
    }

    // Builds the scene as the level does: the listener is made after the manager, and still hears
    // the replay, because the manager starts last.
    void Start(bool closeFields = false) {
        world->RegisterScene("Stats", [this, closeFields](engine::World& w) {
            data = w.CreateObject("DataManager")->AddComponent<DataManager>();
            holder = w.CreateObject("TestStatsUtils")->AddComponent<TestStatsUtils>();
            // Set after AddComponent but before the first step, which is early enough for the
            // holder to take it into account.
            holder->closeFields = closeFields;
            stats = w.CreateObject("StatsManager")->AddComponent<StatsManager>();
            listener = w.CreateObject("Listener")->AddComponent<UnlockListener>();
        });
        ASSERT_TRUE(world->LoadScene("Stats"));
        // One step runs the first frames, so the subscription and the unlock replay are both done
        // when Start returns and a test can check results straight away.
        world->Step(0.25f);
    }

    // Replaces the species' evolutions in the world's own tuning; call it before Start. Costs and
    // model numbers follow the position: {5, 10, 15} gives costs 100, 200 and 300 with
    // Models/Evolution1 to Models/Evolution3.
    void Evolutions(AnimalType type, std::vector<int> levels) {
        auto& list = tuning->species[static_cast<size_t>(type)].evolutions;
        list.clear();
        for (size_t i = 0; i < levels.size(); ++i)
            list.push_back({levels[i], 100 * static_cast<int>(i + 1), "Models/Evolution" + std::to_string(i + 1)});
    }
};

}  // namespace

// ---------------------------------------------------------------- prices

struct PriceCase {
    AnimalType type;
    // Entry 0 is the price at level 2. The list must not be empty, because the test reads its last
    // entry.
    std::vector<int> pricesFromLevel2;  // the price after each basic level-up to level 2, 3, 4, ...
};

class PriceStep : public StatsFixture, public testing::WithParamInterface<PriceCase> {};

// The base price is pinned to 5 so the expected numbers don't depend on the shipped one. Prices
// then rise only through HaveBeenUpgraded, called once per level in order.
TEST_P(PriceStep, RisesByOneAtEachStepLevel) {
    const PriceCase& c = GetParam();
    tuning->species[static_cast<size_t>(c.type)].baseCostUpgrade = 5;
    Start();
    EXPECT_EQ(stats->GetCurrentUpgradeCost(c.type, 1), 5);
    int level = 1;
    for (const int expected : c.pricesFromLevel2) {
        // The increment comes before the call, so the first level reported is 2. The price is read
        // after the report, since the report is what moves it.
        stats->HaveBeenUpgraded(c.type, ++level);
        EXPECT_EQ(stats->GetCurrentUpgradeCost(c.type, level), expected) << Name(c.type) << " at level " << level;
    }
    // What is saved is the rise over the base and not the price itself: the cow ends at 8, so 8 -
    // 5 = 3 is stored.
    EXPECT_EQ(data->GetProgressUpgradeCostAnimal(c.type), c.pricesFromLevel2.back() - 5) << "saved as progress";
}

// The expected rises fall where level - 1 divides evenly by the species' step, 2 for the cow and 3
// for the donkey and the tiger. The tiger thus goes up at 4 and 7 and ends at 7.
INSTANTIATE_TEST_SUITE_P(Species, PriceStep,
                         testing::Values(
                             // Levels 2..7: one more baby at 3, 5, 7.
                             PriceCase{AnimalType::COW, {5, 6, 6, 7, 7, 8}},
                             // Levels 2..10: one more at 4, 7, 10.
                             PriceCase{AnimalType::DONKEY, {5, 5, 6, 6, 6, 7, 7, 7, 8}},
                             PriceCase{AnimalType::TIGER, {5, 5, 6, 6, 6, 7}}));

// Uses the shipped base price unchanged, so retuning the donkey means updating these numbers too.
TEST_F(StatsFixture, TheShippedDonkeyCostsSixUntilLevelFourThenSeven) {
    Start();
    EXPECT_EQ(stats->GetCurrentUpgradeCost(AnimalType::DONKEY, 1), 6);
    stats->HaveBeenUpgraded(AnimalType::DONKEY, 2);
    stats->HaveBeenUpgraded(AnimalType::DONKEY, 3);
    EXPECT_EQ(stats->GetCurrentUpgradeCost(AnimalType::DONKEY, 3), 6);
    stats->HaveBeenUpgraded(AnimalType::DONKEY, 4);
    EXPECT_EQ(stats->GetCurrentUpgradeCost(AnimalType::DONKEY, 4), 7);
}

// Level 1 counts as a step level because level - 1 is 0, which every step divides. The second half
// starts a new world on the same store to show that the progress is read back.
TEST_F(StatsFixture, ANewLevelOfOneFiresTheStepAndSavedProgressComesBack) {
    Start();
    stats->HaveBeenUpgraded(AnimalType::ELEPHANT, 1);
    EXPECT_EQ(data->GetProgressUpgradeCostAnimal(AnimalType::ELEPHANT), 1);
    // The next run starts from the saved progress.
    data->SetProgressUpgradeCostAnimal(AnimalType::COW, 4);
    // Destroys the first world with its components. Tuning is fetched again below because the last
    // check reads it.
    world = std::make_unique<engine::World>();
    world->Provide<engine::storage::Prefs>(prefs.get());
    ASSERT_EQ(content::InstallTuning(*world, GRAZE_ASSETS_DIR), "");
    tuning = world->Get<content::Tuning>();
    Start();
    EXPECT_EQ(stats->GetCurrentUpgradeCost(AnimalType::COW, 1), 5 + 4);
    // This 1 was saved by the level-up in the first world; nothing in the second one sets it.
    EXPECT_EQ(stats->GetCurrentUpgradeCost(AnimalType::ELEPHANT, 1),
              tuning->Species(AnimalType::ELEPHANT).baseCostUpgrade + 1);
}

// Takes one species of each unlock type from the shipped tuning. The record check compares
// addresses, so a copy with equal values would fail.
TEST_F(StatsFixture, UnlockTypeAndBuyCostFollowTheRecord) {
    Start();
    EXPECT_EQ(stats->GetUnlockType(AnimalType::COW), UpgradeType::BASIC_UPGRADE);
    EXPECT_EQ(stats->GetUnlockType(AnimalType::DONKEY), UpgradeType::UNLOCKABLE);
    EXPECT_EQ(stats->GetUnlockType(AnimalType::ELEPHANT), UpgradeType::BUY);
    EXPECT_EQ(stats->GetBuyCost(AnimalType::ELEPHANT), tuning->Species(AnimalType::ELEPHANT).buyCost);
    EXPECT_EQ(stats->Record(AnimalType::ELEPHANT).tuning, &tuning->Species(AnimalType::ELEPHANT))
        << "the record reads the world's own tuning";
}

// ---------------------------------------------------------------- evolutions

struct ReplayCase {
    int savedLevel;
    std::string model;  // what the start-up replay shows
    // Counts the evolutions already applied, which makes it the list index of the next one as
    // well.
    int cursor;
    // The value is -1 once no evolution is left.
    int next;     // GetNextEvolutionLevel after the replay
    // The level of the last applied evolution, or 0 before the first.
    int current;  // GetCurrentEvolutionLevel after the replay
};

class EvolutionReplay : public StatsFixture, public testing::WithParamInterface<ReplayCase> {};

// An evolution counts as passed only if its level is strictly below the saved one. With a saved
// level of 12, 5 and 10 are passed and 15 is not, so the cursor is 2, the next level 15, the
// current level 10 and the model Models/Evolution2.
TEST_P(EvolutionReplay, PassedEvolutionsAreAppliedAndTheCursorFollows) {
    Evolutions(AnimalType::COW, {5, 10, 15});
    Start();
    const ReplayCase& c = GetParam();
    EXPECT_EQ(stats->SetupEvolution(AnimalType::COW, c.savedLevel), c.model);
    EXPECT_EQ(stats->GetCurrentEvolutionNumber(AnimalType::COW), c.cursor);
    EXPECT_EQ(stats->GetNextEvolutionLevel(AnimalType::COW), c.next);
    EXPECT_EQ(stats->GetCurrentEvolutionLevel(AnimalType::COW), c.current);
    // The argument is a one-based evolution number, so the cursor fits as it is: 2 gives the
    // second model, and 0 gives an empty string.
    EXPECT_EQ(stats->GetCurrentEvolution(AnimalType::COW, c.cursor), c.cursor > 0 ? c.model : "");
}

INSTANTIATE_TEST_SUITE_P(Levels, EvolutionReplay,
                         testing::Values(ReplayCase{1, "", 0, 5, 0},
                                         // The evolution at exactly the saved level is still to buy.
                                         ReplayCase{5, "", 0, 5, 0}, ReplayCase{6, "Models/Evolution1", 1, 10, 5},
                                         ReplayCase{12, "Models/Evolution2", 2, 15, 10},
                                         ReplayCase{16, "Models/Evolution3", 3, -1, 15}));

// The lookup wants an exact level match and searches from the cursor onwards. Asking for a cost is
// not a pure read: a hit moves the cursor to the match, so the order of the calls below matters.
TEST_F(StatsFixture, AnEvolutionIsOfferedOnlyAtItsLevelAndNeverBehindTheCursor) {
    Evolutions(AnimalType::COW, {5, 10, 15});
    Start();
    EXPECT_EQ(stats->GetCostEvolutionUpgrade(AnimalType::COW, 7), -1);
    EXPECT_EQ(stats->GetCurrentEvolutionNumber(AnimalType::COW), 0) << "a miss leaves the cursor";
    // Level 10 sits at index 1, so the cursor jumps from 0 to 1, past the unbought first
    // evolution, and the cost is 100 * 2.
    EXPECT_EQ(stats->GetCostEvolutionUpgrade(AnimalType::COW, 10), 200);
    EXPECT_EQ(stats->GetCurrentEvolutionNumber(AnimalType::COW), 1);
    EXPECT_EQ(stats->GetCostEvolutionUpgrade(AnimalType::COW, 5), -1) << "behind the cursor";
    EXPECT_EQ(stats->GetCurrentEvolutionNumber(AnimalType::COW), 1);
    // Bought: the model of the second evolution, and the cursor past it.
    EXPECT_EQ(stats->UnlockEvolution(AnimalType::COW), "Models/Evolution2");
    // The logged number is the zero-based index from before the cursor advances, hence 1 for the
    // second evolution.
    EXPECT_TRUE(log.Contains("Unlocked -> Evolution number 1"));
    EXPECT_EQ(stats->GetCurrentEvolutionNumber(AnimalType::COW), 2);
}

TEST_F(StatsFixture, QuittingClearsTheRuntimeCopies) {
    Evolutions(AnimalType::COW, {5});
    Start();
    stats->SetupEvolution(AnimalType::COW, 9);
    // Makes sure the cursor had really moved, as otherwise the 0 after quitting would prove
    // nothing.
    ASSERT_EQ(stats->GetCurrentEvolutionNumber(AnimalType::COW), 1);
    world->Quit();
    EXPECT_EQ(stats->GetCurrentEvolutionNumber(AnimalType::COW), 0);
    // The price drops to 0 and not back to the tuning's base, so the base copy is cleared along
    // with the progress.
    EXPECT_EQ(stats->GetCurrentUpgradeCost(AnimalType::COW, 1), 0);
}

// ---------------------------------------------------------------- unlocks

TEST_F(StatsFixture, AFreshInstallOffersTheUnicornAndALaterStartDoesNot) {
    Start();
    // Compares the whole list, so a unicorn that was offered and then replayed as well would fail
    // here.
    EXPECT_EQ(listener->heard, std::vector<AnimalType>{AnimalType::UNICORN});
    EXPECT_TRUE(data->GetAnimalToUnlock(AnimalType::UNICORN));
    EXPECT_TRUE(stats->Record(AnimalType::UNICORN).hasBeenUnlockedRecently);
    // The last word tells whether the species was already unlocked when the call came in.
    EXPECT_TRUE(log.Contains("Unlock UNICORN False"));
    EXPECT_TRUE(log.Contains("Invoke UNICORN"));

    // Presented at the station (level 1), it is not asked for again.
    stats->IsUnlockedAnimal(AnimalType::UNICORN);
    // IsUnlockedAnimal has just cleared the pending flag, despite sounding like a query. The saved
    // level of 1 is what keeps the next start from offering the unicorn again.
    data->UpgradeLevelAnimal(AnimalType::UNICORN);
    EXPECT_FALSE(data->GetAnimalToUnlock(AnimalType::UNICORN));
    world = std::make_unique<engine::World>();
    world->Provide<engine::storage::Prefs>(prefs.get());
    ASSERT_EQ(content::InstallTuning(*world, GRAZE_ASSETS_DIR), "");
    Start();
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_FALSE(data->GetAnimalToUnlock(AnimalType::UNICORN));
}

TEST_F(StatsFixture, PendingUnlocksAreReplayedAtStartInSpeciesOrder) {
    {
        // A run that ended before the station presented them.
        engine::World earlier;
        // The earlier run needs only the store and a DataManager. Its world is gone at the end of
        // this block, before Start builds the next one on the same store.
        earlier.Provide<engine::storage::Prefs>(prefs.get());
        auto* saved = earlier.CreateObject("DataManager")->AddComponent<DataManager>();
        // The tiger is saved before the donkey, so the order expected below can't come from the
        // order of saving.
        saved->SetAnimalToUnlock(AnimalType::TIGER, true);
        saved->SetAnimalToUnlock(AnimalType::DONKEY, true);
        // Gives the unicorn a level, which keeps the fresh-install offer out of the heard list.
        saved->UpgradeLevelAnimal(AnimalType::UNICORN);
    }
    Start();
    EXPECT_EQ(listener->heard, (std::vector<AnimalType>{AnimalType::DONKEY, AnimalType::TIGER}));
    EXPECT_TRUE(stats->Record(AnimalType::DONKEY).hasBeenUnlockedRecently);
    EXPECT_FALSE(stats->Record(AnimalType::SHEEP).hasBeenUnlockedRecently);
    // Marks the donkey as presented: the saved pending flag and the recent flag go off, and
    // isUnlocked goes on.
    stats->IsUnlockedAnimal(AnimalType::DONKEY);
    EXPECT_FALSE(data->GetAnimalToUnlock(AnimalType::DONKEY));
    EXPECT_TRUE(stats->Record(AnimalType::DONKEY).isUnlocked);
    EXPECT_FALSE(stats->Record(AnimalType::DONKEY).hasBeenUnlockedRecently);
}

TEST_F(StatsFixture, UnlockingAnUnlockedSpeciesOnlySaysSo) {
    Start();
    stats->SetBaseIsUnlocked(AnimalType::DONKEY, true);
    // Start has already delivered the unicorn and written log lines. Both are cleared so that the
    // checks see only the call below.
    listener->heard.clear();
    log.Clear();
    stats->UnlockAnimal(AnimalType::DONKEY);
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_FALSE(data->GetAnimalToUnlock(AnimalType::DONKEY));
    EXPECT_FALSE(stats->Record(AnimalType::DONKEY).hasBeenUnlockedRecently);
    // Has to be an assertion, since the next line indexes the first entry.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "Unlock DONKEY True");
}

TEST_F(StatsFixture, TheRegistryAnswersForTheGameController) {
    Start();
    SpeciesRoster* roster = Registry::Of(*world).Get<SpeciesRoster>();
    // The cast makes both sides SpeciesRoster pointers, so the test compares the interface address
    // the registry hands out.
    ASSERT_EQ(roster, static_cast<SpeciesRoster*>(stats));
    stats->SetBaseIsUnlocked(AnimalType::DONKEY, true);
    // Without this step the donkey would still count as unlocked, and UnlockAnimal would only log
    // the fact.
    roster->MarkAnimalLocked(AnimalType::DONKEY);
    roster->UnlockAnimal(AnimalType::DONKEY);
    EXPECT_TRUE(data->GetAnimalToUnlock(AnimalType::DONKEY)) << "the developer key's replay of the donkey";
    EXPECT_EQ(listener->heard.back(), AnimalType::DONKEY);
}

// ---------------------------------------------------------------- character stats

TEST_F(StatsFixture, ASavedStatOfZeroReadsAsTheBase) {
    tuning->stats.baseStats = {1, 2, 3, 4};
    // The 2 in the key is the index of STRENGTH. The saved 7.5 replaces the base of 3 and is not
    // added to it, while stats with nothing saved fall back to their base.
    prefs->SetFloat("STATS21", 7.5f);
    Start();
    EXPECT_EQ(stats->GetCurrentStat(StatsType::SPEED), 1);
    EXPECT_EQ(stats->GetCurrentStat(StatsType::RANGE), 2);
    EXPECT_EQ(stats->GetCurrentStat(StatsType::STRENGTH), 7.5f);
    EXPECT_EQ(stats->GetCurrentStat(StatsType::PRODUCTIVITY), 4);
}

TEST_F(StatsFixture, EachUpgradeAddsItsIncrementAndRaisesOnlyItsOwnPrice) {
    // With zero bases, a current stat is just the sum of its increments, so two RANGE upgrades of
    // 0.5 read as 1.0.
    tuning->stats.baseStats = {0, 0, 0, 0};
    tuning->stats.scalingRange = 0.5f;
    prefs->SetInt("STATSCOST31", 3);
    Start();
    int changes = 0;
    // Subscribed after Start, so only the four upgrades below are counted.
    stats->onStatsChange.Subscribe([&changes] { ++changes; });
    EXPECT_EQ(stats->statsCharPrice, (std::array<int, 4>{0, 0, 0, 3}));
    stats->UpgradeStat(StatsType::SPEED);
    EXPECT_FLOAT_EQ(data->GetStats(StatsType::SPEED), 0.1f);
    stats->UpgradeStat(StatsType::RANGE);
    stats->UpgradeStat(StatsType::RANGE);
    stats->UpgradeStat(StatsType::PRODUCTIVITY);
    EXPECT_FLOAT_EQ(stats->GetCurrentStat(StatsType::RANGE), 1.0f);
    // Each upgrade adds 1 to its own price: SPEED once, RANGE twice, STRENGTH never, and
    // PRODUCTIVITY from the saved 3 to 4. The extra parentheses stop the macro from splitting its
    // arguments at the commas.
    EXPECT_EQ(stats->statsCharPrice, (std::array<int, 4>{1, 2, 0, 4}));
    EXPECT_EQ(data->GetStatsCost(StatsType::RANGE), 2);
    EXPECT_EQ(data->GetStatsCost(StatsType::STRENGTH), 0);
    EXPECT_EQ(changes, 4);
}

// ---------------------------------------------------------------- spells

TEST_F(StatsFixture, SpellTiersAreIndexesIntoTheTuningsSpells) {
    // Saved before Start, so the manager comes up with the elephant at tier 1, the second of its
    // three spells.
    prefs->SetInt("CURRENTSPELLANIMAL21", 1);
    Start();
    const auto& elephant = tuning->Species(AnimalType::ELEPHANT).spells;
    ASSERT_EQ(elephant.size(), 3u);
    // Compares addresses: the manager returns pointers into the tuning's own list, so that list
    // must not be resized while one is in use.
    EXPECT_EQ(stats->GetSpell(AnimalType::ELEPHANT), &elephant[1]);
    EXPECT_TRUE(stats->CheckIfPossibleAmeliorationSpell(AnimalType::ELEPHANT));
    // Returns the new tier's spell and saves the new index in the same call.
    EXPECT_EQ(stats->UpgradeSpell(AnimalType::ELEPHANT), &elephant[2]);
    EXPECT_EQ(data->GetCurrentSpellAnimal(AnimalType::ELEPHANT), 2);
    EXPECT_EQ(stats->GetCurrentSpellIndex(AnimalType::ELEPHANT), 2);
    EXPECT_FALSE(stats->CheckIfPossibleAmeliorationSpell(AnimalType::ELEPHANT)) << "the last tier";
}

TEST_F(StatsFixture, ASpeciesWithoutSpellsHasNoTier) {
    // Emptied before Start so the manager never sees a tier. No spell then reads as null and -1,
    // which keeps it apart from the valid tier 0.
    tuning->species[static_cast<size_t>(AnimalType::SHEEP)].spells.clear();
    Start();
    EXPECT_EQ(stats->GetSpell(AnimalType::SHEEP), nullptr);
    EXPECT_EQ(stats->GetCurrentSpellIndex(AnimalType::SHEEP), -1);
    EXPECT_FALSE(stats->CheckIfPossibleAmeliorationSpell(AnimalType::SHEEP));
}

// ---------------------------------------------------------------- the tuning holder

TEST_F(StatsFixture, TheHolderReadsTheTuningAndTheCloseFieldsSwitchSlowsTheWalk) {
    tuning->stats.scalingStrengh = 0.25f;
    Start(true);
    // The 3 comes off the holder's own copy; the tuning keeps its full speed, or this comparison
    // would fail.
    EXPECT_EQ(holder->playerBaseSpeed, tuning->stats.playerBaseSpeed - 3);
    EXPECT_EQ(holder->scalingStrengh, 0.25f);
    EXPECT_EQ(holder->difficultyMax, tuning->stats.difficultyMax);
    EXPECT_EQ(TestStatsUtils::Instance(*world), holder);
    // A second holder or manager removes itself; the first stays.
    auto* second = world->CreateObject("Again")->AddComponent<TestStatsUtils>();
    auto* again = world->CreateObject("Again")->AddComponent<StatsManager>();
    // Gives the duplicates a step in which to remove themselves. Their pointers may be stale
    // afterwards and must not be followed.
    world->Step(0.25f);
    EXPECT_EQ(TestStatsUtils::Instance(*world), holder);
    EXPECT_EQ(StatsManager::Instance(*world), stats);
    (void)second;
    (void)again;
}
