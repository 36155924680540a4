/*
 * Checks that the shipped tuning files load with the expected numbers, and that a spoilt one is
 * refused with a message naming the file, the key and what was expected there. Tests of the
 * shipped data read the asset folder directly; tests that spoil a file work on a private copy,
 * which the fixture makes before the test body and deletes after it. The table of bad cases pairs
 * an edit with the full message it must cause, and one parameterised test runs them all. The
 * loader reports through its returned string: empty means success, anything else is the error.
 */
#include "game/content/data/tuning.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "game/content/assembly/maps.h"
#include "game/content/data/models_names.h"

using namespace Tarvek;
using namespace Tarvek::content;
using Json = nlohmann::json;

namespace {

// The tests only read from this folder; whatever gets edited is first copied out of it.
const std::string kAssets = GRAZE_ASSETS_DIR;

// A path that cannot be opened gives an empty string, not an error. Json::parse then throws on the
// empty text, so a wrong file name still fails the test.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A copy of the shipped tuning in a folder of its own, to spoil one file at a time.
class TuningFolder : public ::testing::Test {
protected:
    // Has no trailing slash. Expected messages are built as root + "/" + the rest, so the spelling
    // here must match what is passed to LoadTuning.
    std::string root;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have slashes in their names, which would turn into nested folders.
        // The first bad case becomes
        // "Cases_BadTuning_StopsTheStartNamingFileKeyAndExpectation_Case0".
        for (char& c : name)
            if (c == '/') c = '_';
        root = ::testing::TempDir() + "graze_tuning_" + name;
        // Clears what a crashed run may have left behind. Without this, copy_file would throw,
        // since by default it refuses to overwrite an existing file.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root + "/tuning");
        // The listed names already carry the "tuning/" part, which is why that subfolder has to
        // exist before the first copy.
        for (std::string_view file : kTuningFiles)
            std::filesystem::copy_file(kAssets + "/" + std::string(file), root + "/" + std::string(file));
    }
    // Runs even when an ASSERT has ended the test body early, so failed tests leave no folder
    // behind.
    void TearDown() override { std::filesystem::remove_all(root); }

    Json Read(const std::string& file) { return Json::parse(ReadText(root + "/" + file)); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the loader opens the file. Old content is truncated.
    void Write(const std::string& file, const std::string& text) {
        std::ofstream(root + "/" + file, std::ios::binary) << text;
    }
    // Goes through parsed JSON, so the result is still valid JSON and a failure comes from the
    // checks on keys and values. Assigning to a key that does not exist adds it, which is how the
    // unknown-key rows work. Objects are written back with their keys in alphabetical order.
    void Edit(const std::string& file, const std::function<void(Json&)>& change) {
        Json j = Read(file);
        change(j);
        Write(file, j.dump(2));
    }
};

TEST(ShippedTuning, LoadsWithTheNumbersTheGameStartsWith) {
    Tuning t;
    ASSERT_EQ(LoadTuning(kAssets, t), "");
    EXPECT_EQ(t.stats.playerBaseSpeed, 12.0f);
    EXPECT_EQ(t.stats.timerDragonMax, 3600.0f);
    // Only the relation is pinned, so both percentages can be retuned as long as the minimum stays
    // below the maximum.
    EXPECT_LT(t.stats.minSpeedPercent, t.stats.maxSpeedPercent);
    EXPECT_GT(t.stats.difficultyModifier, 0.0f);
    EXPECT_EQ(t.maps.numberMaps, kMapTemplateCount);
    EXPECT_EQ(t.maps.ignoreFirstMapRandom, 2);
    // Must be an ASSERT: the lines below index into the fields, which would be out of bounds on an
    // empty list.
    ASSERT_GE(t.fields.size(), 30u);
    EXPECT_GE(t.grass.blades(), 12000) << "a lush field";
    EXPECT_EQ(t.fields[0].strengh, 0);
    // Toughness must rise strictly from field to field, the same rule that the "no tougher than
    // the one before" row sees enforced.
    for (size_t i = 1; i < t.fields.size(); ++i) EXPECT_GT(t.fields[i].strengh, t.fields[i - 1].strengh) << i;
    for (int i = 0; i < kAnimalTypeCount; ++i) {
        const auto type = static_cast<AnimalType>(i);
        const SpeciesTuning& s = t.Species(type);
        EXPECT_EQ(s.type, type);
        EXPECT_GT(s.maxCapacity, 0.0f) << Name(type);
        // One fewer than the stages because stage 0 is the base model and not an evolution. Entry
        // e therefore holds stage e + 1: the cow's entry 0 is "Models/Cow/Evolution1".
        ASSERT_EQ(s.evolutions.size(), static_cast<size_t>(kEvolutionStages - 1)) << Name(type);
        for (size_t e = 0; e < s.evolutions.size(); ++e)
            EXPECT_EQ(s.evolutions[e].model, ModelPath(type, static_cast<int>(e) + 1));
    }
    // EXPECT_EQ compares exactly, so the f suffix matters: 1.96 as a double differs from the
    // nearest float.
    EXPECT_EQ(t.Species(AnimalType::DRAGON).baseRadius, 1.96f);
    EXPECT_EQ(t.Species(AnimalType::COW).skillScaleUpRadius, 1.25f);
    EXPECT_EQ(t.Species(AnimalType::UNICORN).bonusBuffRadius, 1.5f);
    EXPECT_EQ(t.Species(AnimalType::TIGER).skillScaleUpRadius, 0.0f) << "a radius the species does not declare";
    EXPECT_TRUE(t.Species(AnimalType::DONKEY).needToBeUnlock);
    EXPECT_TRUE(t.Species(AnimalType::ELEPHANT).needToBeBought);
    EXPECT_TRUE(t.Species(AnimalType::DRAGON).spells.empty());
    EXPECT_EQ(t.Species(AnimalType::COW).spells.size(), 3u);
}

TEST(ShippedTuning, InstallsAsTheWorldsService) {
    engine::World world;
    ASSERT_EQ(InstallTuning(world, kAssets), "");
    ASSERT_NE(world.Get<Tuning>(), nullptr);
    EXPECT_EQ(world.Get<Tuning>()->maps.numberMaps, kMapTemplateCount);
    // The second install targets a folder that does not exist, on a world that already has a
    // tuning, so the next line can tell a kept service from a cleared one.
    EXPECT_NE(InstallTuning(world, kAssets + "/nowhere"), "");
    EXPECT_EQ(world.Get<Tuning>()->maps.numberMaps, kMapTemplateCount) << "a failed load keeps the installed one";
}

// One row of the table: a description, the file to spoil relative to the root, the edit, and the
// exact message.
struct BadData {
    const char* what;
    std::string file;
    std::function<void(Json&)> change;
    std::string expected;  // after "<root>/"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// BadData. Without it a failure would print the struct as raw bytes.
void PrintTo(const BadData& c, std::ostream* os) { *os << c.what; }

class BadTuning : public TuningFolder, public ::testing::WithParamInterface<BadData> {};

TEST_P(BadTuning, StopsTheStartNamingFileKeyAndExpectation) {
    const BadData& c = GetParam();
    Edit(c.file, c.change);
    Tuning out;
    out.maps.numberMaps = 77;  // a sentinel the failed load must not touch
    // Compares the whole message, so rewording an error in the loader means updating the rows that
    // quote it.
    EXPECT_EQ(LoadTuning(root, out), root + "/" + c.expected);
    // In rows that spoil another file, maps.json is still good, so a surviving 77 also shows that
    // a partial load does not reach the caller.
    EXPECT_EQ(out.maps.numberMaps, 77);
}

// These paths serve both to open the copy and, spelled out again in the rows, as the start of the
// expected message.
const std::string kStats = "tuning/stats.json", kMaps = "tuning/maps.json", kFields = "tuning/fields.json",
                  kSpecies = "tuning/animals.json";

// Indices in the messages count from 0, so species[2] is the elephant. Some rows quote shipped
// values and must follow when those are retuned: 21 is the toughness of field 4, and "Tiger Rush"
// is the tiger's first spell. A long offending value is cut short: the last row shows 45
// characters of the array and then three dots, starting at baseCostUpgrade because keys are
// sorted.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTuning,
    ::testing::Values(
        BadData{"a text for a species' power", kSpecies, [](Json& j) { j["species"][2]["power"] = "x"; },
                "tuning/animals.json: species[2].power: expected a whole number, got \"x\""},
        BadData{"a missing speed", kStats, [](Json& j) { j["TestStatsUtils"].erase("playerBaseSpeed"); },
                "tuning/stats.json: TestStatsUtils.playerBaseSpeed: missing (expected a number above 0)"},
        BadData{"a percentage past 100", kStats, [](Json& j) { j["TestStatsUtils"]["maxSpeedPercent"] = 150; },
                "tuning/stats.json: TestStatsUtils.maxSpeedPercent: expected a percentage from 0 to 100, got 150"},
        BadData{"a flag for a base stat", kStats, [](Json& j) { j["baseStats"]["RANGE"] = true; },
                "tuning/stats.json: baseStats.RANGE: expected a number of 0 or more, got true"},
        BadData{"a misspelt key", kStats, [](Json& j) { j["TestStatsUtils"]["playerBaseSped"] = 10; },
                "tuning/stats.json: TestStatsUtils.playerBaseSped: unknown key (expected one of: maxSpeedPercent, "
                "minSpeedPercent, difficultyModifier, difficultyMax, playerBaseSpeed, scalingSpeed, scalingRange, "
                "scalingStrengh, scalingProductivity, timerDragonMax)"},
        BadData{"more maps than there are", kMaps, [](Json& j) { j["numberMaps"] = 7; },
                "tuning/maps.json: numberMaps: expected a count from 1 to 6 (the maps Maps/Map0 to Maps/Map5), got 7"},
        BadData{"no map left to draw at random", kMaps, [](Json& j) { j["ignoreFirstMapRandom"] = 6; },
                "tuning/maps.json: ignoreFirstMapRandom: expected a whole number from 0 to 5 (below numberMaps, so a "
                "random map remains), got 6"},
        BadData{"an array instead of the settings", kMaps, [](Json& j) { j = Json::array(); },
                "tuning/maps.json: top level: expected an object of keys, got []"},
        BadData{"a short colour", kFields, [](Json& j) { j["fields"][3]["fieldColor"] = "#12345"; },
                "tuning/fields.json: fields[3].fieldColor: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got "
                "\"#12345\""},
        BadData{"a colour that is not hex", kFields, [](Json& j) { j["fields"][0]["fieldColor"] = "#12G456"; },
                "tuning/fields.json: fields[0].fieldColor: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got "
                "\"#12G456\""},
        BadData{"a field no tougher than the one before", kFields,
                [](Json& j) { j["fields"][5]["strengh"] = j["fields"][4]["strengh"]; },
                "tuning/fields.json: fields[5].strengh: expected a toughness above 21 (field 4's), got 21"},
        BadData{"no fields", kFields, [](Json& j) { j["fields"] = Json::array(); },
                "tuning/fields.json: fields: expected at least 2 fields, got []"},
        BadData{"grass worth nothing", kFields, [](Json& j) { j["fields"][0]["grassValue"] = 0; },
                "tuning/fields.json: fields[0].grassValue: expected a number above 0, got 0"},
        BadData{"a field too narrow", kFields, [](Json& j) { j["grassLayout"]["fieldWidth"] = 1; },
                "tuning/fields.json: grassLayout.fieldWidth: expected a width from 2 to 200, got 1"},
        BadData{"no layout", kFields, [](Json& j) { j.erase("grassLayout"); },
                "tuning/fields.json: grassLayout: missing (expected an object of keys)"},
        BadData{"more blades than a frame can carry", kFields,
                [](Json& j) {
                    // Replaces the whole layout with these two keys. The width of 200 is still
                    // allowed, so only the total fails: 200 / 0.01 is 20000, times 60 gives
                    // 1200000 blades against a limit of 250000.
                    j["grassLayout"] = {{"fieldWidth", 200}, {"spaceX", 0.01}};
                },
                "tuning/fields.json: grassLayout: expected at most 250000 blades (fieldWidth / spaceX x 60); this "
                "plants 1200000, got {\"fieldWidth\":200,\"spaceX\":0.01}"},
        BadData{"species as an object", kSpecies, [](Json& j) { j["species"] = Json::object(); },
                "tuning/animals.json: species: expected an array of species in AnimalType order, got {}"},
        BadData{"species out of order", kSpecies, [](Json& j) { j["species"][1]["type"] = "COW"; },
                "tuning/animals.json: species[1].type: expected \"DONKEY\" (species are listed in AnimalType order), "
                "got \"COW\""},
        BadData{"a radius the elephant does not have", kSpecies,
                [](Json& j) { j["species"][2]["skillScaleUpRadius"] = 1.25; },
                "tuning/animals.json: species[2].skillScaleUpRadius: unknown key (expected one of: type, maxCapacity, "
                "power, buyCost, baseCostUpgrade, needToBeUnlock, needToBeBought, baseRadius, scaleRadius, "
                "evolutions, spells)"},
        BadData{"the cow without its scale-up radius", kSpecies,
                [](Json& j) { j["species"][0].erase("skillScaleUpRadius"); },
                "tuning/animals.json: species[0].skillScaleUpRadius: missing (expected a number above 0)"},
        BadData{"another species' model", kSpecies,
                [](Json& j) { j["species"][0]["evolutions"][1]["model"] = "Models/Tiger/Evolution2"; },
                "tuning/animals.json: species[0].evolutions[1].model: expected \"Models/Cow/Evolution1\" or "
                "\"Models/Cow/Evolution2\" (the cow's evolved models), got \"Models/Tiger/Evolution2\""},
        BadData{"the base model as an evolution", kSpecies,
                [](Json& j) { j["species"][4]["evolutions"][0]["model"] = "Models/Sheep/Evolution0"; },
                "tuning/animals.json: species[4].evolutions[0].model: expected \"Models/Sheep/Evolution1\" or "
                "\"Models/Sheep/Evolution2\" (the sheep's evolved models), got \"Models/Sheep/Evolution0\""},
        BadData{"evolutions out of order", kSpecies,
                [](Json& j) { j["species"][0]["evolutions"][1]["levelNeeded"] = 10; },
                "tuning/animals.json: species[0].evolutions[1].levelNeeded: expected a level above 10 (the previous "
                "evolution's), got 10"},
        BadData{"half a baby", kSpecies, [](Json& j) { j["species"][0]["evolutions"][0]["cost"] = 2.5; },
                "tuning/animals.json: species[0].evolutions[0].cost: expected a whole number of 0 or more, got 2.5"},
        BadData{"two tiers of one name", kSpecies,
                [](Json& j) { j["species"][3]["spells"][1]["nameSpell"] = j["species"][3]["spells"][0]["nameSpell"]; },
                "tuning/animals.json: species[3].spells[1].nameSpell: expected a name no earlier tier uses, got "
                "\"Tiger Rush\""},
        BadData{"a rarity past 2", kSpecies, [](Json& j) { j["species"][4]["spells"][0]["rarity"] = 3; },
                "tuning/animals.json: species[4].spells[0].rarity: expected a rarity of 0, 1 or 2, got 3"},
        BadData{"a text for a flag", kSpecies, [](Json& j) { j["species"][5]["needToBeBought"] = "yes"; },
                "tuning/animals.json: species[5].needToBeBought: expected true or false, got \"yes\""},
        BadData{"a number for a species", kSpecies, [](Json& j) { j["species"][6] = 5; },
                "tuning/animals.json: species[6]: expected an object of keys, got 5"},
        BadData{"six species", kSpecies, [](Json& j) { j["species"].erase(6); },
                "tuning/animals.json: species: expected 7 species in AnimalType order (COW to DRAGON), got "
                "[{\"baseCostUpgrade\":5,\"baseRadius\":0.8,\"buyCo..."}),
    [](const ::testing::TestParamInfo<BadData>& info) { return "Case" + std::to_string(info.index); });

TEST_F(TuningFolder, AMissingFileIsNamed) {
    std::filesystem::remove(root + "/tuning/fields.json");
    Tuning out;
    // The words in brackets are the system's own text for a missing file, so this expectation
    // depends on the platform.
    EXPECT_EQ(LoadTuning(root, out), root + "/tuning/fields.json: cannot be read (No such file or directory)");
}

TEST_F(TuningFolder, TextThatIsNotJsonIsNamedWithWhereItBreaks) {
    // The second comma is the 18th character, which is the column the error has to report.
    Write("tuning/maps.json", "{\"numberMaps\": 6,,}");
    Tuning out;
    const std::string error = LoadTuning(root, out);
    EXPECT_THAT(error, ::testing::StartsWith(root + "/tuning/maps.json: not valid JSON: "));
    EXPECT_THAT(error, ::testing::HasSubstr("line 1, column 18"));
    // The library starts its messages with a tag such as "[json.exception.parse_error.101]"; the
    // loader must not pass that on to the reader.
    EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("json.exception")));
}

TEST_F(TuningFolder, WholeNumbersMayBeWrittenWithAPointAndColoursWithAlpha) {
    // Written to the file as 3.0, a floating-point number in JSON. It is accepted because it has
    // no fraction, unlike the 2.5 in the "half a baby" row.
    Edit(kSpecies, [](Json& j) { j["species"][0]["power"] = 3.0; });
    Edit(kFields, [](Json& j) { j["fields"][1]["fieldColor"] = "#FF000080"; });
    Tuning out;
    ASSERT_EQ(LoadTuning(root, out), "");
    EXPECT_EQ(out.Species(AnimalType::COW).power, 3);
    // Each pair of hex digits is divided by 255: FF gives 1, 00 gives 0, and the alpha 80 is 128,
    // giving 128 / 255.
    EXPECT_EQ(out.fields[1].fieldColor, glm::vec4(1, 0, 0, 128 / 255.0f));
}

TEST(TuningFile, OneFileReplacesOnlyWhatItDescribes) {
    Tuning t;
    t.stats.playerBaseSpeed = 99;
    // The first argument decides which part of the tuning the text fills. The speed set above
    // belongs to another part and has to survive.
    ASSERT_EQ(ParseTuningFile("tuning/maps.json", R"({"numberMaps": 3, "ignoreFirstMapRandom": 1})", "maps.json", t),
              "");
    EXPECT_EQ(t.maps.numberMaps, 3);
    EXPECT_EQ(t.maps.ignoreFirstMapRandom, 1);
    EXPECT_EQ(t.stats.playerBaseSpeed, 99.0f);
    // "{}" is valid JSON, so the refusal comes from the path alone.
    EXPECT_THAT(ParseTuningFile("tuning/other.json", "{}", "other.json", t),
                ::testing::StartsWith("tuning/other.json: not a tuning file"));
}

}  // namespace
