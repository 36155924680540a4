/*
 * Wraps another Prefs store and remembers, in a map sorted by key, the changes that store refused,
 * so a set or delete does not pass a PrefsError on to the caller. Until the first refusal, calls
 * go straight to the store; after it, reads ask the held map first, then a held DeleteAll, and the
 * store last. Each later set or delete tries the store again and, once a change is taken, Flush
 * writes out the older ones. Holding ends when Flush has emptied the map or a DeleteAll gets
 * through.
 */
#include "engine/storage/holding_prefs.h"

#include <map>

#include "engine/core/log.h"
#include "engine/storage/cached_prefs.h"

namespace engine::storage {
namespace {

class HoldingPrefs final : public Prefs {
public:
    explicit HoldingPrefs(std::unique_ptr<Prefs> store) : _store(std::move(store)) {}

    bool HasKey(std::string_view key) const override {
        if (!Holding()) return _store->HasKey(key);
        return TypeOf(key).has_value();
    }

    std::optional<PrefType> TypeOf(std::string_view key) const override {
        if (!Holding()) return _store->TypeOf(key);
        // A held change settles the answer alone: a held deletion reads as absent although the
        // store still has the key.
        if (const Held* h = FindHeld(key)) return h->erased ? std::nullopt : std::optional(h->value.type);
        return _eraseAllHeld ? std::nullopt : _store->TypeOf(key);
    }

    int GetInt(std::string_view key, int defaultValue) const override {
        // Null means either that nothing is being held or that this key is not, so the return
        // below still has to check for a held DeleteAll. A held value of another type gives the
        // default and does not fall through: with a float held over a stored int 3, GetInt returns
        // defaultValue, not 3.
        if (const Held* h = HeldOrCleared(key)) {
            return !h->erased && h->value.type == PrefType::Int ? h->value.intValue : defaultValue;
        }
        return Cleared() ? defaultValue : _store->GetInt(key, defaultValue);
    }

    float GetFloat(std::string_view key, float defaultValue) const override {
        if (const Held* h = HeldOrCleared(key)) {
            return !h->erased && h->value.type == PrefType::Float ? h->value.floatValue : defaultValue;
        }
        return Cleared() ? defaultValue : _store->GetFloat(key, defaultValue);
    }

    std::string GetString(std::string_view key, std::string_view defaultValue) const override {
        if (const Held* h = HeldOrCleared(key)) {
            return !h->erased && h->value.type == PrefType::String ? h->value.stringValue : std::string(defaultValue);
        }
        return Cleared() ? std::string(defaultValue) : _store->GetString(key, defaultValue);
    }

    void SetInt(std::string_view key, int value) override { Write(key, {PrefType::Int, value, 0, {}}); }
    void SetFloat(std::string_view key, float value) override { Write(key, {PrefType::Float, 0, value, {}}); }
    void SetString(std::string_view key, std::string_view value) override {
        Write(key, {PrefType::String, 0, 0, value});
    }

    void DeleteKey(std::string_view key) override {
        if (!Holding()) {
            if (Try([&] { _store->DeleteKey(key); })) return;
            BeginHolding();
        } else if (CatchUp() && Try([&] { _store->DeleteKey(key); })) {
            if (auto it = _held.find(key); it != _held.end()) _held.erase(it);
            Flush();
            return;
        }
        // A key that already reads as absent needs no held deletion.
        if (!HasKey(key)) return;
        Held& h = HeldAt(key);
        // The old value stays in the entry but goes unread, since readers and Flush test `erased`
        // first; Write resets it if the key is set again.
        h.erased = true;
    }

    void DeleteAll() override {
        // No CatchUp or Flush here: deleting everything makes the held changes obsolete, so they
        // are dropped, not written.
        if (Try([&] { _store->DeleteAll(); })) {
            _held.clear();
            _eraseAllHeld = false;
            EndHolding();
            return;
        }
        if (!Holding()) BeginHolding();
        _held.clear();
        // Set after the map is emptied, so whatever enters `_held` from now on is newer than the
        // deletion. With a=1 stored, a refused DeleteAll and then a refused b=2, reads find b
        // only.
        _eraseAllHeld = true;
    }

    void Save() override {
        // Flush may stop halfway; the store's own Save still runs for what it did take.
        if (Holding() && CatchUp()) Flush();
        _store->Save();
    }

    std::vector<PrefEntry> Entries() const override {
        if (!Holding()) return _store->Entries();
        std::map<std::string, PrefEntry, std::less<>> merged;
        if (!_eraseAllHeld) {
            for (PrefEntry& e : _store->Entries()) {
                // The key is copied first because the entry it belongs to is moved from in the
                // same emplace call.
                std::string key = e.key;
                merged.emplace(std::move(key), std::move(e));
            }
        }
        for (const auto& [key, h] : _held) {
            if (h.erased) {
                merged.erase(key);
            } else {
                merged[key] = {key, h.value.type, h.value.intValue, h.value.floatValue, h.value.stringValue};
            }
        }
        std::vector<PrefEntry> entries;
        entries.reserve(merged.size());
        for (auto& [key, e] : merged) entries.push_back(std::move(e));
        return entries;
    }

private:
    // The newest refused change to one key: a value, or its deletion.
    struct Held {
        bool erased = false;
        PrefValue value;
    };

    bool Holding() const { return _holding; }
    // A refused DeleteAll: every key not held since reads as absent.
    bool Cleared() const { return _holding && _eraseAllHeld; }

    const Held* FindHeld(std::string_view key) const {
        auto it = _held.find(key);
        return it == _held.end() ? nullptr : &it->second;
    }
    const Held* HeldOrCleared(std::string_view key) const { return Holding() ? FindHeld(key) : nullptr; }

    Held& HeldAt(std::string_view key) {
        auto it = _held.find(key);
        if (it == _held.end()) it = _held.emplace(std::string(key), Held{}).first;
        return it->second;
    }

    template <typename Call>
    static bool Try(Call&& call) {
        // Only PrefsError counts as a refusal; other exceptions, such as a failed allocation, pass
        // through to the caller.
        try {
            call();
            return true;
        } catch (const PrefsError&) {
            return false;
        }
    }

    void Store(std::string_view key, const PrefView& v) {
        switch (v.type) {
            case PrefType::Int: _store->SetInt(key, v.intValue); break;
            case PrefType::Float: _store->SetFloat(key, v.floatValue); break;
            case PrefType::String: _store->SetString(key, v.stringValue); break;
        }
    }

    void Write(std::string_view key, const PrefView& v) {
        if (!Holding()) {
            if (Try([&] { Store(key, v); })) return;
            BeginHolding();
        } else if (CatchUp() && Try([&] { Store(key, v); })) {
            // The newest value is in the store; what else was held follows it.
            if (auto it = _held.find(key); it != _held.end()) _held.erase(it);
            Flush();
            return;
        }
        // The entry may be an older one for this key, deleted or of another type, so each field is
        // set again. Only the newest change per key is kept.
        Held& h = HeldAt(key);
        h.erased = false;
        h.value.type = v.type;
        h.value.intValue = v.type == PrefType::Int ? v.intValue : 0;
        h.value.floatValue = v.type == PrefType::Float ? v.floatValue : 0;
        if (v.type == PrefType::String) {
            h.value.stringValue.assign(v.stringValue);
        } else {
            h.value.stringValue.clear();
        }
    }

    // A held DeleteAll must reach the store before any change made after it.
    bool CatchUp() {
        if (!_eraseAllHeld) return true;
        // If this is refused again, callers skip their own change to the store and hold it
        // instead; otherwise a later DeleteAll would wipe it out.
        if (!Try([&] { _store->DeleteAll(); })) return false;
        _eraseAllHeld = false;
        return true;
    }

    // Writes the held changes in key order; stops at the first the store refuses again.
    void Flush() {
        if (!CatchUp()) return;
        for (auto it = _held.begin(); it != _held.end();) {
            // `h` and `it->first` live in the map node, so the entry is erased only after the
            // store call has returned.
            const Held& h = it->second;
            const bool stored = h.erased ? Try([&] { _store->DeleteKey(it->first); }) : Try([&] {
                Store(it->first, {h.value.type, h.value.intValue, h.value.floatValue, h.value.stringValue});
            });
            // The rest stays held and `_written` keeps its count: with five held, two written now
            // and three by a later Flush, the log reports 5.
            if (!stored) return;
            ++_written;
            it = _held.erase(it);
        }
        EndHolding();
    }

    void BeginHolding() {
        _holding = true;
        _written = 0;
        log::Warning(
            "Preferences: the store refused a change; it and every later change stay in memory, and are written "
            "with the first write the store takes again");
    }

    void EndHolding() {
        // DeleteAll also calls this when nothing was held, and that must not log.
        if (!_holding) return;
        _holding = false;
        log::Info("Preferences: the store takes writes again; {} held-back change(s) written", _written);
    }

    std::unique_ptr<Prefs> _store;
    std::map<std::string, Held, std::less<>> _held;
    bool _holding = false;
    bool _eraseAllHeld = false;
    int _written = 0;  // held changes written since the store took writes again
};

}  // namespace

// The wrapper takes ownership of `store`, which must not be null: the methods call through it
// unchecked.
std::unique_ptr<Prefs> KeepRefusedWrites(std::unique_ptr<Prefs> store) {
    return std::make_unique<HoldingPrefs>(std::move(store));
}

}  // namespace engine::storage
