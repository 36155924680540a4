#pragma once
// The desktop store: SQLite in `folder`/prefs.sqlite. OpenPrefs opens it with the default options.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/prefs.h"

namespace engine::storage {

// The marks that make a SQLite file one of ours ("GRZE"), and the shape of its table.
inline constexpr int32_t kPrefsApplicationId = 0x4752'5a45;
inline constexpr int kPrefsSchemaVersion = 1;
inline constexpr const char* kPrefsFileName = "prefs.sqlite";

struct SqlitePrefsOptions {
    // How long a write waits for another connection's lock before the write is refused.
    int busyTimeoutMs = 2000;
    // The SQLite VFS by name; empty: the platform's own (a test names one that refuses writes).
    std::string vfs;
    // WAL pages the game's writes pile up before the checkpointer thread copies them into the file
    // (SQLite's own threshold); 0: no checkpointer, the WAL waits for Save() or the close.
    int checkpointPages = 1000;
};

std::unique_ptr<Prefs> OpenSqlitePrefs(const std::string& folder, const SqlitePrefsOptions& options = {});

}  // namespace engine::storage
