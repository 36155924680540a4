/*
 * Stands in for the browser's localStorage with a JavaScript Map that lives from install to
 * removal. The Map and the refuse flag hang on one global object, so the C++ side can flip the
 * flag or plant a value without passing through setItem. Reads go through getItem, the way a
 * store's own would. Install has to come first, because the refuse, put and get calls reach
 * through globals it creates.
 */
#include "local_storage_shim.h"

#include <emscripten.h>

namespace {

// The JavaScript below is no C++ to format.
// clang-format off
EM_JS(void, shim_install, (), {
    var data = new Map();
    globalThis.grazeShim = {data : data, refuse : false};
    globalThis.localStorage = {
        get length() { return data.size; },
        key : function(i) {
            var keys = Array.from(data.keys());
            return i < keys.length ? keys[i] : null;
        },
        getItem : function(k) { return data.has(String(k)) ? data.get(String(k)) : null; },
        setItem : function(k, v) {
            // Thrown before the Map is touched, so a refused write leaves the key's old value in
            // place.
            if (globalThis.grazeShim.refuse) throw new Error("QuotaExceededError");
            data.set(String(k), String(v));
        },
        removeItem : function(k) { data.delete(String(k)); },
        clear : function() { data.clear(); }
    };
});

EM_JS(void, shim_remove, (), {
    delete globalThis.localStorage;
    delete globalThis.grazeShim;
});

EM_JS(void, shim_refuse, (int refuse), { globalThis.grazeShim.refuse = refuse != 0; });

EM_JS(void, shim_put, (const char* key, const char* value), {
    globalThis.grazeShim.data.set(UTF8ToString(key), UTF8ToString(value));
});

EM_JS(void, shim_get, (const char* key, char* buffer, int capacity), {
    var v = globalThis.localStorage.getItem(UTF8ToString(key));
    stringToUTF8(v == null ? "<none>" : v, buffer, capacity);
});

// clang-format on
}  // namespace

namespace storage_test {

void InstallLocalStorage() { shim_install(); }
void RemoveLocalStorage() { shim_remove(); }
void RefuseLocalStorageWrites(bool refuse) { shim_refuse(refuse ? 1 : 0); }
void PutRaw(const std::string& key, const std::string& value) { shim_put(key.c_str(), value.c_str()); }

std::string GetRaw(const std::string& key) {
    char buffer[256] = {};
    // The copy stops at 255 bytes plus the terminator, so a longer stored text comes back cut
    // short.
    shim_get(key.c_str(), buffer, static_cast<int>(sizeof buffer));
    return buffer;
}

}  // namespace storage_test
