// The desktop store's file: its marks, damaged and foreign files set aside, crashes, refused
// writes, the save folder.
#include "engine/storage/sqlite_prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/core/log.h"
#include "engine/storage/holding_prefs.h"
#include "engine/storage/prefs.h"
#include "faulty_vfs.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::storage::OpenPrefs;
using engine::storage::Prefs;
using engine::storage::PrefsError;
using storage_test::FaultyVfs;
using storage_test::TempFolder;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison rather than an exception.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // Truncation makes the file hold exactly these bytes, with no tail of a longer earlier one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files in `folder` whose names start with prefs.sqlite.damaged- and end with `suffix`.
std::vector<fs::path> AsideFiles(const fs::path& folder, const std::string& suffix = "") {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("prefs.sqlite.damaged-", 0) != 0) continue;
        // With no suffix given, sidecars are left out, so the size of the result is the number of
        // databases set aside. Passing "-wal" would list just the set-aside WAL files instead.
        const bool hasSidecar = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        if (suffix.empty() ? !hasSidecar : name.ends_with(suffix)) found.push_back(entry.path());
    }
    // A directory is walked in no particular order, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// A raw connection for building files and for holding locks against the store.
class RawDb {
public:
    explicit RawDb(const fs::path& path) {
        // SQLite normally hands back a handle even when the open fails, which is why the message
        // can be read from it and the destructor still closes it.
        if (sqlite3_open(path.c_str(), &_db) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(_db);
        // With no waiting, a statement that meets a lock returns its error at once instead of
        // holding up the test.
        sqlite3_busy_timeout(_db, 0);
    }
    ~RawDb() { sqlite3_close(_db); }
    // A copy would close the same handle a second time.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    int Exec(const std::string& sql) { return sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, nullptr); }
    // Gives the first column of the first row as text, or "<error>" when the statement does not
    // compile or yields no row. The text is copied out before the finalize, which ends the life of
    // SQLite's pointer.
    std::string Text(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        std::string out = "<error>";
        if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        }
        sqlite3_finalize(s);
        return out;
    }

private:
    sqlite3* _db = nullptr;
};

class SqlitePrefsTest : public ::testing::Test {
protected:
    // These tests provoke errors on purpose and read them from the sink, so the console is
    // silenced for their length and turned on again for whatever runs next.
    void SetUp() override { engine::log::SetConsoleEnabled(false); }
    void TearDown() override { engine::log::SetConsoleEnabled(true); }

    fs::path file() const { return folder.path() / "prefs.sqlite"; }

    // The store opened over whatever is in the folder must start empty and keep what it is given.
    void ExpectFreshWorkingStore() {
        {
            // The inner scope closes this store before the next one opens, so the 11 read below
            // must have come from the file.
            auto prefs = OpenPrefs(folder.str());
            EXPECT_TRUE(prefs->Entries().empty());
            prefs->SetInt("after", 11);
        }
        auto prefs = OpenPrefs(folder.str());
        EXPECT_EQ(prefs->GetInt("after"), 11);
    }

    // Counts lines at Error level since the sink was last cleared, so lines of other levels do not
    // upset the "said once" checks.
    int ErrorCount() const {
        return static_cast<int>(std::count_if(sink.lines().begin(), sink.lines().end(),
                                              [](const auto& l) { return l.level == engine::log::Level::Error; }));
    }

    // Whether a checkpoint ended (synced the database file) after `dbSyncs` were counted; bounded,
    // since the checkpointer runs when it is scheduled.
    static bool CheckpointedSince(int dbSyncs) {
        // At most 1000 waits of 10 ms, about ten seconds, so a checkpoint that never comes fails
        // the test instead of hanging it.
        for (int wait = 0; wait < 1000 && FaultyVfs::dbSyncs <= dbSyncs; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return FaultyVfs::dbSyncs > dbSyncs;
    }

    TempFolder folder;
    engine::log::MemorySink sink;
};

TEST_F(SqlitePrefsTest, FileIsMarkedAsOursAndUsesWal) {
    // The store is a temporary and is destroyed at the end of this statement, so the raw
    // connection looks at a closed file.
    OpenPrefs(folder.str())->SetInt("x", 1);
    RawDb raw(file());
    EXPECT_EQ(raw.Text("PRAGMA application_id"), std::to_string(engine::storage::kPrefsApplicationId));
    EXPECT_EQ(raw.Text("PRAGMA user_version"), std::to_string(engine::storage::kPrefsSchemaVersion));
    // WAL mode is recorded in the database file itself, so a connection that never asked for it
    // still reports it.
    EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'x'"), "1");
    EXPECT_EQ(sink.lines().size(), 0u);
}

TEST_F(SqlitePrefsTest, CreatesMissingParentFolders) {
    const fs::path deep = folder.path() / "a" / "b" / "c";
    OpenPrefs(deep.string())->SetString("k", "v");
    EXPECT_TRUE(fs::is_regular_file(deep / "prefs.sqlite"));
    EXPECT_EQ(OpenPrefs(deep.string())->GetString("k"), "v");
}

// Tries a folder below a plain file and then the plain file itself as the folder. Both must throw
// with the system's reason and the path that was asked for.
TEST_F(SqlitePrefsTest, FolderThatCannotBeMadeThrowsNamingIt) {
    WriteBytes(folder.path() / "plain-file", "not a folder");
    // Taken from the system's own messages, because the wording differs between platforms.
    const std::string notDir = std::generic_category().message(ENOTDIR);
    const std::string cases[] = {(folder.path() / "plain-file" / "saves").string(),
                                 (folder.path() / "plain-file").string()};
    for (const std::string& bad : cases) {
        SCOPED_TRACE(bad);
        try {
            OpenPrefs(bad);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            // The quotes are part of the search: the second path is the beginning of the first,
            // and only the closing quote shows that the whole path was named.
            EXPECT_NE(std::string(e.what()).find("'" + bad + "'"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(notDir), std::string::npos) << e.what();
        }
    }
}

TEST_F(SqlitePrefsTest, EmptyFileOpensAsANewStoreWithoutAReport) {
    // SQLite takes a file of zero bytes as an empty database, so this one counts as new rather
    // than damaged: nothing is set aside or reported.
    WriteBytes(file(), "");
    ExpectFreshWorkingStore();
    EXPECT_TRUE(AsideFiles(folder.path()).empty());
    EXPECT_EQ(ErrorCount(), 0);
}

// A store of ours whose third page (a b-tree page of the table) is overwritten with 0xff.
std::string OursWithAPageOverwritten() {
    TempFolder scratch;
    {
        // The scope closes the store before the bytes are read. Closing the last connection copies
        // the WAL into the database file; read earlier, the file could lack the rows.
        auto prefs = OpenPrefs(scratch.str());
        // The values alone come to 500 * 50 = 25,000 bytes, more than six pages of 4096, so a
        // third page is sure to exist.
        for (int i = 0; i < 500; ++i) prefs->SetString("key" + std::to_string(i), std::string(50, 'a'));
    }
    std::string bytes = ReadBytes(scratch.path() / "prefs.sqlite");
    const size_t pageSize = 4096;
    // The 2000 bytes start at 2 * 4096 + 100 = 8292 and end before 12288, inside the third page.
    // The file's header in the first page stays whole, so SQLite still opens the file and only a
    // check of its contents finds the damage.
    if (bytes.size() > 3 * pageSize) std::fill_n(bytes.begin() + 2 * pageSize + 100, 2000, '\xff');
    return bytes;
}

// The bytes are a std::string because a case may hold NULs, which a plain C string would cut
// short.
struct DamagedCase {
    const char* name;
    std::string bytes;
    const char* why;  // part of the reason the report gives
};

TEST_F(SqlitePrefsTest, DamagedFileIsReportedOnceSetAsideIntactAndReplaced) {
    // The length of 16 keeps the NUL that belongs to SQLite's file signature. With 4080 bytes of
    // junk behind it the file is exactly one page of 4096: the signature is right, but the header
    // fields after it are not.
    std::string headerThenJunk = std::string("SQLite format 3\0", 16) + std::string(4080, '\x5a');
    const DamagedCase cases[] = {
        {"garbage", "this is not a database at all, just some bytes \x01\x02\x03", "not a database"},
        {"header then junk", headerThenJunk, "not a database"},
        {"ours with a page overwritten", OursWithAPageOverwritten(), "quick_check"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        const fs::path path = own.path() / "prefs.sqlite";
        WriteBytes(path, c.bytes);
        // A WAL belongs to the database beside it. It has to move away with the damaged file, or
        // the new database would start life next to a stranger's WAL.
        WriteBytes(own.path() / "prefs.sqlite-wal", "stale wal bytes");
        // Cleared for each case, after the damaged bytes were made, so the counts below cover only
        // this case's open.
        sink.Clear();

        auto prefs = OpenPrefs(own.str());
        EXPECT_TRUE(prefs->Entries().empty());
        prefs->SetInt("after", 5);
        prefs.reset();

        EXPECT_EQ(ErrorCount(), 1);
        EXPECT_EQ(sink.Count(path.string()), 1);
        EXPECT_TRUE(sink.Contains(c.why)) << sink.lines().back().text;
        const auto aside = AsideFiles(own.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(sink.Contains(aside[0].string()));
        // The old file must be moved as it was, byte for byte, so that whatever can be recovered
        // from it is still there.
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
        EXPECT_EQ(ReadBytes(aside[0].string() + "-wal"), "stale wal bytes");
        // The replacement has to be a sound store: this second open reads the value back, and the
        // next line checks that it added no further error.
        EXPECT_EQ(OpenPrefs(own.str())->GetInt("after"), 5);
        EXPECT_EQ(ErrorCount(), 1);
    }
}

// The statements run in order on a raw connection to build the file, so a case can leave out or
// alter a single mark, table or row.
struct ForeignCase {
    const char* name;
    std::vector<std::string> sql;
};

TEST_F(SqlitePrefsTest, ForeignDatabaseIsReportedOnceSetAsideIntactAndReplaced) {
    const std::string ours = "PRAGMA application_id = " + std::to_string(engine::storage::kPrefsApplicationId);
    const std::string version = "PRAGMA user_version = " + std::to_string(engine::storage::kPrefsSchemaVersion);
    const std::string ourTable =
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
    // Each case is a sound SQLite database, so a check for damage alone would let it through. The
    // marks, the version, the table's shape or a row must give it away: ('a', 0, 'x') holds text
    // under a type that takes another kind, and ('a', 7, 1) has a type number the store does not
    // know.
    const ForeignCase cases[] = {
        {"another program's", {"PRAGMA application_id = 1234", "CREATE TABLE notes (body TEXT)"}},
        {"unmarked, with our table", {ourTable, "INSERT INTO prefs VALUES ('a', 0, 1)"}},
        {"our marks, no table", {ours, version}},
        {"our marks, another table shape", {ours, version, "CREATE TABLE prefs (key TEXT, value TEXT)"}},
        {"our marks, newer schema", {ours, "PRAGMA user_version = 99", ourTable}},
        {"our marks, a value of the wrong kind", {ours, version, ourTable, "INSERT INTO prefs VALUES ('a', 0, 'x')"}},
        {"our marks, an unknown type", {ours, version, ourTable, "INSERT INTO prefs VALUES ('a', 7, 1)"}},
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        const fs::path path = own.path() / "prefs.sqlite";
        {
            // The raw connection closes with this scope, so the bytes read next are the file's
            // final state and no lock is left to meet the store.
            RawDb raw(path);
            for (const std::string& sql : c.sql) ASSERT_EQ(raw.Exec(sql), SQLITE_OK) << sql;
        }
        const std::string before = ReadBytes(path);
        sink.Clear();

        auto prefs = OpenPrefs(own.str());
        EXPECT_TRUE(prefs->Entries().empty());
        prefs->SetString("after", "ok");
        prefs.reset();

        EXPECT_EQ(ErrorCount(), 1);
        EXPECT_EQ(sink.Count(path.string()), 1);
        const auto aside = AsideFiles(own.path());
        ASSERT_EQ(aside.size(), 1u);
        // The store must judge the file before changing it. Switching it to WAL first, for
        // instance, would alter its header and break this equality.
        EXPECT_EQ(ReadBytes(aside[0]), before);
        EXPECT_EQ(OpenPrefs(own.str())->GetString("after"), "ok");
    }
}

// The two opens follow each other within moments, so names for the aside files that rest on a
// coarse clock alone would collide, and one file would be lost.
TEST_F(SqlitePrefsTest, TwoDamagedOpensInARowKeepBothAsideFiles) {
    WriteBytes(file(), "first damaged file");
    OpenPrefs(folder.str())->SetInt("one", 1);
    // Replaces the healthy store the previous open made. That store was closed at the end of its
    // statement, so nothing has the file open here.
    WriteBytes(file(), "second damaged file");
    OpenPrefs(folder.str())->SetInt("two", 2);

    const auto aside = AsideFiles(folder.path());
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {ReadBytes(aside[0]), ReadBytes(aside[1])};
    // The order of the aside names need not be the order in which the files were damaged, so the
    // contents are sorted before they are compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], "first damaged file");
    EXPECT_EQ(contents[1], "second damaged file");
    EXPECT_EQ(ErrorCount(), 2);
    EXPECT_EQ(OpenPrefs(folder.str())->GetInt("two"), 2);
}

TEST_F(SqlitePrefsTest, LockedFileIsNotMistakenForADamagedOne) {
    OpenPrefs(folder.str())->SetInt("coins", 77);
    {
        RawDb other(file());
        // In WAL mode BEGIN EXCLUSIVE alone still lets others read. The exclusive locking mode is
        // what keeps the store from opening the file at all.
        ASSERT_EQ(other.Exec("PRAGMA locking_mode = EXCLUSIVE"), SQLITE_OK);
        ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        // No waiting for the lock, so the open gives up at once and falls back to memory.
        auto prefs = engine::storage::OpenSqlitePrefs(folder.str(), {.busyTimeoutMs = 0});
        EXPECT_EQ(ErrorCount(), 1);
        EXPECT_EQ(sink.Count(file().string()), 1);
        EXPECT_TRUE(sink.Contains("locked")) << sink.lines().back().text;
        // Play goes on in memory.
        prefs->SetInt("coins", 78);
        EXPECT_EQ(prefs->GetInt("coins"), 78);
        other.Exec("ROLLBACK");
    }
    EXPECT_TRUE(AsideFiles(folder.path()).empty());
    // The 78 lived in memory only. The file still has the 77 written before the lock, and was
    // neither set aside nor replaced.
    EXPECT_EQ(OpenPrefs(folder.str())->GetInt("coins"), 77);
}

TEST_F(SqlitePrefsTest, AcknowledgedWriteSurvivesACrash) {
    OpenPrefs(folder.str())->SetInt("before", 1);
    // No store is open at this point, since the one above was a temporary. SQLite connections must
    // not be carried across a fork.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Never closed: no destructor, no checkpoint, nothing but what the write itself did.
        auto* prefs = OpenPrefs(folder.str()).release();
        prefs->SetInt("coins", 1234);
        prefs->SetString("name", "Daisy");
        // Leaves without running exit handlers or static destructors, so nothing gets a chance to
        // tidy up the store or to repeat the test framework's output.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The writes live only in the WAL, so the reopen has to recover them from there.
    ASSERT_GT(fs::file_size(folder.path() / "prefs.sqlite-wal"), 0u);

    auto prefs = OpenPrefs(folder.str());
    EXPECT_EQ(prefs->GetInt("coins"), 1234);
    EXPECT_EQ(prefs->GetString("name"), "Daisy");
    EXPECT_EQ(prefs->GetInt("before"), 1);
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(SqlitePrefsTest, SaveCheckpointsTheWal) {
    auto prefs = OpenPrefs(folder.str());
    // At 5000 bytes the value is larger than a page, so the commit puts several pages into the
    // WAL.
    prefs->SetString("k", std::string(5000, 'v'));
    const fs::path wal = folder.path() / "prefs.sqlite-wal";
    ASSERT_GT(fs::file_size(wal), 0u);
    prefs->Save();
    // An ordinary checkpoint copies the WAL but leaves the file at its size. A size of zero shows
    // that Save also truncates it.
    EXPECT_EQ(fs::file_size(wal), 0u);
    EXPECT_EQ(prefs->GetString("k"), std::string(5000, 'v'));
}

// A commit is durable against a kill once it is in the WAL; syncing it would stall the frame that
// wrote it. Only a checkpoint syncs, and Save() is the game's own (SQLite syncs the header of a WAL
// it starts anew, once a checkpoint cycle: the first write here).
TEST_F(SqlitePrefsTest, AWriteNeverWaitsForTheDiskAndSaveSyncs) {
    auto prefs = engine::storage::OpenSqlitePrefs(folder.str(), {.vfs = FaultyVfs::Install()});
    prefs->SetInt("LEVEL1", 1);
    // Zeroed after the first write, so the count covers the 200 ints and the one long string that
    // follow, and nothing from the open.
    FaultyVfs::syncsHere = 0;
    for (int herd = 1; herd <= 200; ++herd) prefs->SetInt("LITTLEANIMALNUMBER1", herd);
    prefs->SetString("name", std::string(5000, 'd'));
    EXPECT_EQ(FaultyVfs::syncsHere, 0);
    prefs->Save();
    EXPECT_GT(FaultyVfs::syncsHere, 0);
    EXPECT_EQ(fs::file_size(folder.path() / "prefs.sqlite-wal"), 0u);
}

// The WAL of a long session without a pause is copied into the file off the writing thread, so
// neither a frame stalls nor the WAL grows without end.
TEST_F(SqlitePrefsTest, AGrowingWalIsCheckpointedOffTheWritingThread) {
    // A threshold of four pages makes a checkpoint due after a handful of writes. Each commit adds
    // at least one page to the WAL, so the eight writes below are sure to pass it.
    auto prefs = engine::storage::OpenSqlitePrefs(folder.str(), {.vfs = FaultyVfs::Install(), .checkpointPages = 4});
    FaultyVfs::dbSyncs = 0;  // the open's own checkpoint
    FaultyVfs::dbSyncsHere = 0;
    for (int i = 0; i < 8; ++i) prefs->SetInt(fmt::format("k{}", i), i);
    ASSERT_TRUE(CheckpointedSince(0)) << "no checkpoint ran";

    // The database file alone, without the WAL beside it, already holds what the checkpoint copied.
    TempFolder copy;
    fs::copy_file(file(), copy.path() / "prefs.sqlite");
    RawDb alone(copy.path() / "prefs.sqlite");
    EXPECT_EQ(alone.Text("SELECT value FROM prefs WHERE key = 'k0'"), "0");

    // Once checkpointed, the WAL is written again from its start rather than grown.
    const auto walAfterCheckpoint = fs::file_size(folder.path() / "prefs.sqlite-wal");
    for (int round = 1; round <= 20; ++round) {
        // Taken before the writes, so a checkpoint that ends while they are still running counts
        // for this round as well.
        const int before = FaultyVfs::dbSyncs;
        for (int i = 0; i < 8; ++i) prefs->SetInt(fmt::format("k{}", i), round * 10 + i);
        ASSERT_TRUE(CheckpointedSince(before)) << "round " << round;
    }
    // The writing thread's own count was zeroed after the open, so it covers all 21 batches of
    // writes. It is read before the store closes, because closing may checkpoint on this thread.
    EXPECT_EQ(FaultyVfs::dbSyncsHere, 0) << "a checkpoint ran on the writing thread";
    // Twenty more batches of eight writes would take the file well past three times its size if
    // each were appended. The slack allows for writes that arrive before a checkpoint lets the WAL
    // start over.
    EXPECT_LE(fs::file_size(folder.path() / "prefs.sqlite-wal"), 3 * walAfterCheckpoint);
    prefs.reset();
    // The last round is 20, so k7 ends at 20 * 10 + 7 = 207.
    EXPECT_EQ(OpenPrefs(folder.str())->GetInt("k7"), 207);
}

// The write is kept as a function because it runs twice on the same store: once under the lock,
// where it must throw, and once after the lock is gone.
struct RefusedWrite {
    const char* name;
    std::function<void(Prefs&)> write;
};

TEST_F(SqlitePrefsTest, RefusedWriteThrowsAndLeavesTheStoreAsItWas) {
    const RefusedWrite cases[] = {
        {"new int", [](Prefs& p) { p.SetInt("fresh", 1); }},
        {"changed int", [](Prefs& p) { p.SetInt("coins", 11); }},
        {"float over a string", [](Prefs& p) { p.SetFloat("name", 2.5f); }},
        {"changed string", [](Prefs& p) { p.SetString("name", "Clover"); }},
        {"delete key", [](Prefs& p) { p.DeleteKey("coins"); }},
        {"delete all", [](Prefs& p) { p.DeleteAll(); }},
    };
    for (const RefusedWrite& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        // No waiting, so the lock held further down refuses a write at once.
        auto prefs = engine::storage::OpenSqlitePrefs(own.str(), {.busyTimeoutMs = 0});
        prefs->SetInt("coins", 10);
        prefs->SetString("name", "Daisy");
        // A snapshot of what the store holds in memory. A store that changed its cache before the
        // database agreed would differ from it after the refusal.
        const auto before = prefs->Entries();
        {
            // Another connection holds the write lock, so SQLite refuses ours at once.
            RawDb other(own.path() / "prefs.sqlite");
            ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
            try {
                c.write(*prefs);
                ADD_FAILURE() << "no exception";
            } catch (const PrefsError& e) {
                EXPECT_STREQ(e.what(), "Could not store preference value");
            }
            other.Exec("ROLLBACK");
        }
        // Compares keys, types, ints and strings. The float field is left out because neither
        // stored value is a float at this point.
        const auto after = prefs->Entries();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].key, before[i].key);
            EXPECT_EQ(after[i].type, before[i].type);
            EXPECT_EQ(after[i].intValue, before[i].intValue);
            EXPECT_EQ(after[i].stringValue, before[i].stringValue);
        }
        // Once the lock is gone the same write goes through.
        c.write(*prefs);
        const auto written = prefs->Entries();
        prefs.reset();
        // The file must agree with the cache on the number of entries: three after the new int,
        // one after deleting "coins", none after deleting all.
        EXPECT_EQ(OpenPrefs(own.str())->Entries().size(), written.size());
    }
}

// What the game holds over the desktop store: a disk that fills during play.
TEST_F(SqlitePrefsTest, AFullDiskDuringPlayIsSaidOnceAndTheHeldValuesAreWrittenOnceThereIsRoom) {
    auto prefs = engine::storage::KeepRefusedWrites(
        engine::storage::OpenSqlitePrefs(folder.str(), {.vfs = FaultyVfs::Install()}));
    prefs->SetInt("LEVEL1", 4);
    prefs->SetString("name", "Daisy");

    FaultyVfs::diskFull = true;
    // The sixty refused writes, the change to LEVEL1 and the Save together may log one error.
    // Reads must still give the newest values, 60 and 5.
    for (int herd = 1; herd <= 60; ++herd) prefs->SetInt("LITTLEANIMALNUMBER1", herd);
    prefs->SetInt("LEVEL1", 5);
    prefs->Save();
    EXPECT_EQ(ErrorCount(), 1);
    EXPECT_EQ(sink.Count("database or disk is full"), 1);
    EXPECT_EQ(sink.Count("'LITTLEANIMALNUMBER1'"), 1) << "the line names the value it could not store";
    EXPECT_EQ(prefs->GetInt("LITTLEANIMALNUMBER1"), 60);
    EXPECT_EQ(prefs->GetInt("LEVEL1"), 5);

    FaultyVfs::diskFull = false;
    // Nothing asks for the held values by name. This write of another key, or the close after it,
    // has to carry them to the file.
    prefs->SetInt("stars", 2);
    prefs.reset();
    auto reopened = OpenPrefs(folder.str());
    EXPECT_EQ(reopened->GetInt("LITTLEANIMALNUMBER1"), 60);
    EXPECT_EQ(reopened->GetInt("LEVEL1"), 5);
    EXPECT_EQ(reopened->GetInt("stars"), 2);
    EXPECT_EQ(reopened->GetString("name"), "Daisy");
    // Still the one error from the full disk: writing the held values and reopening the file add
    // none.
    EXPECT_EQ(ErrorCount(), 1);
}

TEST_F(SqlitePrefsTest, AStoreClosedOnAFullDiskKeepsEverythingItHadTaken) {
    {
        auto prefs = engine::storage::KeepRefusedWrites(
            engine::storage::OpenSqlitePrefs(folder.str(), {.vfs = FaultyVfs::Install()}));
        prefs->SetInt("LEVEL1", 4);
        prefs->SetString("name", std::string(3000, 'd'));  // over a page, so a write touches several
        // Stays set until the scope has ended, so the store is also closed on a full disk, where
        // its last checkpoint can fail too.
        FaultyVfs::diskFull = true;
        prefs->SetInt("LEVEL1", 5);
        prefs->SetString("name", std::string(5000, 'e'));
        prefs->Save();
    }
    FaultyVfs::diskFull = false;
    auto reopened = OpenPrefs(folder.str());
    // The file goes back to the last values it accepted, 4 and the 3000 'd's. The later ones were
    // held in memory and went with the store.
    EXPECT_EQ(reopened->GetInt("LEVEL1"), 4);
    EXPECT_EQ(reopened->GetString("name"), std::string(3000, 'd'));
    EXPECT_TRUE(AsideFiles(folder.path()).empty());
    EXPECT_EQ(sink.Count("damaged"), 0);
}

// Root writes through any permission, so the read-only folder is the VFS's: no new file beside the
// database, as when the folder is not writable.
TEST_F(SqlitePrefsTest, AReadableSaveInAFolderThatRefusesWritesIsReadAndSaidUnsavedOnce) {
    {
        auto prefs = OpenPrefs(folder.str());
        prefs->SetInt("LEVEL1", 6);
        prefs->SetInt("LITTLEANIMALNUMBER1", 31);
    }
    ASSERT_FALSE(fs::exists(folder.path() / "prefs.sqlite-wal")) << "a clean close leaves no WAL";
    FaultyVfs::Install();
    // Set only after the first store has written its values and closed, so the file is complete
    // when the folder starts to refuse.
    FaultyVfs::folderReadOnly = true;
    auto prefs = engine::storage::OpenSqlitePrefs(folder.str(), {.vfs = FaultyVfs::kName});
    EXPECT_EQ(prefs->GetInt("LEVEL1"), 6);
    EXPECT_EQ(prefs->GetInt("LITTLEANIMALNUMBER1"), 31);
    EXPECT_EQ(ErrorCount(), 1);
    EXPECT_EQ(sink.Count("nothing will be saved this session"), 1);
    EXPECT_EQ(sink.Count(file().string()), 1);
    // The write is taken in memory without a throw, and reads see it for the rest of the session.
    prefs->SetInt("LEVEL1", 7);
    EXPECT_EQ(prefs->GetInt("LEVEL1"), 7);
    prefs.reset();
    // Lifted after the store is gone, so its close is refused too and cannot slip the 7 into the
    // file.
    FaultyVfs::folderReadOnly = false;
    EXPECT_EQ(OpenPrefs(folder.str())->GetInt("LEVEL1"), 6) << "the file was never written";
    EXPECT_TRUE(AsideFiles(folder.path()).empty());
}

TEST_F(SqlitePrefsTest, AnUnwritableFolderWithNoSaveStartsEmptyAndSaysSoOnce) {
    FaultyVfs::Install();
    FaultyVfs::folderReadOnly = true;
    auto prefs = engine::storage::OpenSqlitePrefs(folder.str(), {.vfs = FaultyVfs::kName});
    // Lifted straight after the open. The store has settled on memory by then and must stay there:
    // the write below creates no file even though the folder would now take one.
    FaultyVfs::folderReadOnly = false;
    EXPECT_TRUE(prefs->Entries().empty());
    EXPECT_EQ(ErrorCount(), 1);
    EXPECT_EQ(sink.Count("will not be saved this session"), 1);
    prefs->SetInt("x", 1);
    EXPECT_FALSE(fs::exists(file()));
}

// A sidecar SQLite cannot open for writing: it reads the file, and refuses every write.
TEST_F(SqlitePrefsTest, ASharedMemoryFileThatIsAFolderKeepsPlayGoingInMemory) {
    {
        auto prefs = OpenPrefs(folder.str());
        prefs->SetInt("LEVEL1", 3);
    }
    fs::create_directory(folder.path() / "prefs.sqlite-shm");
    auto prefs = engine::storage::KeepRefusedWrites(OpenPrefs(folder.str()));
    EXPECT_EQ(prefs->GetInt("LEVEL1"), 3);
    for (int herd = 1; herd <= 20; ++herd) prefs->SetInt("LITTLEANIMALNUMBER1", herd);
    EXPECT_EQ(prefs->GetInt("LITTLEANIMALNUMBER1"), 20);
    // Twenty-one reads and writes of the session may add up to one error line at most; the test
    // leaves open whether there is one at all.
    EXPECT_LE(ErrorCount(), 1);
    prefs.reset();
    // remove also deletes an empty directory, which clears the way for an ordinary shared-memory
    // file at the next open.
    fs::remove(folder.path() / "prefs.sqlite-shm");
    EXPECT_EQ(OpenPrefs(folder.str())->GetInt("LEVEL1"), 3);
    EXPECT_TRUE(AsideFiles(folder.path()).empty());
}

// nullptr and "" are different cases: the first removes the variable, the second sets it to
// nothing.
struct FolderCase {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    const char* expected;
};

// XDG_DATA_HOME counts only when it holds an absolute path. Unset, empty and relative values all
// fall back to .local/share under HOME.
TEST(DefaultSaveFolder, FollowsXdgThenHome) {
    const FolderCase cases[] = {
        {"/data/xdg", "/home/ann", "/data/xdg/graze"},
        {nullptr, "/home/ann", "/home/ann/.local/share/graze"},
        {"", "/home/ann", "/home/ann/.local/share/graze"},
        {"relative/xdg", "/home/ann", "/home/ann/.local/share/graze"},
    };
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied before the variables are changed, because setenv and unsetenv may invalidate the
    // pointers getenv gave. The optional keeps "was unset" apart from "was empty", so the end of
    // the test can restore either.
    const std::optional<std::string> savedXdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
    const std::optional<std::string> savedHome = oldHome ? std::optional<std::string>(oldHome) : std::nullopt;
    // The last argument of setenv is 1 so that a value already there is overwritten; with 0 the
    // first case's folder would stay for the later ones.
    const auto set = [](const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    for (const FolderCase& c : cases) {
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(engine::storage::DefaultSaveFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    set("XDG_DATA_HOME", savedXdg ? savedXdg->c_str() : nullptr);
    set("HOME", savedHome ? savedHome->c_str() : nullptr);
}

}  // namespace
