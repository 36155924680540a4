#include "game/framework/a_data_manager.h"

#include <fmt/format.h>

#include <stdexcept>

namespace Tarvek {

engine::storage::Prefs& ADataManager::prefs() const {
    auto* store = world().Get<engine::storage::Prefs>();
    if (!store) throw std::logic_error("ADataManager: the world has no preferences store");
    return *store;
}

std::string ADataManager::GetKey(std::string_view key) const { return fmt::format("{}{}{}", _prefix, key, _version); }

bool ADataManager::HasKey(std::string_view key) const { return prefs().HasKey(GetKey(key)); }
void ADataManager::DeleteKey(std::string_view key) { prefs().DeleteKey(GetKey(key)); }

void ADataManager::DeleteAll(bool forceDeletion) {
    if (forceDeletion) prefs().DeleteAll();
}

void ADataManager::ForceSave() { prefs().Save(); }

int ADataManager::GetInt(std::string_view key, int defaultValue) const {
    return prefs().GetInt(GetKey(key), defaultValue);
}
void ADataManager::SetInt(std::string_view key, int value) { prefs().SetInt(GetKey(key), value); }

bool ADataManager::GetBool(std::string_view key, bool defaultValue) const {
    return prefs().GetInt(GetKey(key), defaultValue ? 1 : 0) == 1;
}
void ADataManager::SetBool(std::string_view key, bool value) { prefs().SetInt(GetKey(key), value ? 1 : 0); }

float ADataManager::GetFloat(std::string_view key, float defaultValue) const {
    return prefs().GetFloat(GetKey(key), defaultValue);
}
void ADataManager::SetFloat(std::string_view key, float value) { prefs().SetFloat(GetKey(key), value); }

std::string ADataManager::GetString(std::string_view key, const std::string& value) const {
    return prefs().GetString(GetKey(key), value);
}
void ADataManager::SetString(std::string_view key, const std::string& value) { prefs().SetString(GetKey(key), value); }

}  // namespace Tarvek
