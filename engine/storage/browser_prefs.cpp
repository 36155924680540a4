// The browser's preferences store: window.localStorage, every key under "graze:", every value
// tagged with its type ("i:42", "f:1.5", "s:text") so a float stays a float across reloads. Local
// storage writes synchronously, so a write that returns is as saved as the browser makes it.
#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <iterator>

#include "engine/core/log.h"
#include "engine/storage/cached_prefs.h"

namespace {

// The JavaScript below is no C++ to format.
// clang-format off
// 1: usable; 0: no local storage here (node, a worker); 2: present but refusing writes (private
// mode, storage disabled).
EM_JS(int, graze_storage_probe, (), {
    var storage;
    try {
        storage = globalThis.localStorage;
    } catch (e) {
        return 2;
    }
    if (!storage) return 0;
    try {
        storage.setItem("graze-probe", "1");
        storage.removeItem("graze-probe");
        return 1;
    } catch (e) {
        return 2;
    }
});

// Text crosses with its length, so a NUL inside a value survives.
EM_JS(int, graze_storage_set, (const char* key, int keySize, const char* value, int valueSize), {
    var decoder = new TextDecoder();
    try {
        globalThis.localStorage.setItem(decoder.decode(HEAPU8.subarray(key, key + keySize)),
                                        decoder.decode(HEAPU8.subarray(value, value + valueSize)));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, graze_storage_remove, (const char* key, int keySize), {
    try {
        globalThis.localStorage.removeItem(new TextDecoder().decode(HEAPU8.subarray(key, key + keySize)));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, graze_storage_remove_prefixed, (const char* prefix), {
    var storage = globalThis.localStorage;
    var head = UTF8ToString(prefix);
    var doomed = [];
    try {
        for (var i = 0; i < storage.length; ++i) {
            var key = storage.key(i);
            if (key != null && key.startsWith(head)) doomed.push(key);
        }
        doomed.forEach(function(key) { storage.removeItem(key); });
        return 1;
    } catch (e) {
        return 0;
    }
});

// Every prefixed entry as JSON [[key, value], ...] (prefix removed), kept on the module until
// graze_storage_snapshot_copy takes it; gives its size in UTF-8 bytes.
EM_JS(int, graze_storage_snapshot_size, (const char* prefix), {
    var storage = globalThis.localStorage;
    var head = UTF8ToString(prefix);
    var entries = [];
    for (var i = 0; i < storage.length; ++i) {
        var key = storage.key(i);
        if (key != null && key.startsWith(head)) entries.push([ key.substring(head.length), storage.getItem(key) ]);
    }
    Module["grazeStorageSnapshot"] = JSON.stringify(entries);
    return lengthBytesUTF8(Module["grazeStorageSnapshot"]);
});

EM_JS(void, graze_storage_snapshot_copy, (char* buffer, int capacity), {
    stringToUTF8(Module["grazeStorageSnapshot"], buffer, capacity);
    delete Module["grazeStorageSnapshot"];
});

// clang-format on
}  // namespace

namespace engine::storage {
namespace {

constexpr const char* kPrefix = "graze:";

std::optional<PrefValue> Decode(std::string_view text) {
    if (text.size() < 2 || text[1] != ':') return std::nullopt;
    const std::string_view body = text.substr(2);
    PrefValue v;
    switch (text[0]) {
        case 'i': {
            v.type = PrefType::Int;
            const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v.intValue);
            if (ec != std::errc() || end != body.data() + body.size() || body.empty()) return std::nullopt;
            return v;
        }
        case 'f': {
            // libc++ has no floating-point from_chars yet; strtof reads what fmt wrote, inf and nan too.
            const std::string copy(body);
            char* end = nullptr;
            v.type = PrefType::Float;
            v.floatValue = std::strtof(copy.c_str(), &end);
            if (copy.empty() || end != copy.c_str() + copy.size()) return std::nullopt;
            return v;
        }
        case 's':
            v.type = PrefType::String;
            v.stringValue = std::string(body);
            return v;
        default: return std::nullopt;
    }
}

class BrowserPrefs final : public CachedPrefs {
public:
    BrowserPrefs() { Load(); }

    // Local storage has nothing buffered to flush.
    void Save() override {}

protected:
    bool StoreValue(std::string_view key, const PrefView& value) override {
        SetKey(key);
        switch (value.type) {
            case PrefType::Int:
                _value.assign("i:");
                fmt::format_to(std::back_inserter(_value), "{}", value.intValue);
                break;
            case PrefType::Float:
                _value.assign("f:");
                fmt::format_to(std::back_inserter(_value), "{}", value.floatValue);
                break;
            case PrefType::String:
                _value.assign("s:");
                _value.append(value.stringValue);
                break;
        }
        if (Took(graze_storage_set(_key.data(), static_cast<int>(_key.size()), _value.data(),
                                   static_cast<int>(_value.size())) == 1)) {
            return true;
        }
        if (!_refusing) log::Error("Local storage refused to store preference '{}' (full, or storage disabled)", key);
        _refusing = true;
        return false;
    }

    bool EraseValue(std::string_view key) override {
        SetKey(key);
        if (Took(graze_storage_remove(_key.data(), static_cast<int>(_key.size())) == 1)) return true;
        if (!_refusing) log::Error("Local storage refused to delete preference '{}'", key);
        _refusing = true;
        return false;
    }

    bool EraseAll() override {
        if (Took(graze_storage_remove_prefixed(kPrefix) == 1)) return true;
        if (!_refusing) log::Error("Local storage refused to delete the preferences");
        _refusing = true;
        return false;
    }

private:
    // A full storage refuses every write until space comes back: said once, not once per write.
    bool Took(bool ok) {
        if (ok) _refusing = false;
        return ok;
    }

    void SetKey(std::string_view key) {
        _key.assign(kPrefix);
        _key.append(key);
    }

    void Load() {
        const int size = graze_storage_snapshot_size(kPrefix);
        std::string text(static_cast<size_t>(size) + 1, '\0');
        graze_storage_snapshot_copy(text.data(), size + 1);
        text.resize(static_cast<size_t>(size));

        const nlohmann::json entries = nlohmann::json::parse(text, nullptr, false);
        if (!entries.is_array()) {
            log::Warning("Local storage preferences could not be listed; starting with empty preferences");
            return;
        }
        int unreadable = 0;
        std::string firstUnreadable;
        for (const nlohmann::json& entry : entries) {
            // A key removed by another tab while we listed comes back with a null value.
            if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_string()) continue;
            const std::string& key = entry[0].get_ref<const std::string&>();
            std::optional<PrefValue> v = Decode(entry[1].get_ref<const std::string&>());
            if (!v) {
                if (unreadable++ == 0) firstUnreadable = key;
                continue;
            }
            values().emplace(key, std::move(*v));
        }
        // Left in place: a later build may read them, and a write to the key replaces them.
        if (unreadable > 0) {
            log::Warning(
                "Local storage holds {} unreadable preference value(s) (the first under '{}{}'); ignoring them",
                unreadable, kPrefix, firstUnreadable);
        }
    }

    std::string _key;  // reused across writes, so a write allocates nothing once warmed up
    std::string _value;
    bool _refusing = false;  // the last write was refused
};

}  // namespace

std::unique_ptr<Prefs> OpenPrefs(const std::string& /*folder*/) {
    switch (graze_storage_probe()) {
        case 1: return std::make_unique<BrowserPrefs>();
        case 0: log::Warning("Local storage is not available here; preferences will not be saved this session"); break;
        default:
            log::Warning(
                "Local storage refuses writes (private browsing, or storage disabled); preferences will not "
                "be saved this session");
            break;
    }
    return MakeMemoryPrefs();
}

}  // namespace engine::storage
