// The browser store over local storage: the tagged format, keys of others left alone, unreadable
// values, refused writes, and the memory fallback where there is no local storage.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/storage/holding_prefs.h"
#include "engine/storage/prefs.h"
#include "local_storage_shim.h"

namespace {

using engine::storage::OpenPrefs;
using engine::storage::PrefsError;
using engine::storage::PrefType;

// Console output is silenced because the tests provoke warnings and errors; the sink still records
// them. It exists before SetUp runs, so whatever opening the store logs is counted too.
class BrowserPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        storage_test::InstallLocalStorage();
    }
    void TearDown() override {
        storage_test::RemoveLocalStorage();
        engine::log::SetConsoleEnabled(true);
    }

    int CountAt(engine::log::Level level) const {
        return static_cast<int>(
            std::count_if(sink.lines().begin(), sink.lines().end(), [&](const auto& l) { return l.level == level; }));
    }

    engine::log::MemorySink sink;
};

TEST_F(BrowserPrefsTest, ValuesAreStoredUnderThePrefixTaggedWithTheirType) {
    // The name given here does not show up in the stored keys, which all carry the same prefix.
    auto prefs = OpenPrefs("unused");
    prefs->SetInt("level", 42);
    prefs->SetFloat("volume", 1.5f);
    // Text that itself looks tagged still gets its own tag, so reading strips just the first one.
    prefs->SetString("name", "s:tricky");
    // The value is in local storage right after the set, with no Save in between.
    EXPECT_EQ(storage_test::GetRaw("graze:level"), "i:42");
    EXPECT_EQ(storage_test::GetRaw("graze:volume"), "f:1.5");
    EXPECT_EQ(storage_test::GetRaw("graze:name"), "s:s:tricky");
    prefs->DeleteKey("level");
    EXPECT_EQ(storage_test::GetRaw("graze:level"), "<none>");
    EXPECT_EQ(CountAt(engine::log::Level::Warning), 0);
}

TEST_F(BrowserPrefsTest, ReadsWhatAnEarlierSessionLeft) {
    storage_test::PutRaw("graze:stars", "i:-7");
    storage_test::PutRaw("graze:speed", "f:0.1");
    storage_test::PutRaw("graze:city", "s:");
    auto prefs = OpenPrefs("unused");
    EXPECT_EQ(prefs->GetInt("stars"), -7);
    // Exact equality holds because parsing 0.1 gives the same nearest float as the literal.
    EXPECT_EQ(prefs->GetFloat("speed"), 0.1f);
    EXPECT_EQ(prefs->TypeOf("city"), PrefType::String);
    // An empty string after the tag is a stored value, so the default is not used.
    EXPECT_EQ(prefs->GetString("city", "default"), "");
}

TEST_F(BrowserPrefsTest, OtherKeysAreNeitherListedNorDeleted) {
    storage_test::PutRaw("other-app", "i:1");
    // Shares the letters of the prefix but lacks its colon, so matching has to include the colon.
    storage_test::PutRaw("grazer", "i:2");
    auto prefs = OpenPrefs("unused");
    prefs->SetInt("mine", 3);
    ASSERT_EQ(prefs->Entries().size(), 1u);
    EXPECT_EQ(prefs->Entries()[0].key, "mine");
    prefs->DeleteAll();
    EXPECT_EQ(storage_test::GetRaw("graze:mine"), "<none>");
    EXPECT_EQ(storage_test::GetRaw("other-app"), "i:1");
    EXPECT_EQ(storage_test::GetRaw("grazer"), "i:2");
}

TEST_F(BrowserPrefsTest, UnreadableValuesAreIgnoredWithOneWarningAndLeftInPlace) {
    // Among these are a number without a tag, a tag without digits, trailing letters, an integer
    // beyond the 32-bit range, a word in place of a float and an unknown tag.
    const char* bad[] = {"42", "i:", "i:12x", "i:99999999999", "f:fast", "x:1", ""};
    int n = 0;
    for (const char* value : bad) storage_test::PutRaw("graze:bad" + std::to_string(n++), value);
    storage_test::PutRaw("graze:good", "i:5");

    auto prefs = OpenPrefs("unused");
    EXPECT_EQ(prefs->Entries().size(), 1u);
    EXPECT_EQ(prefs->GetInt("good"), 5);
    // The bad values are counted and reported together rather than one line each.
    EXPECT_EQ(CountAt(engine::log::Level::Warning), 1);
    EXPECT_TRUE(sink.Contains("7 unreadable"));
    EXPECT_EQ(storage_test::GetRaw("graze:bad0"), "42");
    // A bad value does not block its key: the next set replaces it.
    prefs->SetInt("bad0", 1);
    EXPECT_EQ(storage_test::GetRaw("graze:bad0"), "i:1");
}

TEST_F(BrowserPrefsTest, RefusedWriteThrowsAndLeavesTheStoreAsItWas) {
    auto prefs = OpenPrefs("unused");
    prefs->SetInt("coins", 10);
    storage_test::RefuseLocalStorageWrites(true);
    EXPECT_THROW(prefs->SetInt("coins", 11), PrefsError);
    EXPECT_THROW(prefs->SetString("fresh", "x"), PrefsError);
    // The copy used for reads must not run ahead of local storage; changing it before the write
    // was accepted would give 11 here.
    EXPECT_EQ(prefs->GetInt("coins"), 10);
    EXPECT_FALSE(prefs->HasKey("fresh"));
    EXPECT_EQ(storage_test::GetRaw("graze:coins"), "i:10");
    storage_test::RefuseLocalStorageWrites(false);
    prefs->SetInt("coins", 11);
    EXPECT_EQ(storage_test::GetRaw("graze:coins"), "i:11");
}

// What the game holds over local storage: a quota reached during play.
TEST_F(BrowserPrefsTest, AFullStorageIsSaidOnceAndTakesTheHeldValuesWithItsNextWrite) {
    // With this wrapper a refused write no longer throws; the value is held and read back from
    // there.
    auto prefs = engine::storage::KeepRefusedWrites(OpenPrefs("unused"));
    prefs->SetInt("coins", 10);
    storage_test::RefuseLocalStorageWrites(true);
    // Each refused value replaces the one held before it, so only 30 is left to write.
    for (int herd = 1; herd <= 30; ++herd) prefs->SetInt("herd", herd);
    prefs->SetString("name", "Daisy");
    EXPECT_EQ(CountAt(engine::log::Level::Error), 1);
    EXPECT_EQ(prefs->GetInt("herd"), 30);
    EXPECT_EQ(storage_test::GetRaw("graze:herd"), "<none>");
    storage_test::RefuseLocalStorageWrites(false);
    // An accepted write to a different key is what carries the held herd and name into storage.
    prefs->SetInt("coins", 11);
    EXPECT_EQ(storage_test::GetRaw("graze:herd"), "i:30");
    EXPECT_EQ(storage_test::GetRaw("graze:name"), "s:Daisy");
    EXPECT_EQ(storage_test::GetRaw("graze:coins"), "i:11");
}

TEST_F(BrowserPrefsTest, StorageRefusingWritesFallsBackToMemoryWithOneWarning) {
    // Refusal begins before opening, so the store finds out at once and settles on memory. When
    // refusal begins after opening, as in the earlier test, a write throws instead.
    storage_test::RefuseLocalStorageWrites(true);
    auto prefs = OpenPrefs("unused");
    EXPECT_EQ(CountAt(engine::log::Level::Warning), 1);
    EXPECT_TRUE(sink.Contains("refuses writes"));
    prefs->SetInt("coins", 3);
    EXPECT_EQ(prefs->GetInt("coins"), 3);
}

// Uses no fixture, so no local storage is installed when the store opens.
TEST(BrowserPrefsWithoutStorage, FallsBackToMemoryWithOneWarning) {
    engine::log::MemorySink sink;
    engine::log::SetConsoleEnabled(false);
    auto prefs = OpenPrefs("unused");
    engine::log::SetConsoleEnabled(true);
    // Has to stop the test on failure, because the next check indexes the first line.
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_EQ(sink.lines()[0].level, engine::log::Level::Warning);
    EXPECT_TRUE(sink.Contains("not available"));
    // The fallback store works normally for the rest of the session.
    prefs->SetString("name", "Daisy");
    EXPECT_EQ(prefs->GetString("name"), "Daisy");
}

}  // namespace
