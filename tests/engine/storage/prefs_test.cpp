// What every preferences backend promises: typed reads, defaults on a missing key or another type,
// deletes, sorted entries; and, for the platform store, all of it again after reopening.
#include "engine/storage/prefs.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/core/log.h"
#include "engine/storage/cached_prefs.h"
#include "engine/storage/holding_prefs.h"
#include "temp_folder.h"
#include "tests/support/allocation_counter.h"

#ifdef __EMSCRIPTEN__
#include "local_storage_shim.h"
#endif

namespace {

using engine::storage::Prefs;
using engine::storage::PrefType;

// One row of the suite's parameters. When persists is false, open ignores the folder and Reopen
// keeps the same object, so each test body can be written once for both kinds of store.
struct Backend {
    const char* name;
    bool persists;
    std::function<std::unique_ptr<Prefs>(const std::string& folder)> open;
};

const Backend kBackends[] = {
    {"Memory", false, [](const std::string&) { return engine::storage::MakeMemoryPrefs(); }},
    {"Platform", true, [](const std::string& folder) { return engine::storage::OpenPrefs(folder); }},
    // What the game uses: the platform store behind the holder of refused writes.
    {"Holding", true,
     [](const std::string& folder) { return engine::storage::KeepRefusedWrites(engine::storage::OpenPrefs(folder)); }},
};

class PrefsTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
#ifdef __EMSCRIPTEN__
        // Installed before the store opens and removed only after it is destroyed, so the store
        // never runs without its storage and each test starts with an empty Map.
        storage_test::InstallLocalStorage();
#endif
        prefs = GetParam().open(folder.str());
    }
    void TearDown() override {
        prefs.reset();
#ifdef __EMSCRIPTEN__
        storage_test::RemoveLocalStorage();
#endif
    }

    // A store that persists is closed and opened again; the memory store stays as it is.
    void Reopen() {
        if (!GetParam().persists) return;
        // The old store is destroyed before open runs. Assigning the new one directly would open a
        // second store while the first still held the same folder.
        prefs.reset();
        prefs = GetParam().open(folder.str());
    }

    // Members are destroyed in reverse order, so the folder outlives the store kept in it.
    storage_test::TempFolder folder;
    std::unique_ptr<Prefs> prefs;
};

// Compares floats by representation: == holds -0.0f and 0.0f equal, and would let a lost sign
// pass. memcpy is the defined way to read the bits.
uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

TEST_P(PrefsTest, ReadsBackEachTypeAfterReopen) {
    prefs->SetInt("level", 7);
    prefs->SetFloat("volume", 0.25f);
    prefs->SetString("name", "Bessie");
    Reopen();
    EXPECT_EQ(prefs->GetInt("level"), 7);
    EXPECT_EQ(prefs->GetFloat("volume"), 0.25f);
    EXPECT_EQ(prefs->GetString("name"), "Bessie");
    EXPECT_EQ(prefs->TypeOf("level"), PrefType::Int);
    EXPECT_EQ(prefs->TypeOf("volume"), PrefType::Float);
    EXPECT_EQ(prefs->TypeOf("name"), PrefType::String);
    EXPECT_TRUE(prefs->HasKey("name"));
}

TEST_P(PrefsTest, MissingKeyGivesTheDefault) {
    EXPECT_FALSE(prefs->HasKey("nothing"));
    EXPECT_EQ(prefs->TypeOf("nothing"), std::nullopt);
    EXPECT_EQ(prefs->GetInt("nothing", -3), -3);
    EXPECT_EQ(prefs->GetFloat("nothing", 2.5f), 2.5f);
    EXPECT_EQ(prefs->GetString("nothing", "fallback"), "fallback");
    EXPECT_EQ(prefs->GetInt("nothing"), 0);
    EXPECT_EQ(prefs->GetString("nothing"), "");
}

struct Mismatch {
    PrefType stored;
    PrefType read;
};

// Runs the six pairs of differing types. Each read must fall back to the caller's default rather
// than convert, and must leave the stored entry with its own type.
TEST_P(PrefsTest, AnotherTypeReadsTheDefault) {
    const Mismatch cases[] = {
        {PrefType::Int, PrefType::Float},    {PrefType::Int, PrefType::String}, {PrefType::Float, PrefType::Int},
        {PrefType::Float, PrefType::String}, {PrefType::String, PrefType::Int}, {PrefType::String, PrefType::Float},
    };
    // Stored values that another reading could mistake for its own (1, 1.0, "1").
    prefs->SetInt("int", 1);
    prefs->SetFloat("float", 1.0f);
    prefs->SetString("string", "1");
    Reopen();
    const auto keyOf = [](PrefType t) {
        return t == PrefType::Int ? "int" : t == PrefType::Float ? "float" : "string";
    };
    for (const Mismatch& c : cases) {
        SCOPED_TRACE(std::string(keyOf(c.stored)) + " read as " + keyOf(c.read));
        const char* key = keyOf(c.stored);
        switch (c.read) {
            // The defaults lie far from any conversion of the stored value: a store that turned
            // 1.0f into the int 1 would return 1, not -99, and fail.
            case PrefType::Int: EXPECT_EQ(prefs->GetInt(key, -99), -99); break;
            case PrefType::Float: EXPECT_EQ(prefs->GetFloat(key, -99.5f), -99.5f); break;
            case PrefType::String: EXPECT_EQ(prefs->GetString(key, "default"), "default"); break;
        }
        EXPECT_EQ(prefs->TypeOf(key), c.stored);
    }
}

// Writes int, string and float in turn under one key. The reopen between the steps makes the
// stored type, not just the one in memory, prove that it changed.
TEST_P(PrefsTest, WritingAnotherTypeReplacesTheType) {
    prefs->SetInt("k", 5);
    prefs->SetString("k", "five");
    Reopen();
    EXPECT_EQ(prefs->TypeOf("k"), PrefType::String);
    EXPECT_EQ(prefs->GetInt("k", -1), -1);
    EXPECT_EQ(prefs->GetString("k"), "five");
    prefs->SetFloat("k", 5.5f);
    Reopen();
    EXPECT_EQ(prefs->GetString("k", "gone"), "gone");
    EXPECT_EQ(prefs->GetFloat("k"), 5.5f);
    // Three writes of three types to "k" leave one entry, so a change of type replaces the old
    // value instead of standing beside it.
    EXPECT_EQ(prefs->Entries().size(), 1u);
}

TEST_P(PrefsTest, EdgeIntsRoundTrip) {
    const int values[] = {INT_MIN, INT_MAX, 0, -1};
    for (int v : values) {
        prefs->SetInt("i", v);
        Reopen();
        // The default 12345 is none of the tested values. With the implicit default of 0, a lost 0
        // would look like a kept one.
        EXPECT_EQ(prefs->GetInt("i", 12345), v);
    }
}

TEST_P(PrefsTest, EdgeFloatsRoundTripBitForBit) {
    const float values[] = {-0.0f,
                            0.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            0.1f,
                            1.0f / 3.0f};
    for (float v : values) {
        SCOPED_TRACE(v);
        prefs->SetFloat("f", v);
        Reopen();
        EXPECT_EQ(BitsOf(prefs->GetFloat("f", 42.0f)), BitsOf(v));
    }
    // NaN is held to less than the values above: its bits may change, but it must come back as a
    // NaN and still count as a Float, not as a missing key.
    prefs->SetFloat("f", std::nanf(""));
    Reopen();
    EXPECT_TRUE(std::isnan(prefs->GetFloat("f", 42.0f)));
    EXPECT_EQ(prefs->TypeOf("f"), PrefType::Float);
}

TEST_P(PrefsTest, EdgeStringsRoundTrip) {
    // The explicit length of 10 keeps the six characters after the NUL; built from the literal
    // alone, the string would end at "nul".
    const std::string values[] = {"", std::string("nul\0inside", 10), "h\xc3\xa9llo w\xc3\xb6rld \xf0\x9f\x90\x84",
                                  "quotes \" ' \\ and\nnewline", std::string(10000, 'x')};
    for (const std::string& v : values) {
        prefs->SetString("s", v);
        Reopen();
        // A non-empty default tells a stored empty string from a missing key, since both would
        // otherwise read as "".
        EXPECT_EQ(prefs->GetString("s", "default"), v);
        EXPECT_EQ(prefs->TypeOf("s"), PrefType::String);
    }
}

TEST_P(PrefsTest, DeleteKeyRemovesOnlyThatKey) {
    prefs->SetInt("a", 1);
    prefs->SetInt("b", 2);
    prefs->DeleteKey("a");
    // Deleting a key that was never set must pass quietly and disturb nothing.
    prefs->DeleteKey("never-there");
    Reopen();
    EXPECT_FALSE(prefs->HasKey("a"));
    EXPECT_EQ(prefs->GetInt("a", -1), -1);
    EXPECT_EQ(prefs->GetInt("b"), 2);
}

TEST_P(PrefsTest, DeleteAllEmptiesTheStoreAndItStaysWritable) {
    prefs->SetInt("a", 1);
    prefs->SetFloat("b", 2);
    prefs->SetString("c", "3");
    prefs->DeleteAll();
    Reopen();
    EXPECT_TRUE(prefs->Entries().empty());
    EXPECT_FALSE(prefs->HasKey("c"));
    prefs->SetInt("after", 9);
    Reopen();
    EXPECT_EQ(prefs->GetInt("after"), 9);
    EXPECT_EQ(prefs->Entries().size(), 1u);
}

TEST_P(PrefsTest, EntriesAreSortedByKeyAndCarryTheirValues) {
    prefs->SetString("zebra", "stripes");
    prefs->SetInt("Apple", 3);
    prefs->SetFloat("apple", 1.5f);
    prefs->SetInt("apple.core", 4);
    // The empty string is a legal key and has to sort ahead of the others.
    prefs->SetInt("", 0);
    Reopen();
    const auto entries = prefs->Entries();
    ASSERT_EQ(entries.size(), 5u);
    // The order is by byte, not by alphabet: 'A' is 65 and 'a' is 97, so "Apple" precedes "apple",
    // and "apple" precedes "apple.core" because it is a prefix of it.
    const char* order[] = {"", "Apple", "apple", "apple.core", "zebra"};
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].key, order[i]);
    EXPECT_EQ(entries[1].type, PrefType::Int);
    EXPECT_EQ(entries[1].intValue, 3);
    EXPECT_EQ(entries[2].type, PrefType::Float);
    EXPECT_EQ(entries[2].floatValue, 1.5f);
    EXPECT_EQ(entries[4].type, PrefType::String);
    EXPECT_EQ(entries[4].stringValue, "stripes");
}

TEST_P(PrefsTest, SaveKeepsEverything) {
    prefs->SetInt("coins", 250);
    prefs->Save();
    // A write after a Save must not be lost behind the saved value: the second one, 260, is what
    // the reopen has to find.
    prefs->SetInt("coins", 260);
    prefs->Save();
    Reopen();
    EXPECT_EQ(prefs->GetInt("coins"), 260);
}

TEST_P(PrefsTest, FirstWritesOfNewKeysAllocateNothingWhileSparesLast) {
    // Keys as the game names them (name, index, save version), and one past the room a spare has.
    std::vector<std::string> keys;
    // The keys are built before the count is taken, so the strings' own allocations stay out of
    // it. There are exactly as many as there are spare entries, the first being
    // "MILESTONEREACHED01".
    for (size_t i = 0; i < engine::storage::CachedPrefs::kSpareEntries; ++i)
        keys.push_back(fmt::format("MILESTONEREACHED{}1", i));
    const std::string longKey(engine::storage::CachedPrefs::kSpareKeyRoom + 1, 'k');
    prefs->SetInt("warm", 1);  // the store's own first write may set up its statements
    // Deleting the key hands its entry back, so the full number of spares is there for the loop
    // below.
    prefs->DeleteKey("warm");

#ifdef __EMSCRIPTEN__
    // Local storage is handed its key and value as strings of the browser's: only the cache is counted.
    const bool counted = !GetParam().persists;
#else
    const bool counted = true;
#endif
    const uint64_t before = graze::testing::AllocationCount();
    for (size_t i = 0; i < keys.size(); ++i) prefs->SetInt(keys[i], static_cast<int>(i));
    if (counted) {
        EXPECT_EQ(graze::testing::AllocationCount(), before);
    }

    // Left out of both counts: the spares are used up and the key is one character too long for
    // one, so this write may allocate, but its value must still be kept.
    prefs->SetString(longKey, "still kept");
    // Frees one entry for the next new key. Index 3 needs kSpareEntries to be at least 4.
    prefs->DeleteKey(keys[3]);
    const uint64_t afterDelete = graze::testing::AllocationCount();
    prefs->SetFloat("AFTERDELETE1", 2.5f);
    if (counted) {
        EXPECT_EQ(graze::testing::AllocationCount(), afterDelete) << "a deleted key's entry serves the next new one";
    }

    Reopen();
    // Key 3 was deleted above, so it alone is expected to give the default of -1.
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(prefs->GetInt(keys[i], -1), i == 3 ? -1 : static_cast<int>(i));
    EXPECT_EQ(prefs->GetString(longKey), "still kept");
    EXPECT_EQ(prefs->GetFloat("AFTERDELETE1"), 2.5f);
    const auto entries = prefs->Entries();
    // All the numbered keys less the deleted one, plus the long key and "AFTERDELETE1", make
    // keys.size() + 1.
    EXPECT_EQ(entries.size(), keys.size() + 1);
    // Entries that were reused or added past the spares must still take their sorted place,
    // whatever order they were written in.
    EXPECT_TRUE(
        std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; }));
}

// GoogleTest builds the test names from these strings, so each must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Backends, PrefsTest, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

}  // namespace
