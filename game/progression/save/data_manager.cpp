#include "game/progression/save/data_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "engine/core/log.h"
#include "game/framework/dump.h"

namespace Tarvek {

void DataManager::OnCreate() {
    ADataManager::OnCreate();
    Dump::Of(world()).Add(this, [this](nlohmann::json& out) { out["level"] = GetLevel(); });
}

// ---------------------------------------------------------------- date-time

namespace {

constexpr uint64_t kTicksMask = (uint64_t{1} << 62) - 1;

int64_t ClampTicks(int64_t ticks) { return std::clamp<int64_t>(ticks, 0, DateTime::kMaxTicks); }

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Days from 1970-01-01 to the civil date (proleptic Gregorian), after H. Hinnant's algorithm.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t UnixNowTicks() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return DateTime::kUnixEpochTicks + std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
}

}  // namespace

int64_t LocalUtcOffsetSeconds(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    // The local calendar reading minus the instant is the zone's offset at that instant.
    const int64_t localSeconds = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * 86400 +
                                 local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return localSeconds - unixSeconds;
}

DateTime DateTime::Now() { return FromUtcTicks(UnixNowTicks(), DateTimeKind::Local); }
DateTime DateTime::UtcNow() { return FromUtcTicks(UnixNowTicks(), DateTimeKind::Utc); }

DateTime DateTime::FromUtcTicks(int64_t utcTicks, DateTimeKind kind) { return DateTime(ClampTicks(utcTicks), kind); }

DateTime DateTime::FromUnixSeconds(int64_t seconds, DateTimeKind kind) {
    return FromUtcTicks(kUnixEpochTicks + seconds * kTicksPerSecond, kind);
}

int64_t DateTime::Ticks() const {
    if (_kind != DateTimeKind::Local) return _ticks;
    const int64_t unixSeconds = FloorDiv(_ticks - kUnixEpochTicks, kTicksPerSecond);
    return ClampTicks(_ticks + LocalUtcOffsetSeconds(unixSeconds) * kTicksPerSecond);
}

int64_t DateTime::ToBinary() const {
    const uint64_t bits = static_cast<uint64_t>(_ticks) | (static_cast<uint64_t>(_kind) << 62);
    return static_cast<int64_t>(bits);
}

std::optional<DateTime> DateTime::FromBinary(int64_t data) {
    const uint64_t bits = static_cast<uint64_t>(data);
    const uint64_t kind = bits >> 62;
    const uint64_t ticks = bits & kTicksMask;
    if (kind > 2 || ticks > static_cast<uint64_t>(kMaxTicks)) return std::nullopt;
    return DateTime(static_cast<int64_t>(ticks), static_cast<DateTimeKind>(kind));
}

double DateTime::SecondsSince(const DateTime& earlier) const {
    return static_cast<double>(_ticks - earlier._ticks) / static_cast<double>(kTicksPerSecond);
}

// ---------------------------------------------------------------- the save store

namespace {

std::string Indexed(const char* key, int index) { return fmt::format("{}{}", key, index); }
int Of(AnimalType species) { return static_cast<int>(species); }
int Of(StatsType stat) { return static_cast<int>(stat); }

}  // namespace

int DataManager::GetLevel() const { return GetInt(LEVEL, DEFAULT_LEVEL); }

int DataManager::NextLevel() {
    const int level = GetLevel() + 1;
    SetInt(LEVEL, GetLevel() + 1);
    return level;
}

int DataManager::PrevLevel() {
    const int level = std::max(DEFAULT_LEVEL, GetLevel() - 1);
    SetInt(LEVEL, level);
    return level;
}

int DataManager::GetLevelAnimal(AnimalType species) const {
    return GetInt(Indexed(LEVELANIMAL, Of(species)), species == AnimalType::COW ? 1 : 0);
}

int DataManager::UpgradeLevelAnimal(AnimalType species) {
    const int level = GetLevelAnimal(species) + 1;
    SetInt(Indexed(LEVELANIMAL, Of(species)), level);
    onAnimalLevelUp.Invoke(species);
    return level;
}

int DataManager::GetProgressUpgradeCostAnimal(AnimalType species) const {
    return GetInt(Indexed(PROGRESSUPGRADECOSTANIMAL, Of(species)));
}
void DataManager::SetProgressUpgradeCostAnimal(AnimalType species, int value) {
    SetInt(Indexed(PROGRESSUPGRADECOSTANIMAL, Of(species)), value);
}

AnimalType DataManager::GetPreviousAnimal() const {
    const int stored = GetInt(PREVIOUSANIMAL, Of(AnimalType::COW));
    if (IsAnimalType(stored)) return static_cast<AnimalType>(stored);
    // A value no species has would index past every per-species list.
    engine::log::Warning("[DataManager] {} holds {}, which is no species; riding COW", GetKey(PREVIOUSANIMAL), stored);
    return AnimalType::COW;
}

void DataManager::SetPreviousAnimal(AnimalType species) {
    SetInt(PREVIOUSANIMAL, species == AnimalType::DRAGON ? Of(AnimalType::COW) : Of(species));
}

int DataManager::GetCurrentMaxFIeld() const { return GetInt(CURRENTMAXFIELD); }
void DataManager::SetCurrentMaxFIeld(int value) { SetInt(CURRENTMAXFIELD, value); }

int DataManager::GetCurrentSpellAnimal(AnimalType species) const {
    return GetInt(Indexed(CURRENTSPELLANIMAL, Of(species)));
}
void DataManager::SetCurrentSpellAnimal(AnimalType species, int index) {
    SetInt(Indexed(CURRENTSPELLANIMAL, Of(species)), index);
}

int DataManager::GetCurrentUpgradeValueSpellAnimal(AnimalType species) const {
    return GetInt(Indexed(CURRENTUPGRADEVALUESPELLANIMAL, Of(species)));
}
void DataManager::SetCurrentUpgradeValueSpellAnimal(AnimalType species, int value) {
    SetInt(Indexed(CURRENTUPGRADEVALUESPELLANIMAL, Of(species)), value);
}

int DataManager::GetStarsNumber() const { return GetInt(STARSNUMBER); }
void DataManager::SetStarsNumber(int value) { SetInt(STARSNUMBER, value); }

int DataManager::GetLittleAnimalNumber() const { return GetInt(LITTLEANIMALNUMBER); }
void DataManager::SetLittleAnimalNumber(int value) {
    if (_littleAnimalNumberKey.empty()) _littleAnimalNumberKey = GetKey(LITTLEANIMALNUMBER);
    prefs().SetInt(_littleAnimalNumberKey, value);
}

bool DataManager::GetBuildingUnlock(int index) const { return GetBool(Indexed(BUILDINGUNLOCK, index)); }
void DataManager::SetBuildingUnlock(int index, bool value) { SetBool(Indexed(BUILDINGUNLOCK, index), value); }

bool DataManager::GetAnimalToUnlock(AnimalType species) const { return GetBool(Indexed(ANIMALTOUNLOCK, Of(species))); }
void DataManager::SetAnimalToUnlock(AnimalType species, bool value) {
    SetBool(Indexed(ANIMALTOUNLOCK, Of(species)), value);
}

float DataManager::GetStats(StatsType stat) const { return GetFloat(Indexed(STATS, Of(stat))); }
void DataManager::SetStats(StatsType stat, float value) { SetFloat(Indexed(STATS, Of(stat)), value); }

int DataManager::GetStatsCost(StatsType stat) const { return GetInt(Indexed(STATSCOST, Of(stat))); }
void DataManager::SetStatsCost(StatsType stat, int value) { SetInt(Indexed(STATSCOST, Of(stat)), value); }

DateTime DataManager::GetDragonTimer() const {
    const std::string text = GetString(DRAGONTIMER);
    if (text.empty()) return DateTime{};
    int64_t binary = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), binary);
    std::optional<DateTime> value;
    if (error == std::errc{} && end == text.data() + text.size()) value = DateTime::FromBinary(binary);
    if (value) return *value;
    // Restarting the incubation beats refusing to start the game.
    engine::log::Warning("[DataManager] {} holds \"{}\", which is no date-time; the dragon timer starts over",
                         GetKey(DRAGONTIMER), text);
    return DateTime{};
}

void DataManager::SetDragonTimer(const DateTime& value) { SetString(DRAGONTIMER, fmt::to_string(value.ToBinary())); }

int DataManager::GetDragonSpeedUp() const { return GetInt(DRAGONSPEEDUP); }
void DataManager::SetDragonSpeedUp(int value) { SetInt(DRAGONSPEEDUP, value); }

std::string DataManager::GetPseudo() const { return GetString(PSEUDO, "Player"); }
void DataManager::SetPseudo(const std::string& value) { SetString(PSEUDO, value); }

int DataManager::GetNumCharacter() const { return GetInt(NUMCHARACTER, -1); }
void DataManager::SetNumCharacter(int value) { SetInt(NUMCHARACTER, value); }

void DataManager::UnlockNumCharacter(int num) { SetInt(Indexed(NUMCHARACTER, num), 1); }

bool DataManager::IsUnlockNumCharacter(int num) {
    UnlockNumCharacter(0);
    return GetInt(Indexed(NUMCHARACTER, num)) == 1;
}

}  // namespace Tarvek
