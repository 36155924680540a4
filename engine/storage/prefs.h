#pragma once
// Player preferences: typed values (int, float, string) under string keys. Every write goes
// through to its backing store at once; a value read back as another type gives the default.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::storage {

enum class PrefType { Int, Float, String };

// A write the backing store refused. The message is "Could not store preference value".
class PrefsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PrefEntry {
    std::string key;
    PrefType type;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

class Prefs {
public:
    virtual ~Prefs() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual std::optional<PrefType> TypeOf(std::string_view key) const = 0;
    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;

    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Writes survive the process being killed once they return; this makes them survive a power cut
    // too (the desktop store syncs and checkpoints its WAL), so it belongs at a pause or a quit.
    virtual void Save() = 0;

    // Every stored key, sorted by name (for the headless dump).
    virtual std::vector<PrefEntry> Entries() const = 0;
};

// In memory only (tests, and the fallback when nothing else opens).
std::unique_ptr<Prefs> MakeMemoryPrefs();

// The platform's store: SQLite in `folder`/prefs.sqlite on the desktop, local storage in the
// browser. A damaged or foreign file is reported once, renamed aside and replaced by an empty
// store.
std::unique_ptr<Prefs> OpenPrefs(const std::string& folder);

// The user's data folder for the game ($XDG_DATA_HOME/graze or ~/.local/share/graze).
std::string DefaultSaveFolder();

}  // namespace engine::storage
