/*
 * Fixes the save format and reading rules of DataManager: stored names, value types, defaults and
 * the numbers behind the enums. Each save test runs over its own in-memory prefs in a bare world;
 * tests write through DataManager or plant a raw value in prefs, then check the other side. A
 * changed name or enum number would leave existing saves unread or tie them to another species or
 * stat, so such a change shows up here as a failure. The tests at the end need no save and cover
 * Name and the enum values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/storage/prefs.h"
#include "game/framework/types.h"
#include "game/progression/save/data_manager.h"

using namespace Tarvek;

namespace {

// Members are destroyed in reverse order, so the world goes before the prefs it was handed as a
// plain pointer. Keep prefs declared first.
struct SaveFixture : testing::Test {
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    engine::World world;
    DataManager* data = nullptr;
    void SetUp() override {
        world.Provide<engine::storage::Prefs>(prefs.get());
        data = world.CreateObject("DataManager")->AddComponent<DataManager>();
    }
};

// The loops below walk this list, so a new species has to be added by hand to be tested. The
// values run from 0 for COW to 6 for DRAGON.
constexpr AnimalType kAllSpecies[] = {AnimalType::COW,   AnimalType::DONKEY,  AnimalType::ELEPHANT, AnimalType::TIGER,
                                      AnimalType::SHEEP, AnimalType::UNICORN, AnimalType::DRAGON};
constexpr StatsType kAllStats[] = {StatsType::SPEED, StatsType::RANGE, StatsType::STRENGTH, StatsType::PRODUCTIVITY};

}  // namespace

// Defaults come from the getters and are not saved by reading them, which the last line checks.
// IsUnlockNumCharacter is left out because asking it stores the flag of character 0.
TEST_F(SaveFixture, FreshInstallReadsEveryDefaultAndWritesNothing) {
    EXPECT_EQ(data->GetLevel(), DataManager::DEFAULT_LEVEL);
    EXPECT_EQ(data->GetLevel(), 1);
    for (AnimalType species : kAllSpecies) {
        SCOPED_TRACE(Name(species));
        EXPECT_EQ(data->GetLevelAnimal(species), species == AnimalType::COW ? 1 : 0);
        EXPECT_EQ(data->GetProgressUpgradeCostAnimal(species), 0);
        EXPECT_EQ(data->GetCurrentSpellAnimal(species), 0);
        EXPECT_EQ(data->GetCurrentUpgradeValueSpellAnimal(species), 0);
        EXPECT_FALSE(data->GetAnimalToUnlock(species));
    }
    for (StatsType stat : kAllStats) {
        EXPECT_EQ(data->GetStats(stat), 0.0f);
        EXPECT_EQ(data->GetStatsCost(stat), 0);
    }
    for (int building = 0; building < 6; ++building) EXPECT_FALSE(data->GetBuildingUnlock(building));
    EXPECT_EQ(data->GetPreviousAnimal(), AnimalType::COW);
    EXPECT_EQ(data->GetCurrentMaxFIeld(), 0);
    EXPECT_EQ(data->GetStarsNumber(), 0);
    EXPECT_EQ(data->GetLittleAnimalNumber(), 0);
    EXPECT_EQ(data->GetDragonTimer(), DateTime{});
    EXPECT_EQ(data->GetDragonSpeedUp(), 0);
    EXPECT_EQ(data->GetPseudo(), "Player");
    EXPECT_EQ(data->GetNumCharacter(), -1);
    EXPECT_TRUE(prefs->Entries().empty());
}

// Each setter writes exactly one stored name, the key with its suffix and the version digit.
struct StoredNameCase {
    // The complete name: LEVELANIMAL21 is LEVELANIMAL, species 2 and the version digit 1.
    const char* stored;
    std::function<void(DataManager&)> write;
    // checkStored reads prefs with the expected type and key, checkRead goes through DataManager.
    // Both are needed, since a getter and setter could agree with each other on a changed format.
    std::function<void(const engine::storage::Prefs&)> checkStored;
    std::function<void(DataManager&)> checkRead;
};

inline std::ostream& operator<<(std::ostream& os, const StoredNameCase& c) { return os << c.stored; }

class StoredNames : public testing::TestWithParam<StoredNameCase> {};

TEST_P(StoredNames, OneKeyUnderItsStoredNameReadsBack) {
    auto prefs = engine::storage::MakeMemoryPrefs();
    engine::World world;
    world.Provide<engine::storage::Prefs>(prefs.get());
    auto* data = world.CreateObject("DataManager")->AddComponent<DataManager>();
    GetParam().write(*data);
    const auto entries = prefs->Entries();
    // An ASSERT, since the next line indexes the first entry. A setter that also touched a second
    // key fails here.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, GetParam().stored);
    GetParam().checkStored(*prefs);
    GetParam().checkRead(*data);
}

using P = const engine::storage::Prefs&;
// In names with two final digits the first is the index and the last the version:
// CURRENTSPELLANIMAL51 is UNICORN (5), STATSCOST31 is PRODUCTIVITY (3). NUMCHARACTER1 holds the
// current character and NUMCHARACTER31 the unlock flag of character 3, so that last case expects
// GetNumCharacter to stay at -1. STATS11 is the one case stored as a float.
INSTANTIATE_TEST_SUITE_P(
    Schema, StoredNames,
    testing::Values(
        StoredNameCase{"LEVEL1", [](DataManager& d) { d.NextLevel(); }, [](P p) { EXPECT_EQ(p.GetInt("LEVEL1"), 2); },
                       [](DataManager& d) { EXPECT_EQ(d.GetLevel(), 2); }},
        StoredNameCase{"LEVELANIMAL21", [](DataManager& d) { d.UpgradeLevelAnimal(AnimalType::ELEPHANT); },
                       [](P p) { EXPECT_EQ(p.GetInt("LEVELANIMAL21"), 1); },
                       [](DataManager& d) { EXPECT_EQ(d.GetLevelAnimal(AnimalType::ELEPHANT), 1); }},
        StoredNameCase{"PROGRESSUPGRADECOSTANIMAL31",
                       [](DataManager& d) { d.SetProgressUpgradeCostAnimal(AnimalType::TIGER, 5); },
                       [](P p) { EXPECT_EQ(p.GetInt("PROGRESSUPGRADECOSTANIMAL31"), 5); },
                       [](DataManager& d) { EXPECT_EQ(d.GetProgressUpgradeCostAnimal(AnimalType::TIGER), 5); }},
        StoredNameCase{"PREVIOUSANIMAL1", [](DataManager& d) { d.SetPreviousAnimal(AnimalType::SHEEP); },
                       [](P p) { EXPECT_EQ(p.GetInt("PREVIOUSANIMAL1"), 4); },
                       [](DataManager& d) { EXPECT_EQ(d.GetPreviousAnimal(), AnimalType::SHEEP); }},
        StoredNameCase{"CURRENTMAXFIELD1", [](DataManager& d) { d.SetCurrentMaxFIeld(7); },
                       [](P p) { EXPECT_EQ(p.GetInt("CURRENTMAXFIELD1"), 7); },
                       [](DataManager& d) { EXPECT_EQ(d.GetCurrentMaxFIeld(), 7); }},
        StoredNameCase{"CURRENTSPELLANIMAL51", [](DataManager& d) { d.SetCurrentSpellAnimal(AnimalType::UNICORN, 2); },
                       [](P p) { EXPECT_EQ(p.GetInt("CURRENTSPELLANIMAL51"), 2); },
                       [](DataManager& d) { EXPECT_EQ(d.GetCurrentSpellAnimal(AnimalType::UNICORN), 2); }},
        StoredNameCase{"CURRENTUPGRADEVALUESPELLANIMAL11",
                       [](DataManager& d) { d.SetCurrentUpgradeValueSpellAnimal(AnimalType::DONKEY, 9); },
                       [](P p) { EXPECT_EQ(p.GetInt("CURRENTUPGRADEVALUESPELLANIMAL11"), 9); },
                       [](DataManager& d) { EXPECT_EQ(d.GetCurrentUpgradeValueSpellAnimal(AnimalType::DONKEY), 9); }},
        StoredNameCase{"STARSNUMBER1", [](DataManager& d) { d.SetStarsNumber(12); },
                       [](P p) { EXPECT_EQ(p.GetInt("STARSNUMBER1"), 12); },
                       [](DataManager& d) { EXPECT_EQ(d.GetStarsNumber(), 12); }},
        StoredNameCase{"LITTLEANIMALNUMBER1", [](DataManager& d) { d.SetLittleAnimalNumber(30); },
                       [](P p) { EXPECT_EQ(p.GetInt("LITTLEANIMALNUMBER1"), 30); },
                       [](DataManager& d) { EXPECT_EQ(d.GetLittleAnimalNumber(), 30); }},
        StoredNameCase{"BUILDINGUNLOCK21", [](DataManager& d) { d.SetBuildingUnlock(2, true); },
                       [](P p) { EXPECT_EQ(p.GetInt("BUILDINGUNLOCK21"), 1); },
                       [](DataManager& d) {
                           EXPECT_TRUE(d.GetBuildingUnlock(2));
                           EXPECT_FALSE(d.GetBuildingUnlock(1));
                       }},
        StoredNameCase{"ANIMALTOUNLOCK61", [](DataManager& d) { d.SetAnimalToUnlock(AnimalType::DRAGON, true); },
                       [](P p) { EXPECT_EQ(p.GetInt("ANIMALTOUNLOCK61"), 1); },
                       [](DataManager& d) { EXPECT_TRUE(d.GetAnimalToUnlock(AnimalType::DRAGON)); }},
        StoredNameCase{"STATS11", [](DataManager& d) { d.SetStats(StatsType::RANGE, 1.5f); },
                       [](P p) { EXPECT_EQ(p.GetFloat("STATS11"), 1.5f); },
                       [](DataManager& d) { EXPECT_EQ(d.GetStats(StatsType::RANGE), 1.5f); }},
        StoredNameCase{"STATSCOST31", [](DataManager& d) { d.SetStatsCost(StatsType::PRODUCTIVITY, 40); },
                       [](P p) { EXPECT_EQ(p.GetInt("STATSCOST31"), 40); },
                       [](DataManager& d) { EXPECT_EQ(d.GetStatsCost(StatsType::PRODUCTIVITY), 40); }},
        StoredNameCase{"DRAGONSPEEDUP1", [](DataManager& d) { d.SetDragonSpeedUp(3); },
                       [](P p) { EXPECT_EQ(p.GetInt("DRAGONSPEEDUP1"), 3); },
                       [](DataManager& d) { EXPECT_EQ(d.GetDragonSpeedUp(), 3); }},
        StoredNameCase{"PSEUDO1", [](DataManager& d) { d.SetPseudo("Zoe"); },
                       [](P p) { EXPECT_EQ(p.GetString("PSEUDO1"), "Zoe"); },
                       [](DataManager& d) { EXPECT_EQ(d.GetPseudo(), "Zoe"); }},
        StoredNameCase{"NUMCHARACTER1", [](DataManager& d) { d.SetNumCharacter(2); },
                       [](P p) { EXPECT_EQ(p.GetInt("NUMCHARACTER1"), 2); },
                       [](DataManager& d) { EXPECT_EQ(d.GetNumCharacter(), 2); }},
        StoredNameCase{"NUMCHARACTER31", [](DataManager& d) { d.UnlockNumCharacter(3); },
                       [](P p) { EXPECT_EQ(p.GetInt("NUMCHARACTER31"), 1); },
                       [](DataManager& d) { EXPECT_EQ(d.GetNumCharacter(), -1); }}));

TEST_F(SaveFixture, NextLevelCountsUpFromTheDefault) {
    EXPECT_EQ(data->NextLevel(), 2);
    EXPECT_EQ(prefs->GetInt("LEVEL1"), 2);
    EXPECT_EQ(data->NextLevel(), 3);
    EXPECT_EQ(data->GetLevel(), 3);
}

TEST_F(SaveFixture, PrevLevelNeverGoesBelowTheDefaultAndAlwaysWrites) {
    // 1 - 1 would be 0, so the default of 1 is returned instead. It is still written, though the
    // level hasn't changed, which the key check below confirms.
    EXPECT_EQ(data->PrevLevel(), 1);
    ASSERT_TRUE(prefs->HasKey("LEVEL1"));
    EXPECT_EQ(prefs->GetInt("LEVEL1"), 1);
    prefs->SetInt("LEVEL1", 5);
    EXPECT_EQ(data->PrevLevel(), 4);
    EXPECT_EQ(data->GetLevel(), 4);
    // A stored level already below the default isn't stepped down to -4 but lifted to 1.
    prefs->SetInt("LEVEL1", -3);
    EXPECT_EQ(data->PrevLevel(), 1);
}

TEST_F(SaveFixture, PreviousAnimalKeepsEverySpeciesButTheDragon) {
    for (AnimalType species : kAllSpecies) {
        SCOPED_TRACE(Name(species));
        data->SetPreviousAnimal(species);
        // The replacement happens when saving: the raw value becomes 0. DRAGON comes last in
        // kAllSpecies, right after UNICORN stored 5, so a setter that merely ignored the dragon
        // would leave 5 and fail.
        const AnimalType expected = species == AnimalType::DRAGON ? AnimalType::COW : species;
        EXPECT_EQ(data->GetPreviousAnimal(), expected);
        EXPECT_EQ(prefs->GetInt("PREVIOUSANIMAL1", -1), static_cast<int>(expected));
    }
}

TEST_F(SaveFixture, PreviousAnimalThatIsNoSpeciesRidesTheCowAndSaysSo) {
    engine::log::MemorySink log;
    // Species run from 0 to 6, so 9 matches none; the getter falls back to COW and logs the key
    // together with the value it found.
    prefs->SetInt("PREVIOUSANIMAL1", 9);
    EXPECT_EQ(data->GetPreviousAnimal(), AnimalType::COW);
    EXPECT_TRUE(log.Contains("PREVIOUSANIMAL1 holds 9"));
}

TEST_F(SaveFixture, StatValuesAndStatCostsNeverShareAKey) {
    // All eight values are written before any is read, so a write that landed on another's key
    // shows up in the second loop. STATS and STATSCOST share a prefix, and differing values per
    // stat keep a mix-up from passing.
    for (StatsType stat : kAllStats) {
        const int i = static_cast<int>(stat);
        data->SetStats(stat, 0.5f + static_cast<float>(i));
        data->SetStatsCost(stat, 100 + i);
    }
    for (StatsType stat : kAllStats) {
        const int i = static_cast<int>(stat);
        SCOPED_TRACE(Name(stat));
        EXPECT_EQ(data->GetStats(stat), 0.5f + static_cast<float>(i));
        EXPECT_EQ(data->GetStatsCost(stat), 100 + i);
        EXPECT_EQ(prefs->GetFloat("STATS" + std::to_string(i) + "1"), 0.5f + static_cast<float>(i));
        EXPECT_EQ(prefs->GetInt("STATSCOST" + std::to_string(i) + "1"), 100 + i);
    }
    EXPECT_EQ(prefs->Entries().size(), 8u);
}

TEST_F(SaveFixture, UpgradeLevelAnimalWritesReturnsAndTellsWhoseLevelRose) {
    std::vector<AnimalType> told;
    // COW starts at 1 and so rises to 2, while the others start at 0 and rise to 1.
    data->onAnimalLevelUp.Subscribe([&](AnimalType species) {
        // The new level is already saved when listeners hear of it.
        EXPECT_EQ(data->GetLevelAnimal(species), species == AnimalType::COW ? 2 : 1);
        told.push_back(species);
    });
    EXPECT_EQ(data->UpgradeLevelAnimal(AnimalType::COW), 2);
    EXPECT_EQ(data->UpgradeLevelAnimal(AnimalType::TIGER), 1);
    EXPECT_EQ(prefs->GetInt("LEVELANIMAL01"), 2);
    EXPECT_EQ(prefs->GetInt("LEVELANIMAL31"), 1);
    EXPECT_EQ(told, (std::vector<AnimalType>{AnimalType::COW, AnimalType::TIGER}));
}

TEST_F(SaveFixture, BooleanKeysReadTrueOnlyForAStoredOne) {
    // 2 is not a value the setter is seen to write; it reads as false, since the getter wants
    // exactly 1 and not just non-zero.
    prefs->SetInt("BUILDINGUNLOCK01", 2);
    prefs->SetInt("ANIMALTOUNLOCK11", 1);
    EXPECT_FALSE(data->GetBuildingUnlock(0));
    EXPECT_TRUE(data->GetAnimalToUnlock(AnimalType::DONKEY));
    data->SetAnimalToUnlock(AnimalType::DONKEY, false);
    // Setting false stores a 0 and keeps the key: a removed key would return the fallback 9.
    EXPECT_EQ(prefs->GetInt("ANIMALTOUNLOCK11", 9), 0);
}

TEST_F(SaveFixture, CharacterZeroIsAlwaysUnlockedAndApartFromTheCurrentCharacter) {
    // This call does more than ask: in a fresh save it also stores the flag of character 0, as the
    // next check shows, even though the question was about character 2.
    EXPECT_FALSE(data->IsUnlockNumCharacter(2));
    EXPECT_EQ(prefs->GetInt("NUMCHARACTER01"), 1);
    EXPECT_TRUE(data->IsUnlockNumCharacter(0));
    data->UnlockNumCharacter(2);
    EXPECT_TRUE(data->IsUnlockNumCharacter(2));
    data->UnlockNumCharacter(1);
    // Character 1's flag (NUMCHARACTER11) is not the current character (NUMCHARACTER1).
    EXPECT_EQ(data->GetNumCharacter(), -1);
    prefs->SetInt("NUMCHARACTER21", 3);
    EXPECT_FALSE(data->IsUnlockNumCharacter(2));
}

TEST(SharedTypes, NamesAreTheValuesOwnNames) {
    EXPECT_STREQ(Name(AnimalType::COW), "COW");
    EXPECT_STREQ(Name(AnimalType::DRAGON), "DRAGON");
    EXPECT_STREQ(Name(StatsType::PRODUCTIVITY), "PRODUCTIVITY");
    EXPECT_STREQ(Name(UpgradeType::BASIC_UPGRADE), "BASIC_UPGRADE");
    EXPECT_STREQ(Name(UpgradeType::NONE), "NONE");
    EXPECT_STREQ(Name(States::Playing), "Playing");
    EXPECT_STREQ(Name(StateGameplay::UPGRADING), "UPGRADING");
    EXPECT_STREQ(Name(BonusType::RESCUE_ANIMAL), "RESCUE_ANIMAL");
    EXPECT_STREQ(Name(CameraPos::UPGRADE), "UPGRADE");
    EXPECT_STREQ(Name(e_Action::ENDED), "ENDED");
    // 7 is one past DRAGON and -1 lies below the first state. Both give UNKNOWN, so a number
    // outside the enum still yields a printable name.
    EXPECT_STREQ(Name(static_cast<AnimalType>(7)), "UNKNOWN");
    EXPECT_STREQ(Name(static_cast<States>(-1)), "UNKNOWN");
}

// Numbers of species and stats are part of stored names, and PREVIOUSANIMAL1 holds one as its
// value. Inserting a species in the middle would move the later ones: with UNICORN at 6, its saved
// LEVELANIMAL51 would be read for whichever species took 5.
TEST(SharedTypes, ValuesAreTheSavedNumbers) {
    EXPECT_EQ(static_cast<int>(AnimalType::ELEPHANT), 2);
    EXPECT_EQ(static_cast<int>(AnimalType::UNICORN), 5);
    EXPECT_EQ(static_cast<int>(StatsType::STRENGTH), 2);
    EXPECT_EQ(static_cast<int>(UpgradeType::UNLOCKABLE), 3);
    EXPECT_EQ(static_cast<int>(States::Win), 4);
    EXPECT_EQ(static_cast<int>(StateGameplay::NONE), 3);
    EXPECT_EQ(static_cast<int>(BonusType::NONE), 2);
    EXPECT_EQ(static_cast<int>(CameraPos::PLAYING), 2);
    EXPECT_EQ(static_cast<int>(e_Action::EXECUTING), 1);
}
