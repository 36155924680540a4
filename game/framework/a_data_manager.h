#pragma once
// The one gateway between the game and the preferences store: every key is decorated with the
// store's prefix and version, booleans and structured values get a fixed encoding.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/prefs.h"
#include "game/framework/json_utility_array.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

class ADataManager : public TKBehaviour {
public:
    explicit ADataManager(std::string p = "", int v = 1) : _version(v), _prefix(std::move(p)) {
        _key.reserve(kKeyRoom);
    }

    // prefix + key + decimal version: the only key format used anywhere.
    std::string GetKey(std::string_view key) const;

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    // Removes every key of the store, all stores' keys alike, but only when forced.
    void DeleteAll(bool forceDeletion = false);
    void ForceSave();

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    void SetBool(std::string_view key, bool value);
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    void SetFloat(std::string_view key, float value);
    std::string GetString(std::string_view key, const std::string& value = "") const;
    void SetString(std::string_view key, const std::string& value);

    // A saved number read through its documented range: outside it the value is clamped (a float
    // that is not finite reads as the default), and the first such read of a key says so in one
    // line; an absent key reads the default as it is.
    int GetIntIn(std::string_view key, int min, int max, int defaultValue = 0) const;
    float GetFloatIn(std::string_view key, float min, float max, float defaultValue = 0) const;
    // A saved flag is 1 or 0; anything else reads false, and the first such read says so.
    bool GetFlag(std::string_view key, bool defaultValue = false) const;
    // A saved text of at most `maxBytes` bytes; a longer one is cut at a character boundary.
    std::string GetTextUpTo(std::string_view key, size_t maxBytes, const std::string& defaultValue = "") const;

    // True the first time `storedKey` is reported by this store, so a bad value is told once
    // however often it is read.
    bool FirstReport(const std::string& storedKey) const;

    // JSON text of the value; bad text fails with the JSON library's error.
    template <class T>
    T GetObject(std::string_view key, const std::string& value = "{}") const {
        return nlohmann::json::parse(GetString(key, value)).template get<T>();
    }
    template <class T>
    void SetObject(std::string_view key, const T& value) {
        SetString(key, nlohmann::json(value).dump());
    }
    template <class T>
    std::vector<T> GetArray(std::string_view key, const std::string& value = "[]") const {
        return JsonUtilityArray::FromJson<T>(GetString(key, value));
    }
    template <class T>
    void SetArray(std::string_view key, const std::vector<T>& value) {
        SetString(key, JsonUtilityArray::ToJson(value));
    }

protected:
    engine::storage::Prefs& prefs() const;
    // GetKey's text in a buffer of this store, valid until the next call: reads and writes build
    // no string once the buffer holds the longest key.
    std::string_view KeyOf(std::string_view key) const;
    // How the store's log lines begin, e.g. "DataManager".
    virtual std::string_view StoreName() const { return "ADataManager"; }

    int _version = 1;
    std::string _prefix;

private:
    // Longer than any key the game saves, prefix and version included.
    static constexpr size_t kKeyRoom = 64;

    mutable std::vector<std::string> _reported;
    mutable std::string _key;
};

}  // namespace Tarvek
