// Every tuning number has both ends: a representative number of each file, too big, too small, an
// infinity (JSON cannot hold NaN: 1e999 stands for it, a text "NaN" is of the wrong kind).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "game/content/data/tuning.h"

using namespace Tarvek;
using namespace Tarvek::content;
using Json = nlohmann::json;

namespace {

const std::string kAssets = GRAZE_ASSETS_DIR;
// Relative to an assets root, so the same names serve for the shipped files, for each test's copy
// and for the in-memory parser.
const std::string kStats = "tuning/stats.json", kMaps = "tuning/maps.json", kFields = "tuning/fields.json",
                  kSpecies = "tuning/animals.json";

// Stands for a number JSON's writer cannot produce; the text replaces it after writing.
constexpr double kMarker = 123456.78125;

// Binary mode keeps the bytes as they are, with no newline conversion. A file that cannot be
// opened gives an empty text, which the JSON parser then rejects, so the test does not carry on
// with empty tuning.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One refused value. The change is made on the parsed JSON of the file; if raw is set, it then
// replaces the marker in the written text. The expected message is complete, so its wording, its
// range and the way the bad value is printed are all part of the check.
struct RangeCase {
    const char* what;
    std::string file;
    std::function<void(Json&)> change;  // may write kMarker where `raw` goes
    const char* raw;                    // the marker's text in the file, when set
    std::string expected;               // after "<root>/"
};

// googletest finds this through the type's namespace and prints the short description for a
// failing case, instead of the bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.what; }

// Gives each case its own copy of the tuning folder, so that a case can spoil a file without
// touching the shipped assets or another case's copy.
class TuningRange : public ::testing::TestWithParam<RangeCase> {
protected:
    std::string root;

    void SetUp() override {
        // The name of a parameterized test holds a slash, as in
        // "IsRefusedNamingFilePathAndRange/Case3". Left in, it would name a folder inside another
        // one, so it becomes an underscore.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        root = ::testing::TempDir() + "graze_tuning_range_" + name;
        // An interrupted run may have left its folder behind, and copy_file reports an error when
        // the target already exists.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root + "/tuning");
        // All files are copied, not just the one under test, so the changed value is the only
        // thing that sets this folder apart from the shipped one.
        for (std::string_view file : kTuningFiles)
            std::filesystem::copy_file(kAssets + "/" + std::string(file), root + "/" + std::string(file));
    }
    // googletest runs this after a failed assertion too, so the folder goes away in either case.
    void TearDown() override { std::filesystem::remove_all(root); }
};

// Reads the copied file, changes it, writes it back and loads the whole folder. The load has to
// fail with exactly the expected text and must not touch the output.
TEST_P(TuningRange, IsRefusedNamingFilePathAndRange) {
    const RangeCase& c = GetParam();
    const std::string path = root + "/" + c.file;
    Json j = Json::parse(ReadText(path));
    c.change(j);
    std::string text = j.dump(2);
    if (c.raw) {
        // The marker's text comes from the same writer as the file, so both spell the number
        // alike. For an infinite speed, 123456.78125 in the text turns into 1e999.
        const std::string marker = Json(kMarker).dump();
        const size_t at = text.find(marker);
        // Without this stop, a case whose change never wrote the marker would go on to npos and
        // replace() would throw.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, marker.size(), c.raw);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before LoadTuning opens it.
    std::ofstream(path, std::ios::binary) << text;
    Tuning out;
    // 77 lies outside the 1 to 6 that numberMaps may have, so it cannot have come from a file that
    // loaded.
    out.maps.numberMaps = 77;  // a failed load leaves everything as it was
    EXPECT_EQ(LoadTuning(root, out), root + "/" + c.expected);
    EXPECT_EQ(out.maps.numberMaps, 77);
}

// The path and the value are captured by copy, because the returned function runs long after the
// arguments are gone. A key that does not exist is created by the assignment, so a mistyped path
// would leave the real number unchanged.
auto Set(const Json::json_pointer& at, Json value) {
    return [at, value](Json& j) { j[at] = value; };
}
// For cases with raw text: puts the marker where that text is to go.
auto Mark(const Json::json_pointer& at) { return Set(at, kMarker); }

using Ptr = Json::json_pointer;

// Each refused value is printed as JSON writes it: 1001 stays whole, 1e6 is a double and reads
// 1000000.0, and 1e38 reads 1e+38. A value of the wrong kind gets a message without the upper end,
// as "NaN" does for the speed, while a number past the top gets the full range. Numbers like 1e999
// fail earlier, in the parser, so their message names no field. The cases are named by index,
// because the descriptions hold spaces, which test names may not have.
INSTANTIATE_TEST_SUITE_P(
    Cases, TuningRange,
    ::testing::Values(
        // stats.json
        RangeCase{"a speed of 1e38", kStats, Set(Ptr("/TestStatsUtils/playerBaseSpeed"), 1e38), nullptr,
                  "tuning/stats.json: TestStatsUtils.playerBaseSpeed: expected a number above 0 and at most 500, got "
                  "1e+38"},
        RangeCase{"a speed just past the top", kStats, Set(Ptr("/TestStatsUtils/playerBaseSpeed"), 500.5), nullptr,
                  "tuning/stats.json: TestStatsUtils.playerBaseSpeed: expected a number above 0 and at most 500, got "
                  "500.5"},
        // A number past a double is refused by the parser, with the number's text.
        RangeCase{"an infinite speed", kStats, Mark(Ptr("/TestStatsUtils/playerBaseSpeed")), "1e999",
                  "tuning/stats.json: not valid JSON: number overflow parsing '1e999'"},
        RangeCase{"a speed written as NaN", kStats, Set(Ptr("/TestStatsUtils/playerBaseSpeed"), "NaN"), nullptr,
                  "tuning/stats.json: TestStatsUtils.playerBaseSpeed: expected a number above 0, got \"NaN\""},
        RangeCase{"a difficulty past a hundred thousand", kStats, Set(Ptr("/TestStatsUtils/difficultyMax"), 1e6),
                  nullptr,
                  "tuning/stats.json: TestStatsUtils.difficultyMax: expected a number from -100000 to 100000, got "
                  "1000000.0"},
        RangeCase{"an infinite difficulty below", kStats, Mark(Ptr("/TestStatsUtils/difficultyMax")), "-1e999",
                  "tuning/stats.json: not valid JSON: number overflow parsing '-1e999'"},
        RangeCase{"an incubation longer than a year", kStats, Set(Ptr("/TestStatsUtils/timerDragonMax"), 4e7), nullptr,
                  "tuning/stats.json: TestStatsUtils.timerDragonMax: expected a number above 0 and at most "
                  "31536000, got 40000000.0"},
        RangeCase{"a base stat past 1000", kStats, Set(Ptr("/baseStats/SPEED"), 1001), nullptr,
                  "tuning/stats.json: baseStats.SPEED: expected a number from 0 to 1000, got 1001"},
        RangeCase{"a negative scaling", kStats, Set(Ptr("/TestStatsUtils/scalingRange"), -0.1), nullptr,
                  "tuning/stats.json: TestStatsUtils.scalingRange: expected a number of 0 or more, got -0.1"},
        RangeCase{"no herd at all", kStats, Set(Ptr("/maxHerd"), 0), nullptr,
                  "tuning/stats.json: maxHerd: expected a herd's cap from 1 to 20000 babies, got 0"},
        RangeCase{"a herd past the cap's cap", kStats, Set(Ptr("/maxHerd"), 2147483647), nullptr,
                  "tuning/stats.json: maxHerd: expected a herd's cap from 1 to 20000 babies, got 2147483647"},
        RangeCase{"half a baby in the cap", kStats, Set(Ptr("/maxHerd"), 2.5), nullptr,
                  "tuning/stats.json: maxHerd: expected a herd's cap from 1 to 20000 babies, got 2.5"},
        RangeCase{"no cap", kStats, [](Json& j) { j.erase("maxHerd"); }, nullptr,
                  "tuning/stats.json: maxHerd: missing (expected a herd's cap from 1 to 20000 babies)"},
        // maps.json
        RangeCase{"an infinite map count", kMaps, Mark(Ptr("/numberMaps")), "1e999",
                  "tuning/maps.json: not valid JSON: number overflow parsing '1e999'"},
        RangeCase{"no maps", kMaps, Set(Ptr("/numberMaps"), 0), nullptr,
                  "tuning/maps.json: numberMaps: expected a count from 1 to 6 (the maps Maps/Map0 to Maps/Map5), got "
                  "0"},
        // fields.json
        RangeCase{"a field past a million", kFields, Set(Ptr("/fields/29/strengh"), 2000000), nullptr,
                  "tuning/fields.json: fields[29].strengh: expected a whole number from 0 to 1000000, got 2000000"},
        RangeCase{"a field weaker than none", kFields, Set(Ptr("/fields/0/strengh"), -1), nullptr,
                  "tuning/fields.json: fields[0].strengh: expected a whole number from 0 to 1000000, got -1"},
        RangeCase{"a field stronger than a whole number holds", kFields, Set(Ptr("/fields/0/strengh"), 1e30), nullptr,
                  "tuning/fields.json: fields[0].strengh: expected a whole number, got 1e+30"},
        RangeCase{"grass worth a fortune", kFields, Set(Ptr("/fields/2/grassValue"), 1001), nullptr,
                  "tuning/fields.json: fields[2].grassValue: expected a number above 0 and at most 1000, got 1001"},
        RangeCase{"infinitely valuable grass", kFields, Mark(Ptr("/fields/2/grassValue")), "1e999",
                  "tuning/fields.json: not valid JSON: number overflow parsing '1e999'"},
        RangeCase{"more fields than are played", kFields,
                  [](Json& j) {
                      Json list = Json::array();
                      // The <= makes one field more than the limit: 1001 where 1000 are allowed.
                      // Each field is valid in itself, so only the length of the list can be
                      // refused. In the message the keys appear in alphabetical order, as the JSON
                      // library sorts them, and the text is cut after 45 characters.
                      for (int i = 0; i <= kMaxFields; ++i)
                          list.push_back({{"fieldColor", "#7BD84A"}, {"strengh", i}, {"grassValue", 1.0}});
                      j["fields"] = list;
                  },
                  nullptr,
                  "tuning/fields.json: fields: expected from 2 to 1000 fields, got "
                  "[{\"fieldColor\":\"#7BD84A\",\"grassValue\":1.0,\"st..."},
        // animals.json
        RangeCase{"a radius of 1e30", kSpecies, Set(Ptr("/species/0/baseRadius"), 1e30), nullptr,
                  "tuning/animals.json: species[0].baseRadius: expected a number above 0 and at most 10, got 1e+30"},
        RangeCase{"an infinite radius", kSpecies, Mark(Ptr("/species/6/baseRadius")), "1e999",
                  "tuning/animals.json: not valid JSON: number overflow parsing '1e999'"},
        RangeCase{"a radius growing too fast", kSpecies, Set(Ptr("/species/3/scaleRadius"), 0.2), nullptr,
                  "tuning/animals.json: species[3].scaleRadius: expected a number from 0 to 0.1, got 0.2"},
        RangeCase{"a scale-up past 10", kSpecies, Set(Ptr("/species/4/skillScaleUpRadius"), 11), nullptr,
                  "tuning/animals.json: species[4].skillScaleUpRadius: expected a number above 0 and at most 10, got "
                  "11"},
        RangeCase{"a negative buff radius", kSpecies, Set(Ptr("/species/1/bonusBuffRadius"), -1), nullptr,
                  "tuning/animals.json: species[1].bonusBuffRadius: expected a number of 0 or more, got -1"},
        RangeCase{"a capacity past a hundred thousand", kSpecies, Set(Ptr("/species/2/maxCapacity"), 1e6), nullptr,
                  "tuning/animals.json: species[2].maxCapacity: expected a number above 0 and at most 100000, got "
                  "1000000.0"},
        RangeCase{"a negative power", kSpecies, Set(Ptr("/species/2/power"), -1), nullptr,
                  "tuning/animals.json: species[2].power: expected a whole number from 0 to 100000, got -1"},
        RangeCase{"a price past a million", kSpecies, Set(Ptr("/species/3/buyCost"), 1000001), nullptr,
                  "tuning/animals.json: species[3].buyCost: expected a whole number from 0 to 1000000, got 1000001"},
        RangeCase{"an upgrade price past a hundred thousand", kSpecies, Set(Ptr("/species/3/baseCostUpgrade"), 100001),
                  nullptr,
                  "tuning/animals.json: species[3].baseCostUpgrade: expected a whole number from 0 to 100000, got "
                  "100001"},
        RangeCase{"an evolution past the saved levels", kSpecies,
                  Set(Ptr("/species/0/evolutions/1/levelNeeded"), 10001), nullptr,
                  "tuning/animals.json: species[0].evolutions[1].levelNeeded: expected a whole number from 1 to "
                  "10000, got 10001"},
        RangeCase{"a third evolution", kSpecies,
                  [](Json& j) {
                      // The first species already has its two evolutions, so one more is enough to
                      // pass the limit. The message shows the start of the list, which is the
                      // first evolution and not the added one.
                      Json& list = j["species"][0]["evolutions"];
                      list.push_back({{"levelNeeded", 40}, {"cost", 90}, {"model", "Models/Cow/Evolution2"}});
                  },
                  nullptr,
                  "tuning/animals.json: species[0].evolutions: expected at most 2 evolutions, got "
                  "[{\"cost\":20,\"levelNeeded\":10,\"model\":\"Models/..."},
        RangeCase{"a spell longer than ten minutes", kSpecies, Set(Ptr("/species/1/spells/2/duration"), 601), nullptr,
                  "tuning/animals.json: species[1].spells[2].duration: expected a number from 0 to 600, got 601"},
        RangeCase{"a cooldown longer than an hour", kSpecies, Set(Ptr("/species/1/spells/0/cooldown"), 3601), nullptr,
                  "tuning/animals.json: species[1].spells[0].cooldown: expected a number from 0 to 3600, got 3601"},
        RangeCase{"a cooldown written as a text", kSpecies, Set(Ptr("/species/1/spells/0/cooldown"), "Infinity"),
                  nullptr,
                  "tuning/animals.json: species[1].spells[0].cooldown: expected a number of 0 or more, got "
                  "\"Infinity\""},
        RangeCase{
            "more spell tiers than are saved", kSpecies,
            [](Json& j) {
                Json list = Json::array();
                // Again one past the limit: with 10 tiers allowed, this makes 11, named "Moo 0" to
                // "Moo 10". Their durations and cooldowns are within range, so the count is what
                // gets refused.
                for (int i = 0; i <= kMaxSpellTiers; ++i)
                    list.push_back(
                        {{"nameSpell", "Moo " + std::to_string(i)}, {"duration", 1}, {"cooldown", 1}, {"rarity", 0}});
                j["species"][0]["spells"] = list;
            },
            nullptr,
            "tuning/animals.json: species[0].spells: expected at most 10 spell tiers, got "
            "[{\"cooldown\":1,\"duration\":1,\"nameSpell\":\"Moo ..."}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return "Case" + std::to_string(info.index); });

// The counterpart to the refusals: the files as they are must load without a message. Some of the
// loaded values are then compared with their limits again, independently of the loader's own
// checks.
TEST(TuningRanges, TheShippedTuningLoadsWithinEveryRange) {
    Tuning out;
    ASSERT_EQ(LoadTuning(kAssets, out), "");
    // Pins the shipped cap itself, not just its range, so changing the number in stats.json means
    // changing it here as well.
    EXPECT_EQ(out.herd.maxHerd, 5000);
    EXPECT_GT(out.stats.playerBaseSpeed, 0.0f);
    EXPECT_LE(out.stats.playerBaseSpeed, 500.0f);
    for (const SpeciesTuning& s : out.species) {
        EXPECT_LE(s.baseRadius, 10.0f) << Name(s.type);
        EXPECT_LE(s.spells.size(), static_cast<size_t>(kMaxSpellTiers)) << Name(s.type);
    }
}

// Shows that the ends belong to the range: 500 for the speed, -100000 for the difficulty, 0 for a
// base stat, 20000 and 1 for the herd. The speed's lower end is not tried, because it has to be
// above 0. The text is parsed from memory, so no folder is needed.
TEST(TuningRanges, BothEndsOfARangeAreAccepted) {
    Tuning t;
    const std::string stats = ReadText(kAssets + "/" + kStats);
    // Starts from the shipped file, so the fields not changed here are valid and cannot cause a
    // refusal of their own.
    Json j = Json::parse(stats);
    j["TestStatsUtils"]["playerBaseSpeed"] = 500;
    j["TestStatsUtils"]["difficultyMax"] = -100000;
    j["baseStats"]["RANGE"] = 0;
    j["maxHerd"] = 20000;
    ASSERT_EQ(ParseTuningFile(kStats, j.dump(), "stats.json", t), "");
    EXPECT_EQ(t.stats.playerBaseSpeed, 500.0f);
    EXPECT_EQ(t.stats.difficultyMax, -100000.0f);
    EXPECT_EQ(t.herd.maxHerd, 20000);
    // A single number cannot be at both ends at once, so the lower one takes a second parse. It
    // goes into the same Tuning, which still holds 20000, so reading 1 afterwards shows that the
    // value was really replaced.
    j["maxHerd"] = 1;
    ASSERT_EQ(ParseTuningFile(kStats, j.dump(), "stats.json", t), "");
    EXPECT_EQ(t.herd.maxHerd, 1);
}

}  // namespace
