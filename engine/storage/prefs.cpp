/*
 * Holds the map-backed logic shared by the preferences stores, a store that lives in memory only,
 * and the choice of the default save folder. Reads look only in the map. A set or delete finds the
 * key, returns early if nothing would change, calls the backend's hook, throws PrefsError if that
 * returns false, and only then alters the map. Map nodes circulate: the constructor makes spares,
 * Insert uses them up, and the delete methods hand them back.
 */
#include <cstdlib>
#include <cstring>

#include "engine/storage/cached_prefs.h"

#ifndef __EMSCRIPTEN__
#include <pwd.h>
#include <unistd.h>
#endif

namespace engine::storage {
namespace {

constexpr const char* kRefused = "Could not store preference value";

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Writes go nowhere else: the map is the store.
class MemoryPrefs final : public CachedPrefs {
public:
    MemoryPrefs() = default;
    // The base constructor has already made the spares; the starting entries go straight into the
    // map without passing through StoreValue.
    explicit MemoryPrefs(PrefValues start) { values() = std::move(start); }

    void Save() override {}

protected:
    // The hooks accept everything, so the base class has no refusal to throw for.
    bool StoreValue(std::string_view, const PrefView&) override { return true; }
    bool EraseValue(std::string_view) override { return true; }
    bool EraseAll() override { return true; }
};

}  // namespace

bool SameValue(const PrefValue& stored, const PrefView& incoming) {
    if (stored.type != incoming.type) return false;
    switch (stored.type) {
        case PrefType::Int: return stored.intValue == incoming.intValue;
        case PrefType::Float: return SameBits(stored.floatValue, incoming.floatValue);
        case PrefType::String: return stored.stringValue == incoming.stringValue;
    }
    // Reached only if `type` holds a value outside the enum.
    return false;
}

CachedPrefs::CachedPrefs() {
    _spare.reserve(kSpareEntries);
    for (size_t i = 0; i < kSpareEntries; ++i) {
        PrefValues one;
        std::string key;
        key.reserve(kSpareKeyRoom);
        one.emplace(std::move(key), PrefValue{});
        // A map node can only be made by a map, so each spare is built in a throwaway one and
        // extracted, taking its key's reserved buffer along.
        _spare.push_back(one.extract(one.begin()));
    }
}

// The key must not be in the map yet; Write has looked it up first. Only the last spare is
// considered: if its key buffer is too short for the new key, a fresh entry is allocated and the
// spare stays where it is.
PrefValues::iterator CachedPrefs::Insert(std::string_view key) {
    if (_spare.empty() || key.size() > _spare.back().key().capacity())
        return _values.emplace(std::string(key), PrefValue{}).first;
    PrefValues::node_type node = std::move(_spare.back());
    _spare.pop_back();
    // The key of an extracted node may be changed; once inserted it is const, as the map's order
    // depends on it.
    node.key().assign(key);
    return _values.insert(std::move(node)).position;
}

void CachedPrefs::Spare(PrefValues::node_type node) {
    // Only while the spares have room: their vector never grows past what it was made with.
    if (_spare.size() < kSpareEntries) _spare.push_back(std::move(node));
}

const PrefValue* CachedPrefs::Find(std::string_view key) const {
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
}

bool CachedPrefs::HasKey(std::string_view key) const { return Find(key) != nullptr; }

std::optional<PrefType> CachedPrefs::TypeOf(std::string_view key) const {
    const PrefValue* v = Find(key);
    if (!v) return std::nullopt;
    return v->type;
}

int CachedPrefs::GetInt(std::string_view key, int defaultValue) const {
    const PrefValue* v = Find(key);
    return v && v->type == PrefType::Int ? v->intValue : defaultValue;
}

float CachedPrefs::GetFloat(std::string_view key, float defaultValue) const {
    const PrefValue* v = Find(key);
    return v && v->type == PrefType::Float ? v->floatValue : defaultValue;
}

std::string CachedPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const PrefValue* v = Find(key);
    return v && v->type == PrefType::String ? v->stringValue : std::string(defaultValue);
}

void CachedPrefs::SetInt(std::string_view key, int value) { Write(key, {PrefType::Int, value, 0, {}}); }
void CachedPrefs::SetFloat(std::string_view key, float value) { Write(key, {PrefType::Float, 0, value, {}}); }
void CachedPrefs::SetString(std::string_view key, std::string_view value) {
    Write(key, {PrefType::String, 0, 0, value});
}

void CachedPrefs::Write(std::string_view key, const PrefView& value) {
    auto it = _values.find(key);
    // The store already holds exactly this; writing it again would only cost a sync.
    if (it != _values.end() && SameValue(it->second, value)) return;
    // Throwing before the map is touched leaves reads giving the old value, and a retry is not
    // mistaken for an unchanged one.
    if (!StoreValue(key, value)) throw PrefsError(kRefused);
    if (it == _values.end()) it = Insert(key);
    PrefValue& stored = it->second;
    stored.type = value.type;
    // Fields of the other types are cleared because a reused spare can still carry a deleted key's
    // value, and Entries copies all of them.
    stored.intValue = value.type == PrefType::Int ? value.intValue : 0;
    stored.floatValue = value.type == PrefType::Float ? value.floatValue : 0;
    // assign() keeps the string's buffer, so rewriting a saved string does not allocate.
    if (value.type == PrefType::String) {
        stored.stringValue.assign(value.stringValue);
    } else {
        stored.stringValue.clear();
    }
}

void CachedPrefs::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end()) return;
    if (!EraseValue(key)) throw PrefsError(kRefused);
    Spare(_values.extract(it));
}

void CachedPrefs::DeleteAll() {
    // With nothing stored the backend is not called, so this cannot be refused.
    if (_values.empty()) return;
    if (!EraseAll()) throw PrefsError(kRefused);
    while (!_values.empty() && _spare.size() < kSpareEntries) Spare(_values.extract(_values.begin()));
    // Frees what the spares had no room for: with 10 spares left and 40 keys, 22 entries go back
    // and 18 are freed here.
    _values.clear();
}

std::vector<PrefEntry> CachedPrefs::Entries() const {
    std::vector<PrefEntry> entries;
    entries.reserve(_values.size());
    // The map iterates in key order, which gives the sorted result Prefs promises.
    for (const auto& [key, v] : _values) {
        entries.push_back({key, v.type, v.intValue, v.floatValue, v.stringValue});
    }
    return entries;
}

std::unique_ptr<Prefs> MakeMemoryPrefs() { return std::make_unique<MemoryPrefs>(); }
std::unique_ptr<Prefs> MakeMemoryPrefs(PrefValues values) { return std::make_unique<MemoryPrefs>(std::move(values)); }

std::string DefaultSaveFolder() {
#ifdef __EMSCRIPTEN__
    // The browser keeps preferences in local storage; the name only labels them.
    return "graze";
#else
    // The base directory spec says a relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty value fails this test too and falls back to the home directory.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/graze";
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; the user database is asked next.
    if (!home || !home[0]) {
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir && pw->pw_dir[0] ? pw->pw_dir : nullptr;
    }
    // With no home directory known, the result is a path relative to the working directory.
    if (!home) return "graze";
    return std::string(home) + "/.local/share/graze";
#endif
}

}  // namespace engine::storage
