/*
 * Reads and writes the saved values of one store through the world's preferences, passing each key
 * through KeyOf first so it carries the prefix and version. The plain getters hand back what is
 * stored. The ranged ones (GetIntIn, GetFloatIn, GetFlag, GetTextUpTo) repair a bad value on its
 * way out, leave the stored one as it was, and use FirstReport to log each key once. All of them
 * share the one key buffer, so a key view must be used before the next KeyOf call.
 */
#include "game/framework/a_data_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "engine/core/log.h"

namespace Tarvek {

engine::storage::Prefs& ADataManager::prefs() const {
    auto* store = world().Get<engine::storage::Prefs>();
    if (!store) throw std::logic_error("ADataManager: the world has no preferences store");
    return *store;
}

std::string ADataManager::GetKey(std::string_view key) const { return std::string(KeyOf(key)); }

// Builds the key in the shared buffer: prefix "P_", key "gold" and version 2 give "P_gold2". The
// next call overwrites the text, so a caller that keeps it must copy it, as GetKey does.
std::string_view ADataManager::KeyOf(std::string_view key) const {
    // Twelve chars hold any 32-bit int: the longest, -2147483648, takes 11. to_chars writes no
    // terminator, hence the explicit length below.
    char version[12];
    const char* end = std::to_chars(version, version + sizeof version, _version).ptr;
    _key.assign(_prefix);
    _key.append(key);
    _key.append(version, static_cast<size_t>(end - version));
    return _key;
}

bool ADataManager::HasKey(std::string_view key) const { return prefs().HasKey(KeyOf(key)); }
void ADataManager::DeleteKey(std::string_view key) { prefs().DeleteKey(KeyOf(key)); }

void ADataManager::DeleteAll(bool forceDeletion) {
    if (forceDeletion) prefs().DeleteAll();
}

void ADataManager::ForceSave() { prefs().Save(); }

int ADataManager::GetInt(std::string_view key, int defaultValue) const {
    return prefs().GetInt(KeyOf(key), defaultValue);
}
void ADataManager::SetInt(std::string_view key, int value) { prefs().SetInt(KeyOf(key), value); }

bool ADataManager::GetBool(std::string_view key, bool defaultValue) const {
    // Only a stored 1 reads as true; any other number is silently false, where GetFlag would also
    // log it.
    return prefs().GetInt(KeyOf(key), defaultValue ? 1 : 0) == 1;
}
void ADataManager::SetBool(std::string_view key, bool value) { prefs().SetInt(KeyOf(key), value ? 1 : 0); }

float ADataManager::GetFloat(std::string_view key, float defaultValue) const {
    return prefs().GetFloat(KeyOf(key), defaultValue);
}
void ADataManager::SetFloat(std::string_view key, float value) { prefs().SetFloat(KeyOf(key), value); }

std::string ADataManager::GetString(std::string_view key, const std::string& value) const {
    return prefs().GetString(KeyOf(key), value);
}
void ADataManager::SetString(std::string_view key, const std::string& value) { prefs().SetString(KeyOf(key), value); }

// Remembers the decorated key, so the same key under another version is reported separately. The
// list lives as long as this object and is not saved.
bool ADataManager::FirstReport(const std::string& storedKey) const {
    if (std::find(_reported.begin(), _reported.end(), storedKey) != _reported.end()) return false;
    _reported.push_back(storedKey);
    return true;
}

int ADataManager::GetIntIn(std::string_view key, int min, int max, int defaultValue) const {
    const std::string_view stored = KeyOf(key);
    const int value = prefs().GetInt(stored, defaultValue);
    if (value >= min && value <= max) return value;
    // With a range of 0..10, a saved 15 plays as 10 and a saved -3 as 0. std::clamp needs min <=
    // max.
    const int clamped = std::clamp(value, min, max);
    if (FirstReport(std::string(stored)))
        engine::log::Warning("{}: saved {} = {} is outside {}..{}; playing with {}", StoreName(), stored, value, min,
                             max, clamped);
    return clamped;
}

float ADataManager::GetFloatIn(std::string_view key, float min, float max, float defaultValue) const {
    const std::string_view stored = KeyOf(key);
    const float value = prefs().GetFloat(stored, defaultValue);
    if (value >= min && value <= max) return value;
    // NaN fails both comparisons above and so arrives here; clamping it would return NaN again,
    // hence the default.
    const float clamped = std::isfinite(value) ? std::clamp(value, min, max) : defaultValue;
    if (FirstReport(std::string(stored)))
        engine::log::Warning("{}: saved {} = {} is outside {}..{}; playing with {}", StoreName(), stored, value, min,
                             max, clamped);
    return clamped;
}

bool ADataManager::GetFlag(std::string_view key, bool defaultValue) const {
    const std::string_view stored = KeyOf(key);
    const int value = prefs().GetInt(stored, defaultValue ? 1 : 0);
    if (value == 0 || value == 1) return value == 1;
    if (FirstReport(std::string(stored)))
        engine::log::Warning("{}: saved {} = {} is neither 1 nor 0; playing with 0", StoreName(), stored, value);
    return false;
}

std::string ADataManager::GetTextUpTo(std::string_view key, size_t maxBytes, const std::string& defaultValue) const {
    const std::string_view stored = KeyOf(key);
    std::string value = prefs().GetString(stored, defaultValue);
    if (value.size() <= maxBytes) return value;
    const size_t length = value.size();
    // value[cut] is the first byte dropped. For "aé" (61 C3 A9) with maxBytes 2 it is A9, a
    // continuation byte, so cut moves to 1 and only "a" remains.
    size_t cut = maxBytes;
    // Never split a UTF-8 sequence: step back over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    value.resize(cut);
    if (FirstReport(std::string(stored)))
        engine::log::Warning("{}: saved {} is {} bytes long, more than {}; playing with its first {}", StoreName(),
                             stored, length, maxBytes, cut);
    return value;
}

}  // namespace Tarvek
