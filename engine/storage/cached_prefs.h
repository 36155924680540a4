#pragma once
// What every preferences backend shares: a sorted map that serves every read, and a write path
// that reaches the backing store first and touches the map only once the store took the change.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/prefs.h"

namespace engine::storage {

// One value on its way to a store; the string is borrowed for the duration of the call.
struct PrefView {
    PrefType type = PrefType::Int;
    int intValue = 0;
    float floatValue = 0;
    std::string_view stringValue;
};

struct PrefValue {
    PrefType type = PrefType::Int;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

using PrefValues = std::map<std::string, PrefValue, std::less<>>;

// Floats compare by their bits, so -0 replaces 0 and a NaN written twice is written once.
bool SameValue(const PrefValue& stored, const PrefView& incoming);

class CachedPrefs : public Prefs {
public:
    // A key saved for the first time in play (a milestone's flag) takes its map entry from spares
    // made with the store, so the write allocates nothing; a deleted key's entry goes back to them.
    static constexpr size_t kSpareEntries = 32;
    // Room each spare's key is made with: the game's keys are a name, an index and a save version.
    static constexpr size_t kSpareKeyRoom = 48;

    // Map entries still waiting for a new key.
    size_t spareEntries() const { return _spare.size(); }

    bool HasKey(std::string_view key) const override;
    std::optional<PrefType> TypeOf(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;

    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;

    std::vector<PrefEntry> Entries() const override;

protected:
    CachedPrefs();

    // Each returns false when the store refused the change (the backend logs why).
    virtual bool StoreValue(std::string_view key, const PrefView& value) = 0;
    virtual bool EraseValue(std::string_view key) = 0;
    virtual bool EraseAll() = 0;

    // For loading what the store already holds, before the first write.
    PrefValues& values() { return _values; }

private:
    void Write(std::string_view key, const PrefView& value);
    const PrefValue* Find(std::string_view key) const;
    PrefValues::iterator Insert(std::string_view key);
    void Spare(PrefValues::node_type node);

    PrefValues _values;
    std::vector<PrefValues::node_type> _spare;
};

// A memory store that starts with `values` (a file we could read but not write).
std::unique_ptr<Prefs> MakeMemoryPrefs(PrefValues values);

}  // namespace engine::storage
