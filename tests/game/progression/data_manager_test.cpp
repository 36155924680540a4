/*
 * Pins how a data manager maps keys and typed values onto the engine's prefs. A store test makes
 * in-memory prefs, hands them to a world and attaches a store as a component. It then writes
 * through the store and checks the raw prefs entry, or the reverse, so the stored names and texts
 * are fixed as well as the round trip. Stores in one world share the same prefs. The last test
 * needs no store and checks the array text itself.
 */
#include "game/progression/save/data_manager.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/storage/prefs.h"
#include "game/framework/a_data_manager.h"
#include "game/framework/json_utility_array.h"

using namespace Tarvek;

namespace {

struct Store : ADataManager {
    Store(std::string prefix, int version) : ADataManager(std::move(prefix), version) {}
};

// Prefs are declared before the world so that they are destroyed after it, since the world is
// given only a raw pointer. The DataManager stores with no prefix and version 1, so key "X" lands
// at "X1".
struct StoreFixture : testing::Test {
    std::unique_ptr<engine::storage::Prefs> prefs = engine::storage::MakeMemoryPrefs();
    engine::World world;
    DataManager* data = nullptr;
    void SetUp() override {
        world.Provide<engine::storage::Prefs>(prefs.get());
        data = world.CreateObject("data")->AddComponent<DataManager>();
    }
};

}  // namespace

struct KeyCase {
    const char* prefix;
    int version;
    const char* key;
    const char* stored;
};

class KeyFormat : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyFormat, PrefixKeyThenVersionDigits) {
    auto prefs = engine::storage::MakeMemoryPrefs();
    engine::World w;
    w.Provide<engine::storage::Prefs>(prefs.get());
    auto* s = w.CreateObject("s")->AddComponent<Store>(GetParam().prefix, GetParam().version);
    EXPECT_EQ(s->GetKey(GetParam().key), GetParam().stored);
    s->SetInt(GetParam().key, 5);
    EXPECT_EQ(prefs->GetInt(GetParam().stored), 5);
}

// Nothing separates the parts: "LEVELANIMAL3" at version 1 becomes "LEVELANIMAL31". Version 12
// adds both its digits, giving "X12".
INSTANTIATE_TEST_SUITE_P(Keys, KeyFormat,
                         testing::Values(KeyCase{"", 1, "LEVEL", "LEVEL1"},
                                         KeyCase{"", 1, "LEVELANIMAL3", "LEVELANIMAL31"},
                                         KeyCase{"TK_", 2, "COUNT", "TK_COUNT2"}, KeyCase{"", 12, "X", "X12"}));

// A stored 2 reads false even with a default of true, so the default serves absent keys only. The
// raw read's default of 9 tells a stored 0 from a missing entry.
TEST_F(StoreFixture, BoolIsStoredAsOneOrZeroAndOnlyOneReadsTrue) {
    data->SetBool("X", true);
    EXPECT_EQ(prefs->GetInt("X1"), 1);
    EXPECT_TRUE(data->GetBool("X"));
    prefs->SetInt("X1", 2);
    EXPECT_FALSE(data->GetBool("X", true));
    data->SetBool("X", false);
    EXPECT_EQ(prefs->GetInt("X1", 9), 0);
    EXPECT_TRUE(data->GetBool("absent", true));
    EXPECT_FALSE(data->GetBool("absent"));
}

TEST_F(StoreFixture, ValuesOfAnotherKindReadAsTheDefault) {
    data->SetString("NAME", "cow");
    EXPECT_EQ(data->GetInt("NAME", 7), 7);
    EXPECT_FLOAT_EQ(data->GetFloat("NAME", 1.5f), 1.5f);
    data->SetFloat("SPEED", 2.5f);
    EXPECT_EQ(data->GetString("SPEED", "none"), "none");
    EXPECT_FLOAT_EQ(data->GetFloat("SPEED"), 2.5f);
}

// Both stores share one prefs: version 1 keeps its 8 at "LEVEL1" while version 2 looks for
// "LEVEL2" and finds nothing.
TEST_F(StoreFixture, ChangingTheVersionHidesButKeepsEarlierValues) {
    data->SetInt("LEVEL", 8);
    auto* v2 = world.CreateObject("v2")->AddComponent<Store>("", 2);
    EXPECT_FALSE(v2->HasKey("LEVEL"));
    EXPECT_EQ(v2->GetInt("LEVEL", 1), 1);
    EXPECT_EQ(data->GetInt("LEVEL"), 8);
}

TEST_F(StoreFixture, DeleteKeyAndDeleteAllOnlyWhenForced) {
    auto* other = world.CreateObject("other")->AddComponent<Store>("TK", 1);
    data->SetInt("A", 1);
    other->SetInt("B", 2);
    data->DeleteKey("A");
    EXPECT_FALSE(data->HasKey("A"));
    data->SetInt("A", 1);
    data->DeleteAll();
    EXPECT_TRUE(data->HasKey("A")) << "not forced: nothing goes";
    data->DeleteAll(true);
    EXPECT_FALSE(data->HasKey("A"));
    EXPECT_FALSE(other->HasKey("B")) << "every store's keys go";
}

// The exact text can be compared because std::map iterates in key order. The extra parentheses
// keep the comma between the template arguments from splitting the macro's argument.
TEST_F(StoreFixture, RevenueMapRoundTripsAsAPlainJsonObject) {
    EXPECT_TRUE((data->GetObject<std::map<std::string, double>>("REVENUE")).empty());
    const std::map<std::string, double> revenue{{"interstitial", 0.25}, {"rewarded", 1.5}};
    data->SetObject("REVENUE", revenue);
    EXPECT_EQ(prefs->GetString("REVENUE1"), R"({"interstitial":0.25,"rewarded":1.5})");
    EXPECT_EQ((data->GetObject<std::map<std::string, double>>("REVENUE")), revenue);
}

// Broken text is not treated like an absent key: the parser's exception reaches the caller instead
// of an empty map.
TEST_F(StoreFixture, NonJsonTextFailsWithTheParserError) {
    data->SetString("REVENUE", "{not json");
    EXPECT_THROW((data->GetObject<std::map<std::string, double>>("REVENUE")), nlohmann::json::exception);
}

TEST_F(StoreFixture, ArraysUseTheBareArrayText) {
    data->SetArray<int>("LIST", {4, 5});
    EXPECT_EQ(prefs->GetString("LIST1"), "[4,5]");
    EXPECT_EQ(data->GetArray<int>("LIST"), (std::vector<int>{4, 5}));
    EXPECT_TRUE(data->GetArray<int>("NONE").empty());
}

TEST(JsonUtilityArray, BareArraysBothWays) {
    EXPECT_EQ(JsonUtilityArray::ToJson(std::vector<int>{1, 2, 3}), "[1,2,3]");
    EXPECT_EQ(JsonUtilityArray::FromJson<int>("[1,2,3]"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(JsonUtilityArray::ToJson(std::vector<int>{}), "[]");
    EXPECT_EQ(JsonUtilityArray::FromJson<std::string>(R"(["a","b"])"), (std::vector<std::string>{"a", "b"}));
    EXPECT_THROW(JsonUtilityArray::FromJson<int>("[1,"), nlohmann::json::exception);
}
