// The desktop preferences store.
//
// Index: connection and statements · checking a file · setting a file aside · the store · opening.
//
// Every write is one autocommit statement, so one transaction, appended to the WAL before it returns
// (synchronous=NORMAL): an acknowledged write survives the process being killed, and an interrupted
// one leaves the file as it was; a power cut may lose the last writes, never the file. A write never
// waits for the disk: the WAL is synced and copied into the file by checkpoints, which run on a
// thread of their own while the game plays, and on the game's thread only at open and Save().
// Reads never touch the file: the whole table is loaded at open.
#include "engine/storage/sqlite_prefs.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/storage/cached_prefs.h"

namespace engine::storage {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCreateTable =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
// The value column has no declared type, so SQLite keeps each value's own storage class.
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDeleteKey = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
// Files SQLite keeps beside the database; they travel with it when it is set aside.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

// ---- connection and statements

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// SQLite reads a null pointer as SQL NULL, and an empty view may carry one.
const char* TextOf(std::string_view s) { return s.data() ? s.data() : ""; }

Statement Prepare(sqlite3* db, const char* sql, bool persistent = false) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &s, nullptr);
    return Statement(s);
}

// What a failed call left in the connection: primary result code and message.
struct Failure {
    int code = SQLITE_OK;
    std::string message;
};

Failure FailureOf(sqlite3* db) { return {sqlite3_errcode(db) & 0xff, sqlite3_errmsg(db)}; }

// ---- checking a file

enum class Verdict {
    Ours,         // our marks and table; rows loaded
    Fresh,        // a new, empty database: ours to initialise
    Damaged,      // not a database, or a database that fails its checks
    Foreign,      // a sound database that some other program wrote
    Unavailable,  // could not be read right now (locked, I/O): the file may well be fine
};

struct Finding {
    Verdict verdict = Verdict::Ours;
    std::string reason;
};

Finding FromFailure(const Failure& f) {
    if (f.code == SQLITE_NOTADB || f.code == SQLITE_CORRUPT) return {Verdict::Damaged, f.message};
    return {Verdict::Unavailable, f.message};
}

// Runs a query of one integer; nullopt with `failure` filled when SQLite refused it.
std::optional<int64_t> QueryInt(sqlite3* db, const char* sql, Failure& failure) {
    Statement s = Prepare(db, sql);
    if (s && sqlite3_step(s.get()) == SQLITE_ROW) return sqlite3_column_int64(s.get(), 0);
    failure = FailureOf(db);
    return std::nullopt;
}

std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

// The table must have our columns, in our order, keyed by name.
bool HasOurTableShape(sqlite3* db) {
    struct Column {
        const char* name;
        const char* type;
        bool primaryKey;
    };
    static constexpr Column kColumns[] = {{"key", "TEXT", true}, {"type", "INTEGER", false}, {"value", "", false}};
    Statement s = Prepare(db, "PRAGMA table_info(prefs)");
    if (!s) return false;
    size_t n = 0;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        if (n == std::size(kColumns)) return false;
        const Column& want = kColumns[n++];
        if (ColumnText(s.get(), 1) != want.name || ColumnText(s.get(), 2) != want.type) return false;
        if ((sqlite3_column_int(s.get(), 5) != 0) != want.primaryKey) return false;
    }
    return n == std::size(kColumns);
}

// One stored row as a value, or nullopt when it is not a value we could have written.
std::optional<PrefValue> RowValue(sqlite3_stmt* s) {
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT || sqlite3_column_type(s, 1) != SQLITE_INTEGER) return std::nullopt;
    const int valueType = sqlite3_column_type(s, 2);
    PrefValue v;
    switch (sqlite3_column_int64(s, 1)) {
        case static_cast<int64_t>(PrefType::Int): {
            const int64_t i = sqlite3_column_int64(s, 2);
            if (valueType != SQLITE_INTEGER || i < INT_MIN || i > INT_MAX) return std::nullopt;
            v.type = PrefType::Int;
            v.intValue = static_cast<int>(i);
            return v;
        }
        case static_cast<int64_t>(PrefType::Float):
            // SQLite turns a NaN into NULL on the way in.
            if (valueType != SQLITE_FLOAT && valueType != SQLITE_NULL) return std::nullopt;
            v.type = PrefType::Float;
            v.floatValue = valueType == SQLITE_NULL ? std::nanf("") : static_cast<float>(sqlite3_column_double(s, 2));
            return v;
        case static_cast<int64_t>(PrefType::String):
            if (valueType != SQLITE_TEXT) return std::nullopt;
            v.type = PrefType::String;
            v.stringValue = ColumnText(s, 2);
            return v;
        default: return std::nullopt;
    }
}

// quick_check can list a hundred problems under a "*** in database main ***" heading; the log
// line gets the first and a count.
std::string FirstProblem(const std::string& report) {
    std::vector<std::string_view> problems;
    std::string_view rest = report;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.rfind("***", 0) != 0) problems.push_back(line);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (problems.empty()) return report;
    if (problems.size() == 1) return std::string(problems[0]);
    return fmt::format("{} (and {} more)", problems[0], problems.size() - 1);
}

// Reads nothing but what it must to judge the file; a foreign file is left exactly as it was.
Finding Check(sqlite3* db, PrefValues& values) {
    Failure failure;
    const auto schemaObjects = QueryInt(db, "SELECT count(*) FROM sqlite_schema", failure);
    if (!schemaObjects) return FromFailure(failure);

    Statement quick = Prepare(db, "PRAGMA quick_check");
    if (!quick) return FromFailure(FailureOf(db));
    const int rc = sqlite3_step(quick.get());
    if (rc != SQLITE_ROW) return FromFailure(FailureOf(db));
    if (const std::string result = ColumnText(quick.get(), 0); result != "ok") {
        return {Verdict::Damaged, fmt::format("quick_check reports: {}", FirstProblem(result))};
    }
    quick.reset();

    const auto applicationId = QueryInt(db, "PRAGMA application_id", failure);
    if (!applicationId) return FromFailure(failure);
    const auto userVersion = QueryInt(db, "PRAGMA user_version", failure);
    if (!userVersion) return FromFailure(failure);

    if (*schemaObjects == 0 && *applicationId == 0 && *userVersion == 0) return {Verdict::Fresh, {}};
    if (*applicationId != kPrefsApplicationId) {
        return {Verdict::Foreign,
                fmt::format("it belongs to another program (application_id {:#x}, ours is {:#x})",
                            static_cast<uint32_t>(*applicationId), static_cast<uint32_t>(kPrefsApplicationId))};
    }
    if (*userVersion != kPrefsSchemaVersion) {
        return {Verdict::Foreign, fmt::format("it has schema version {}, and this build reads version {}", *userVersion,
                                              kPrefsSchemaVersion)};
    }
    if (!HasOurTableShape(db)) return {Verdict::Foreign, "it lacks the prefs table, or has it in another shape"};

    Statement rows = Prepare(db, "SELECT key, type, value FROM prefs");
    if (!rows) return FromFailure(FailureOf(db));
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        std::optional<PrefValue> v = RowValue(rows.get());
        if (!v) {
            return {Verdict::Damaged,
                    fmt::format("it holds a malformed value under key '{}'", ColumnText(rows.get(), 0))};
        }
        values.emplace(ColumnText(rows.get(), 0), std::move(*v));
    }
    if (step != SQLITE_DONE) return FromFailure(FailureOf(db));
    return {Verdict::Ours, {}};
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Marks and table in one transaction, so a crash here leaves a file that still reads as fresh.
// Gives SQLite's reason when it refused.
std::optional<std::string> Initialise(sqlite3* db) {
    const std::string sql =
        fmt::format("BEGIN IMMEDIATE; PRAGMA application_id = {}; PRAGMA user_version = {}; {}; COMMIT",
                    kPrefsApplicationId, kPrefsSchemaVersion, kCreateTable);
    if (Exec(db, sql.c_str())) return std::nullopt;
    std::string reason = sqlite3_errmsg(db);
    Exec(db, "ROLLBACK");
    return reason;
}

// WAL keeps a write to one append, and readers never see half of one. A commit neither syncs nor
// checkpoints: both are the checkpointer's.
std::optional<std::string> UseWal(sqlite3* db) {
    Statement s = Prepare(db, "PRAGMA journal_mode = WAL");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return std::string(sqlite3_errmsg(db));
    if (const std::string mode = ColumnText(s.get(), 0); mode != "wal") {
        return fmt::format("it stays in journal mode '{}' instead of 'wal'", mode);
    }
    s.reset();
    if (!Exec(db, "PRAGMA synchronous = NORMAL")) return std::string(sqlite3_errmsg(db));
    sqlite3_wal_autocheckpoint(db, 0);
    return std::nullopt;
}

// ---- setting a file aside

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

bool AnyExists(const std::string& base) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(base, ec))) return true;
    for (const char* suffix : kSidecars) {
        if (fs::exists(fs::symlink_status(base + suffix, ec))) return true;
    }
    return false;
}

// Moves the file and its sidecars to prefs.sqlite.damaged-<stamp>[-n]; never replaces an earlier
// one. Gives the new name, or nullopt with `error` saying what stopped it.
std::optional<std::string> SetAside(const std::string& path, std::string& error) {
    const std::string base = path + ".damaged-" + UtcStamp();
    std::string aside = base;
    for (int n = 2; AnyExists(aside); ++n) aside = fmt::format("{}-{}", base, n);

    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = fmt::format("it could not be renamed to '{}': {}", aside, ec.message());
        return std::nullopt;
    }
    for (const char* suffix : kSidecars) {
        const std::string from = path + suffix;
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, aside + suffix, ec);
        // A stale journal left in place would be replayed into the new file, so stop here.
        if (ec) {
            error = fmt::format("it was moved to '{}', but '{}' could not be: {}", aside, from, ec.message());
            return std::nullopt;
        }
    }
    return aside;
}

// ---- the checkpointer

// Copies the WAL into the file on a thread of its own, over its own connection, once the game's
// writes have put `pages` pages in it: in play, the game's thread never waits for the disk. A
// passive checkpoint takes no lock a write waits for, and one that fails (a full disk) loses
// nothing: the WAL keeps every write until a later one succeeds.
class Checkpointer {
public:
    Checkpointer(Db db, int pages) : _db(std::move(db)), _pages(pages), _thread([this] { Run(); }) {}

    ~Checkpointer() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        _thread.join();
    }

    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // After a commit of the game's connection that left `walPages` pages in the WAL.
    void Written(int walPages) {
        if (walPages < _pages) return;
        {
            std::lock_guard lock(_mutex);
            _due = true;
        }
        _wake.notify_one();
    }

    // While held, no checkpoint runs here (the game's own checkpoint would find the WAL busy).
    std::unique_lock<std::mutex> Hold() { return std::unique_lock(_running); }

private:
    void Run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _due || _stopping; });
            if (_stopping) return;
            _due = false;
            lock.unlock();
            {
                std::lock_guard running(_running);
                sqlite3_wal_checkpoint_v2(_db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            lock.lock();
        }
    }

    Db _db;
    const int _pages;
    std::mutex _mutex;
    std::mutex _running;
    std::condition_variable _wake;
    bool _due = false;
    bool _stopping = false;
    std::thread _thread;  // last: it starts once everything it reads is ready
};

// ---- the store

class SqlitePrefs final : public CachedPrefs {
public:
    SqlitePrefs(Db db, std::string path, PrefValues loaded, std::unique_ptr<Checkpointer> checkpointer)
        : _db(std::move(db)), _path(std::move(path)), _checkpointer(std::move(checkpointer)) {
        values() = std::move(loaded);
        _upsert = Prepare(_db.get(), kUpsert, true);
        _deleteKey = Prepare(_db.get(), kDeleteKey, true);
        _deleteAll = Prepare(_db.get(), kDeleteAll, true);
        // Replaces SQLite's own checkpoint after a commit, which would run on this thread.
        if (_checkpointer) sqlite3_wal_hook(_db.get(), &SqlitePrefs::Committed, _checkpointer.get());
    }

    // The hook names the checkpointer, which goes first.
    ~SqlitePrefs() override {
        if (_checkpointer) sqlite3_wal_hook(_db.get(), nullptr, nullptr);
    }

    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    bool ready() const { return _upsert && _deleteKey && _deleteAll; }

    void Save() override {
        std::unique_lock<std::mutex> quiet;
        if (_checkpointer) quiet = _checkpointer->Hold();
        const int rc = sqlite3_wal_checkpoint_v2(_db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        // Every write is already in the WAL; a checkpoint that has to wait loses nothing. A store
        // that refuses writes has said so already.
        if (rc != SQLITE_OK && !_refusing) {
            log::Warning("Preferences '{}': checkpoint not done: {}", _path, sqlite3_errmsg(_db.get()));
        }
    }

protected:
    bool StoreValue(std::string_view key, const PrefView& value) override {
        sqlite3_stmt* s = _upsert.get();
        sqlite3_bind_text(s, 1, TextOf(key), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 2, static_cast<int>(value.type));
        switch (value.type) {
            case PrefType::Int: sqlite3_bind_int(s, 3, value.intValue); break;
            case PrefType::Float:
                if (std::isnan(value.floatValue)) {
                    sqlite3_bind_null(s, 3);
                } else {
                    sqlite3_bind_double(s, 3, value.floatValue);
                }
                break;
            case PrefType::String:
                sqlite3_bind_text(s, 3, TextOf(value.stringValue), static_cast<int>(value.stringValue.size()),
                                  SQLITE_STATIC);
                break;
        }
        return Run(s, "store", key);
    }

    bool EraseValue(std::string_view key) override {
        sqlite3_bind_text(_deleteKey.get(), 1, TextOf(key), static_cast<int>(key.size()), SQLITE_STATIC);
        return Run(_deleteKey.get(), "delete", key);
    }

    bool EraseAll() override { return Run(_deleteAll.get(), "delete", std::nullopt); }

private:
    static int Committed(void* checkpointer, sqlite3*, const char*, int walPages) {
        static_cast<Checkpointer*>(checkpointer)->Written(walPages);
        return SQLITE_OK;
    }

    // No key: the statement covers every key.
    bool Run(sqlite3_stmt* s, const char* verb, std::optional<std::string_view> key) {
        const int rc = sqlite3_step(s);
        const bool done = rc == SQLITE_DONE;
        // A full disk refuses every write until space comes back: said once, not once per write.
        if (!done && !_refusing) {
            log::Error("Preferences '{}': could not {} {}: {}", _path, verb,
                       key ? fmt::format("'{}'", *key) : std::string("every key"), sqlite3_errmsg(_db.get()));
        }
        _refusing = !done;
        // Reset and unbind so the statement holds no lock and no borrowed text past this call.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return done;
    }

    Db _db;  // declared first: the statements are finalised before the connection closes
    std::string _path;
    Statement _upsert;
    Statement _deleteKey;
    Statement _deleteAll;
    std::unique_ptr<Checkpointer> _checkpointer;  // stopped before the statements and the connection go
    bool _refusing = false;                       // the last write was refused
};

// ---- opening

void EnsureFolder(const std::string& folder) {
    if (folder.empty()) throw std::runtime_error("Could not use the save folder '': the name is empty");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error(fmt::format("Could not create the save folder '{}': {}", folder, ec.message()));
    if (!fs::is_directory(folder, ec)) {
        throw std::runtime_error(
            fmt::format("Could not use the save folder '{}': {}", folder, std::generic_category().message(ENOTDIR)));
    }
}

const char* VfsOf(const SqlitePrefsOptions& options) { return options.vfs.empty() ? nullptr : options.vfs.c_str(); }

Db Connect(const std::string& path, const SqlitePrefsOptions& options, Failure& failure) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   VfsOf(options));
    Db db(raw);
    if (rc != SQLITE_OK) {
        failure = db ? FailureOf(db.get()) : Failure{rc, sqlite3_errstr(rc)};
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), options.busyTimeoutMs);
    // Until the file is known to be ours, closing must not checkpoint or delete a WAL beside it:
    // a damaged or foreign file is set aside with its sidecars exactly as they were.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return db;
}

// Nothing when SQLite was built without threads or the second connection does not open: the WAL
// then grows until Save() or the close checkpoints it.
std::unique_ptr<Checkpointer> StartCheckpointer(const std::string& path, const SqlitePrefsOptions& options) {
    if (!sqlite3_threadsafe() || options.checkpointPages <= 0) return nullptr;
    Failure failure;
    Db db = Connect(path, options, failure);
    // A connection checkpoints only a WAL it has opened, and it opens one on its first read.
    if (!db || !Exec(db.get(), "SELECT count(*) FROM sqlite_schema")) return nullptr;
    return std::make_unique<Checkpointer>(std::move(db), options.checkpointPages);
}

std::unique_ptr<Prefs> Unsaved(const std::string& path, std::string_view why, PrefValues values = {}) {
    log::Error("Could not open preferences file '{}': {}; preferences will not be saved this session", path, why);
    return MakeMemoryPrefs(std::move(values));
}

// SQLite reads '?' and '#' in a URI as its query and fragment, and '%' as an escape.
std::string UriOf(const std::string& path) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        } else {
            uri += c;
        }
    }
    return uri;
}

bool WalHasFrames(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path + "-wal", ec);
    return !ec && size > 0;
}

// A file that reads but cannot be written beside (a read-only folder, a full disk) still holds the
// player's progress: it is read without a write, first read-only, then as immutable. Immutable
// skips the WAL, so it is taken only when there is no WAL to skip. Nullopt: nothing could be read.
std::optional<PrefValues> ReadWithoutWriting(const std::string& path, const SqlitePrefsOptions& options,
                                             std::string& reason) {
    for (const char* query : {"?mode=ro", "?immutable=1"}) {
        if (query[1] == 'i' && WalHasFrames(path)) {
            reason += "; its WAL holds changes that cannot be read without writing beside it";
            break;
        }
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2((UriOf(path) + query).c_str(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, VfsOf(options));
        Db db(raw);
        if (rc != SQLITE_OK) continue;
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        PrefValues values;
        const Finding finding = Check(db.get(), values);
        if (finding.verdict == Verdict::Ours || finding.verdict == Verdict::Fresh) return values;
        if (finding.verdict != Verdict::Unavailable) return std::nullopt;
    }
    return std::nullopt;
}

std::unique_ptr<Prefs> UnsavedButRead(const std::string& path, const SqlitePrefsOptions& options, std::string reason) {
    std::optional<PrefValues> values = ReadWithoutWriting(path, options, reason);
    if (!values) return Unsaved(path, reason);
    log::Error(
        "Could not open preferences file '{}' for writing: {}; read its {} saved value(s), and nothing will be "
        "saved this session",
        path, reason, values->size());
    return MakeMemoryPrefs(std::move(*values));
}

}  // namespace

std::unique_ptr<Prefs> OpenSqlitePrefs(const std::string& folder, const SqlitePrefsOptions& options) {
    EnsureFolder(folder);
    const std::string path = (fs::path(folder) / kPrefsFileName).string();

    // A second pass only follows setting a bad file aside, so it starts from no file at all.
    for (int pass = 0; pass < 2; ++pass) {
        Failure failure;
        Db db = Connect(path, options, failure);
        if (!db) return UnsavedButRead(path, options, failure.message);

        PrefValues values;
        const Finding finding = Check(db.get(), values);
        if (finding.verdict == Verdict::Unavailable) {
            db.reset();
            return UnsavedButRead(path, options, finding.reason);
        }

        if (finding.verdict == Verdict::Ours || finding.verdict == Verdict::Fresh) {
            sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
            if (sqlite3_db_readonly(db.get(), "main") == 1) {
                return Unsaved(path, "the file is read-only", std::move(values));
            }
            if (const auto refused = UseWal(db.get())) return Unsaved(path, *refused, std::move(values));
            if (finding.verdict == Verdict::Fresh) {
                if (const auto refused = Initialise(db.get())) return Unsaved(path, *refused);
            }
            // What an earlier run left in the WAL goes into the file now, before play; a checkpoint
            // refused here is retried by the next one.
            sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            auto prefs =
                std::make_unique<SqlitePrefs>(std::move(db), path, std::move(values), StartCheckpointer(path, options));
            if (!prefs->ready()) return Unsaved(path, "could not prepare its statements");
            return prefs;
        }

        // Let go of the file before moving it.
        db.reset();
        const char* kind = finding.verdict == Verdict::Damaged ? "is damaged" : "is not a Graze preferences file";
        std::string error;
        const std::optional<std::string> aside = SetAside(path, error);
        if (!aside) {
            log::Error("Preferences file '{}' {}: {}; {}; preferences will not be saved this session", path, kind,
                       finding.reason, error);
            return MakeMemoryPrefs();
        }
        log::Error("Preferences file '{}' {}: {}; moved it to '{}' and started with empty preferences", path, kind,
                   finding.reason, *aside);
    }
    return Unsaved(path, "a new file could not be created in place of the damaged one");
}

std::unique_ptr<Prefs> OpenPrefs(const std::string& folder) { return OpenSqlitePrefs(folder); }

}  // namespace engine::storage
