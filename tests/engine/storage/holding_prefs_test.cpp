// The holder of refused writes over a backend that refuses on demand: play reads what it wrote,
// the store keeps what it had, and the first write the store takes again brings it up to date.
#include "engine/storage/holding_prefs.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/core/log.h"
#include "engine/storage/cached_prefs.h"

namespace {

using engine::storage::PrefEntry;
using engine::storage::Prefs;
using engine::storage::PrefView;

// A backend whose store is its own map: a change it refuses leaves that map as it was.
class RefusingStore final : public engine::storage::CachedPrefs {
public:
    bool refuseAll = false;
    // The transparent comparator lets a string_view be looked up without building a std::string.
    std::set<std::string, std::less<>> refusedKeys;  // refused while refuseAll is off
    // Counts each request, refused ones included, so tests can tell how often the holder tried.
    int attempts = 0;

    // Nothing to flush: an accepted change is already in the map.
    void Save() override {}

protected:
    // The result decides the outcome: on true the base class applies the change to its map, on
    // false it leaves the map alone.
    bool StoreValue(std::string_view key, const PrefView&) override { return Take(key); }
    bool EraseValue(std::string_view key) override { return Take(key); }
    // Clearing concerns no single key, so it passes an empty one, and in these tests refuseAll
    // alone decides it.
    bool EraseAll() override { return Take({}); }

private:
    bool Take(std::string_view key) {
        ++attempts;
        return !refuseAll && !refusedKeys.contains(key);
    }
};

// Keys, types and values, for comparing two stores.
std::string Describe(const std::vector<PrefEntry>& entries) {
    // Two stores compare equal only if they also list their entries in the same order. The type is
    // included so that a key that changed type shows up as a difference.
    std::string out;
    for (const PrefEntry& e : entries)
        out += fmt::format("{}:{}:{}:{}:{};", e.key, static_cast<int>(e.type), e.intValue, e.floatValue, e.stringValue);
    return out;
}

// The holder owns the backend, and the tests keep a plain pointer to it so they can switch
// refusals on and look behind the holder. That pointer is valid only as long as the holder lives.
class HoldingPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        auto owned = std::make_unique<RefusingStore>();
        // Taken before the move, which leaves the unique_ptr empty.
        store = owned.get();
        prefs = engine::storage::KeepRefusedWrites(std::move(owned));
        // These three accepted writes give every test a filled store and bring the attempt count
        // to 3.
        prefs->SetInt("coins", 10);
        prefs->SetString("name", "Daisy");
        prefs->SetFloat("speed", 1.5f);
    }
    void TearDown() override { engine::log::SetConsoleEnabled(true); }

    // Declared before the holder and so destroyed after it, which keeps the sink listening while
    // the holder is torn down.
    engine::log::MemorySink sink;
    RefusingStore* store = nullptr;
    std::unique_ptr<Prefs> prefs;
};

// The change is a function over the Prefs interface, so the same one can run on the holder and on
// the plain store it is compared with.
struct Change {
    const char* name;
    std::function<void(Prefs&)> apply;
};

TEST_F(HoldingPrefsTest, ARefusedChangeIsReadBackAndReachesTheStoreWithTheNextWriteItTakes) {
    const Change cases[] = {
        {"new int", [](Prefs& p) { p.SetInt("fresh", 1); }},
        {"changed int", [](Prefs& p) { p.SetInt("coins", 11); }},
        {"float over a string", [](Prefs& p) { p.SetFloat("name", 2.5f); }},
        {"changed string", [](Prefs& p) { p.SetString("name", "Clover"); }},
        {"delete key", [](Prefs& p) { p.DeleteKey("coins"); }},
        {"delete all", [](Prefs& p) { p.DeleteAll(); }},
        {"delete all, then a value",
         [](Prefs& p) {
             p.DeleteAll();
             p.SetInt("after", 3);
         }},
        {"a value, then deleted",
         [](Prefs& p) {
             p.SetInt("fresh", 1);
             p.DeleteKey("fresh");
         }},
        {"deleted, then set again",
         [](Prefs& p) {
             p.DeleteKey("coins");
             p.SetInt("coins", 12);
         }},
        {"many changes to one key",
         [](Prefs& p) {
             for (int i = 0; i < 50; ++i) p.SetInt("coins", i);
         }},
    };
    for (const Change& c : cases) {
        SCOPED_TRACE(c.name);
        // Called again for each case to get a new store and holder, so nothing held by one case
        // leaks into the next. The log sink is not renewed.
        SetUp();
        const std::string before = Describe(store->Entries());
        // Serves as the model answer: a memory store with the same starting values takes the same
        // change with no refusal in the way.
        auto expected = engine::storage::MakeMemoryPrefs();
        for (const PrefEntry& e : store->Entries()) {
            if (e.type == engine::storage::PrefType::Int) expected->SetInt(e.key, e.intValue);
            if (e.type == engine::storage::PrefType::Float) expected->SetFloat(e.key, e.floatValue);
            if (e.type == engine::storage::PrefType::String) expected->SetString(e.key, e.stringValue);
        }
        c.apply(*expected);

        store->refuseAll = true;
        c.apply(*prefs);
        EXPECT_EQ(Describe(prefs->Entries()), Describe(expected->Entries())) << "reads see the change";
        // Covers keys that a case may change, remove or never create, plus one that only
        // delete-all touches. The unusual defaults make a missing key or a mismatched type visible
        // in the reads.
        for (const char* key : {"coins", "name", "speed", "fresh", "after"}) {
            EXPECT_EQ(prefs->HasKey(key), expected->HasKey(key)) << key;
            EXPECT_EQ(prefs->TypeOf(key), expected->TypeOf(key)) << key;
            EXPECT_EQ(prefs->GetInt(key, -1), expected->GetInt(key, -1)) << key;
            EXPECT_EQ(prefs->GetFloat(key, -1), expected->GetFloat(key, -1)) << key;
            EXPECT_EQ(prefs->GetString(key, "-"), expected->GetString(key, "-")) << key;
        }
        EXPECT_EQ(Describe(store->Entries()), before) << "the store keeps what it had";

        store->refuseAll = false;
        // Writes an unrelated key, because it is the next accepted write, whatever its key, that
        // brings the held changes along. The model gets it too, so the stores can be compared
        // whole.
        prefs->SetInt("later", 7);
        expected->SetInt("later", 7);
        EXPECT_EQ(Describe(store->Entries()), Describe(expected->Entries())) << "the held changes followed";
        EXPECT_EQ(Describe(prefs->Entries()), Describe(expected->Entries()));
        TearDown();
    }
}

TEST_F(HoldingPrefsTest, TheRefusalIsSaidOnceAndTheRecoveryOnce) {
    store->refuseAll = true;
    for (int i = 0; i < 100; ++i) prefs->SetInt("herd", i);
    prefs->SetString("name", "Clover");
    EXPECT_EQ(sink.Count("refused a change"), 1);
    EXPECT_EQ(prefs->GetInt("herd"), 99);
    // 100 writes to herd and one to name, plus the three from SetUp, make 104. A refused write
    // therefore costs one attempt and does not retry what is already held.
    EXPECT_EQ(store->attempts, 101 + 3) << "every write tries the store again";

    store->refuseAll = false;
    prefs->SetInt("coins", 12);
    // Counts held keys, not refused writes: the hundred values of herd collapse into one, and name
    // is the other.
    EXPECT_EQ(sink.Count("takes writes again; 2 held-back change(s) written"), 1);
    EXPECT_EQ(store->GetInt("herd"), 99);
    EXPECT_EQ(store->GetString("name"), "Clover");

    // A second refusal later is a new one, and said again.
    store->refuseAll = true;
    prefs->SetInt("coins", 13);
    // Recovery resets the notice, so the total goes from one to two.
    EXPECT_EQ(sink.Count("refused a change"), 2);
}

TEST_F(HoldingPrefsTest, SaveWritesWhatWasHeldOnceTheStoreTakesIt) {
    store->refuseAll = true;
    prefs->SetInt("herd", 40);
    // Saving while the store still refuses neither throws nor drops the held value.
    prefs->Save();
    EXPECT_FALSE(store->HasKey("herd"));
    store->refuseAll = false;
    // Save alone is enough to retry, with no new change needed.
    prefs->Save();
    EXPECT_EQ(store->GetInt("herd"), 40);
    EXPECT_EQ(sink.Count("takes writes again"), 1);
}

TEST_F(HoldingPrefsTest, AKeyStillRefusedStaysHeldWhileTheOthersAreWritten) {
    store->refuseAll = true;
    prefs->SetInt("a", 1);
    prefs->SetInt("b", 2);
    prefs->SetInt("c", 3);
    store->refuseAll = false;
    store->refusedKeys = {"b"};
    // This accepted write sets off the retry, in which b alone is turned down.
    prefs->SetInt("d", 4);
    EXPECT_EQ(store->GetInt("a"), 1);
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_EQ(prefs->GetInt("b"), 2) << "still held, still read";
    // Recovery is announced only once nothing is held, so a partial success stays quiet.
    EXPECT_EQ(sink.Count("takes writes again"), 0);

    store->refusedKeys.clear();
    // With the last refusal lifted, another write clears the remaining key, and only now is
    // recovery logged.
    prefs->SetInt("e", 5);
    EXPECT_EQ(store->GetInt("b"), 2);
    EXPECT_EQ(store->GetInt("c"), 3);
    EXPECT_EQ(sink.Count("takes writes again"), 1);
}

TEST_F(HoldingPrefsTest, WhileTheStoreTakesWritesNothingIsHeld) {
    const int before = store->attempts;
    prefs->SetInt("coins", 11);
    prefs->DeleteKey("name");
    // One attempt per change: with nothing held, the holder adds no retries of its own.
    EXPECT_EQ(store->attempts, before + 2);
    EXPECT_EQ(store->GetInt("coins"), 11);
    EXPECT_FALSE(store->HasKey("name"));
    EXPECT_TRUE(sink.lines().empty());
}

}  // namespace
