// Every value read from the save goes through its range: a value outside reads clamped, and one
// line says so once per key however often it is read; a value inside reads as it is, silently.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/storage/prefs.h"
#include "game/content/data/tuning.h"
#include "game/progression/save/data_manager.h"

using namespace Tarvek;

namespace {

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// Each test makes its own, so the memory of which keys were already reported starts empty; several
// cases reuse "LEVEL1" and each expects its own line. Prefs come before the world because members
// are destroyed in reverse order and the world holds a raw pointer to them.
struct Saved {
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    engine::World world;
    DataManager* data = nullptr;
    Saved() {
        world.Provide<engine::storage::Prefs>(prefs.get());
        data = world.CreateObject("DataManager")->AddComponent<DataManager>();
    }
};

// One row of the table. The seed writes straight to prefs, past any check in DataManager, and the
// read goes through the getter. Every result is widened to double so that ints, floats and flags
// fit one table; an int converts exactly, so comparing with == is sound.
struct SavedCase {
    // Used only to label the case when it is printed; the seed carries its own copy of the name.
    const char* stored;  // the stored name
    std::function<void(engine::storage::Prefs&)> seed;
    std::function<double(DataManager&)> read;
    double expected;
    // May be just a part of the logged line, as several rows leave out the start or the end.
    const char* line;  // the one line that reports it, or nullptr when the value is in range
};

std::ostream& operator<<(std::ostream& os, const SavedCase& c) { return os << c.stored << " -> " << c.expected; }

// The lambda keeps the pointer, not the text, so pass a string literal or something else that
// outlives the test.
auto Int(const char* stored, int v) {
    return [stored, v](engine::storage::Prefs& p) { p.SetInt(stored, v); };
}
auto Float(const char* stored, float v) {
    return [stored, v](engine::storage::Prefs& p) { p.SetFloat(stored, v); };
}

const auto kLevel = [](DataManager& d) { return double(d.GetLevel()); };
const auto kHerd = [](DataManager& d) { return double(d.GetLittleAnimalNumber()); };
const auto kField = [](DataManager& d) { return double(d.GetCurrentMaxFIeld()); };

class SavedRanges : public testing::TestWithParam<SavedCase> {};

// Reads three times to show both halves of the rule: the value is clamped on every read, but the
// line comes only once. The sink is made after seeding, so it is there for the reads alone.
// Checking the total number of lines as well catches a second message with different wording.
TEST_P(SavedRanges, ReadClampedAndToldOnce) {
    const SavedCase& c = GetParam();
    Saved s;
    c.seed(*s.prefs);
    engine::log::MemorySink log;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.read(*s.data), c.expected) << "read " << i;
    if (c.line) {
        EXPECT_EQ(log.Count(c.line), 1);
        EXPECT_EQ(log.lines().size(), 1u);
    } else {
        EXPECT_TRUE(log.lines().empty());
    }
}

// Stored names end in an index, where there is one, and then the version 1: "LEVELANIMAL31" is
// TIGER, index 3. The lower bound can depend on the species: a stored 0 becomes 1 for COW but
// stands for TIGER. Not every bad value goes to the nearest bound: 1e30 reads as 1000, yet
// infinity and NaN read as 0, and a flag of 7 reads as 0, not 1. An unknown previous animal falls
// back to COW.
INSTANTIATE_TEST_SUITE_P(
    Save, SavedRanges,
    testing::Values(
        SavedCase{"LEVEL1", Int("LEVEL1", 99999999), kLevel, 100000,
                  "DataManager: saved LEVEL1 = 99999999 is outside 1..100000; playing with 100000"},
        SavedCase{"LEVEL1", Int("LEVEL1", -5), kLevel, 1,
                  "DataManager: saved LEVEL1 = -5 is outside 1..100000; playing with 1"},
        SavedCase{"LEVEL1", Int("LEVEL1", kIntMin), kLevel, 1,
                  "DataManager: saved LEVEL1 = -2147483648 is outside 1..100000; playing with 1"},
        SavedCase{"LEVEL1", Int("LEVEL1", kIntMax), kLevel, 100000, "saved LEVEL1 = 2147483647 is outside"},
        SavedCase{"LEVEL1", Int("LEVEL1", 0), kLevel, 1, "saved LEVEL1 = 0 is outside 1..100000"},
        SavedCase{"LEVEL1", Int("LEVEL1", 100000), kLevel, 100000, nullptr},
        SavedCase{"LEVEL1", Int("LEVEL1", 1), kLevel, 1, nullptr},
        SavedCase{"LITTLEANIMALNUMBER1", Int("LITTLEANIMALNUMBER1", kIntMax), kHerd, DataManager::DEFAULT_MAX_HERD,
                  "DataManager: saved LITTLEANIMALNUMBER1 = 2147483647 is outside 0..5000; playing with 5000"},
        SavedCase{"LITTLEANIMALNUMBER1", Int("LITTLEANIMALNUMBER1", 100000), kHerd, 5000,
                  "saved LITTLEANIMALNUMBER1 = 100000 is outside 0..5000"},
        SavedCase{"LITTLEANIMALNUMBER1", Int("LITTLEANIMALNUMBER1", -1), kHerd, 0,
                  "saved LITTLEANIMALNUMBER1 = -1 is outside 0..5000; playing with 0"},
        SavedCase{"LITTLEANIMALNUMBER1", Int("LITTLEANIMALNUMBER1", 5000), kHerd, 5000, nullptr},
        SavedCase{"CURRENTMAXFIELD1", Int("CURRENTMAXFIELD1", -3), kField, 0,
                  "DataManager: saved CURRENTMAXFIELD1 = -3 is outside 0..100000; playing with 0"},
        SavedCase{"CURRENTMAXFIELD1", Int("CURRENTMAXFIELD1", 1000000), kField, 100000,
                  "saved CURRENTMAXFIELD1 = 1000000 is outside 0..100000; playing with 100000"},
        SavedCase{"LEVELANIMAL01", Int("LEVELANIMAL01", 0),
                  [](DataManager& d) { return double(d.GetLevelAnimal(AnimalType::COW)); }, 1,
                  "saved LEVELANIMAL01 = 0 is outside 1..10000; playing with 1"},
        SavedCase{"LEVELANIMAL31", Int("LEVELANIMAL31", kIntMax),
                  [](DataManager& d) { return double(d.GetLevelAnimal(AnimalType::TIGER)); }, 10000,
                  "saved LEVELANIMAL31 = 2147483647 is outside 0..10000; playing with 10000"},
        SavedCase{"LEVELANIMAL31", Int("LEVELANIMAL31", 0),
                  [](DataManager& d) { return double(d.GetLevelAnimal(AnimalType::TIGER)); }, 0, nullptr},
        SavedCase{"PROGRESSUPGRADECOSTANIMAL21", Int("PROGRESSUPGRADECOSTANIMAL21", -9),
                  [](DataManager& d) { return double(d.GetProgressUpgradeCostAnimal(AnimalType::ELEPHANT)); }, 0,
                  "saved PROGRESSUPGRADECOSTANIMAL21 = -9 is outside 0..1000000"},
        SavedCase{"CURRENTSPELLANIMAL11", Int("CURRENTSPELLANIMAL11", 10),
                  [](DataManager& d) { return double(d.GetCurrentSpellAnimal(AnimalType::DONKEY)); }, 9,
                  "saved CURRENTSPELLANIMAL11 = 10 is outside 0..9; playing with 9"},
        SavedCase{"CURRENTUPGRADEVALUESPELLANIMAL51", Int("CURRENTUPGRADEVALUESPELLANIMAL51", kIntMin),
                  [](DataManager& d) { return double(d.GetCurrentUpgradeValueSpellAnimal(AnimalType::UNICORN)); }, 0,
                  "saved CURRENTUPGRADEVALUESPELLANIMAL51 = -2147483648 is outside 0..1000000"},
        SavedCase{"STARSNUMBER1", Int("STARSNUMBER1", kIntMax),
                  [](DataManager& d) { return double(d.GetStarsNumber()); }, 1000000,
                  "saved STARSNUMBER1 = 2147483647 is outside 0..1000000; playing with 1000000"},
        SavedCase{"STATS01", Float("STATS01", 1e30f),
                  [](DataManager& d) { return double(d.GetStats(StatsType::SPEED)); }, 1000,
                  "saved STATS01 = 1e+30 is outside 0..1000; playing with 1000"},
        SavedCase{"STATS11", Float("STATS11", -2.5f),
                  [](DataManager& d) { return double(d.GetStats(StatsType::RANGE)); }, 0,
                  "saved STATS11 = -2.5 is outside 0..1000; playing with 0"},
        SavedCase{"STATS21", Float("STATS21", std::numeric_limits<float>::quiet_NaN()),
                  [](DataManager& d) { return double(d.GetStats(StatsType::STRENGTH)); }, 0,
                  "saved STATS21 = nan is outside 0..1000; playing with 0"},
        SavedCase{"STATS31", Float("STATS31", std::numeric_limits<float>::infinity()),
                  [](DataManager& d) { return double(d.GetStats(StatsType::PRODUCTIVITY)); }, 0,
                  "saved STATS31 = inf is outside 0..1000; playing with 0"},
        SavedCase{"STATS31", Float("STATS31", 1.5f),
                  [](DataManager& d) { return double(d.GetStats(StatsType::PRODUCTIVITY)); }, 1.5, nullptr},
        SavedCase{"STATSCOST21", Int("STATSCOST21", -1),
                  [](DataManager& d) { return double(d.GetStatsCost(StatsType::STRENGTH)); }, 0,
                  "saved STATSCOST21 = -1 is outside 0..1000000"},
        SavedCase{"DRAGONSPEEDUP1", Int("DRAGONSPEEDUP1", kIntMax),
                  [](DataManager& d) { return double(d.GetDragonSpeedUp()); }, 1000000,
                  "saved DRAGONSPEEDUP1 = 2147483647 is outside 0..1000000"},
        SavedCase{"NUMCHARACTER1", Int("NUMCHARACTER1", -2), [](DataManager& d) { return double(d.GetNumCharacter()); },
                  -1, "saved NUMCHARACTER1 = -2 is outside -1..99; playing with -1"},
        SavedCase{"BUILDINGUNLOCK31", Int("BUILDINGUNLOCK31", 7),
                  [](DataManager& d) { return double(d.GetBuildingUnlock(3)); }, 0,
                  "saved BUILDINGUNLOCK31 = 7 is neither 1 nor 0; playing with 0"},
        SavedCase{"ANIMALTOUNLOCK61", Int("ANIMALTOUNLOCK61", -1),
                  [](DataManager& d) { return double(d.GetAnimalToUnlock(AnimalType::DRAGON)); }, 0,
                  "saved ANIMALTOUNLOCK61 = -1 is neither 1 nor 0"},
        SavedCase{"PREVIOUSANIMAL1", Int("PREVIOUSANIMAL1", kIntMin),
                  [](DataManager& d) { return double(d.GetPreviousAnimal()); }, 0,
                  "PREVIOUSANIMAL1 holds -2147483648, which is no species; riding COW"}));

// With no Tuning in the world the cap is 5000, as in the table above. Here the Tuning arrives
// after the DataManager was created, so the cap cannot be fixed at construction. 41 reads as 40,
// and 40 itself is still inside.
TEST(SavedRanges, TheHerdsCapIsTheTuningsWhenThereIsOne) {
    Saved s;
    s.world.Emplace<content::Tuning>().herd.maxHerd = 40;
    s.prefs->SetInt("LITTLEANIMALNUMBER1", 41);
    engine::log::MemorySink log;
    EXPECT_EQ(s.data->GetLittleAnimalNumber(), 40);
    EXPECT_TRUE(log.Contains("saved LITTLEANIMALNUMBER1 = 41 is outside 0..40; playing with 40"));
    s.prefs->SetInt("LITTLEANIMALNUMBER1", 40);
    EXPECT_EQ(s.data->GetLittleAnimalNumber(), 40);
}

// Reading leaves the -5 in prefs. NextLevel counts from the clamped 1, not from the raw value, so
// it returns and stores 2 rather than -4.
TEST(SavedRanges, TheClampedValueIsNotWrittenBackSoNothingIsLostUntilPlayWrites) {
    Saved s;
    s.prefs->SetInt("LEVEL1", -5);
    EXPECT_EQ(s.data->GetLevel(), 1);
    EXPECT_EQ(s.prefs->GetInt("LEVEL1"), -5);
    EXPECT_EQ(s.data->NextLevel(), 2);
    EXPECT_EQ(s.prefs->GetInt("LEVEL1"), 2);
}

// Adding 1 to the raw kIntMax would overflow an int, so the count has to start from the clamped
// value and stop at the maximum. The second NextLevel call starts from a stored value exactly at
// the top and must stay there.
TEST(SavedRanges, CountingUpStopsAtTheTopOfTheRange) {
    Saved s;
    s.prefs->SetInt("LEVEL1", kIntMax);
    EXPECT_EQ(s.data->NextLevel(), DataManager::LEVEL_RANGE.max);
    EXPECT_EQ(s.prefs->GetInt("LEVEL1"), DataManager::LEVEL_RANGE.max);
    EXPECT_EQ(s.data->NextLevel(), DataManager::LEVEL_RANGE.max);
    s.prefs->SetInt("LEVELANIMAL41", kIntMax);
    EXPECT_EQ(s.data->UpgradeLevelAnimal(AnimalType::SHEEP), DataManager::LEVELANIMAL_RANGE.max);
    EXPECT_EQ(s.prefs->GetInt("LEVELANIMAL41"), DataManager::LEVELANIMAL_RANGE.max);
}

// The two keys come from the same getter and differ only in their index, so the reporting must be
// remembered per stored name, not per getter. Ten reads give two lines.
TEST(SavedRanges, EachKeyIsToldOnceAndEveryKeyIsTold) {
    Saved s;
    s.prefs->SetInt("STATSCOST01", -1);
    s.prefs->SetInt("STATSCOST11", -2);
    engine::log::MemorySink log;
    for (int i = 0; i < 5; ++i) {
        s.data->GetStatsCost(StatsType::SPEED);
        s.data->GetStatsCost(StatsType::RANGE);
    }
    EXPECT_EQ(log.Count("saved STATSCOST01 = -1"), 1);
    EXPECT_EQ(log.Count("saved STATSCOST11 = -2"), 1);
    EXPECT_EQ(log.lines().size(), 2u);
}

// The dragon's timer: never started, or a date of the years 2000 to 2199; anything else starts over.
struct TimerCase {
    const char* text;
    bool kept;
};
std::ostream& operator<<(std::ostream& os, const TimerCase& c) { return os << '"' << c.text << '"'; }
class SavedTimer : public testing::TestWithParam<TimerCase> {};

// A kept timer must convert back to exactly the text that was stored, so nothing is lost in
// reading. A refused one reads as the default DateTime each time, with one line for the three
// reads.
TEST_P(SavedTimer, KeptInsideTheYearsStartedOverOutside) {
    Saved s;
    s.prefs->SetString("DRAGONTIMER1", GetParam().text);
    engine::log::MemorySink log;
    for (int i = 0; i < 3; ++i) {
        const DateTime t = s.data->GetDragonTimer();
        if (GetParam().kept)
            EXPECT_EQ(std::to_string(t.ToBinary()), GetParam().text);
        else
            EXPECT_EQ(t, DateTime{});
    }
    EXPECT_EQ(log.Count("DRAGONTIMER1 holds"), GetParam().kept ? 0 : 1);
}

// Ticks of 2000-01-01 and 2200-01-01 UTC: 730119 and 803168 days after 0001-01-01.
constexpr int64_t kDay = 864'000'000'000LL;
// TimerCase holds only a char pointer, so these strings live at namespace scope; the c_str() of a
// temporary would dangle by the time the tests run.
const std::string k2000 = std::to_string(730119LL * kDay);
const std::string kLast = std::to_string(803168LL * kDay - 1);
const std::string k2200 = std::to_string(803168LL * kDay);
const std::string kBefore2000 = std::to_string(730119LL * kDay - 1);
// The range includes its first tick and excludes 2200: k2000 and kLast pass, while one tick before
// the first and one after the last are refused. "0" is the never-started value and is kept, but
// "1" is not. "5250399856877387904" is kept although it is numerically greater than k2200, so the
// limits cannot be applied to the raw integer.
INSTANTIATE_TEST_SUITE_P(Save, SavedTimer,
                         testing::Values(TimerCase{"0", true}, TimerCase{k2000.c_str(), true},
                                         TimerCase{kLast.c_str(), true}, TimerCase{"5250399856877387904", true},
                                         TimerCase{k2200.c_str(), false}, TimerCase{kBefore2000.c_str(), false},
                                         TimerCase{"1", false}, TimerCase{"3155378975999999999", false},
                                         TimerCase{"-1", false}));

// The text is 63 + 2 + 2 = 67 bytes. Keeping 64 would leave the first byte of the "é" alone, which
// is invalid UTF-8, so the cut moves back to 63. "bc" is a separate literal because both letters
// are hex digits and would otherwise be read as part of the \xA9 escape.
TEST(SavedRanges, ALongPseudoIsCutAtACharacterBoundary) {
    Saved s;
    // 63 ASCII bytes, then a two-byte "é": the 64-byte cut would split it.
    s.prefs->SetString("PSEUDO1", std::string(63, 'a') + "\xC3\xA9" + "bc");
    engine::log::MemorySink log;
    EXPECT_EQ(s.data->GetPseudo(), std::string(63, 'a'));
    EXPECT_EQ(s.data->GetPseudo(), std::string(63, 'a'));
    EXPECT_EQ(log.Count("saved PSEUDO1 is 67 bytes long, more than 64; playing with its first 63"), 1);
    // Exactly 64 bytes is within the limit and comes back whole.
    s.prefs->SetString("PSEUDO1", std::string(64, 'b'));
    EXPECT_EQ(s.data->GetPseudo(), std::string(64, 'b'));
}

}  // namespace
