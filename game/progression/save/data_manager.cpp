/*
 * Turns the game's progress into entries of the key-value store and back. Getters read through
 * range-checked helpers, so callers get a usable value even from a damaged save, while setters
 * pass their value on as given. Values kept per species, stat, building or character share one key
 * name with the index appended. The dragon's timer goes through DateTime, which packs an instant
 * and its kind into 64 bits, and the calendar arithmetic here serves both the local clock reading
 * and the check on the timer's years.
 */
#include "game/progression/save/data_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "engine/core/log.h"
#include "game/content/data/tuning.h"
#include "game/framework/dump.h"

namespace Tarvek {

void DataManager::OnCreate() {
    ADataManager::OnCreate();
    // The level is read inside the callback, not captured here, so a dump shows the level stored
    // at that time.
    Dump::Of(world()).Add(this, [this](nlohmann::json& out) { out["level"] = GetLevel(); });
}

// ---------------------------------------------------------------- date-time

namespace {

constexpr uint64_t kTicksMask = (uint64_t{1} << 62) - 1;

int64_t ClampTicks(int64_t ticks) { return std::clamp<int64_t>(ticks, 0, DateTime::kMaxTicks); }

// Rounds toward minus infinity, where plain C++ division rounds toward zero: -1 / 400 is 0, but
// FloorDiv(-1, 400) is -1. Dates and instants before the reference point need this.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Days from 1970-01-01 to the civil date (proleptic Gregorian), after H. Hinnant's algorithm.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the last months of the previous year, which puts the leap day
    // at the very end of a year.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // The day within a year that starts on 1 March: 1 March gives (0 + 2) / 5 + 0 = 0, and 1
    // January, as month 10, gives 1532 / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 is the count for 1970-01-01, so that date
    // yields 0.
    return era * 146097 + doe - 719468;
}

int64_t UnixNowTicks() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A microsecond is ten ticks of 100 nanoseconds.
    return DateTime::kUnixEpochTicks + std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
}

}  // namespace

int64_t LocalUtcOffsetSeconds(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // When the system cannot convert the time, the offset is 0 and local readings equal UTC.
    if (!localtime_r(&t, &local)) return 0;
    // The local calendar reading minus the instant is the zone's offset at that instant.
    const int64_t localSeconds = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * 86400 +
                                 local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // With a zone two hours ahead, instant 0 reads 02:00 on 1970-01-01, so the result is 7200.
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
    // Flooring keeps a fraction before 1970 in its own second: half a second before the epoch
    // belongs to second -1, not 0.
    const int64_t unixSeconds = FloorDiv(_ticks - kUnixEpochTicks, kTicksPerSecond);
    return ClampTicks(_ticks + LocalUtcOffsetSeconds(unixSeconds) * kTicksPerSecond);
}

int64_t DateTime::ToBinary() const {
    // The two fields cannot overlap: kMaxTicks is about 3.16e18, below 2^62 at about 4.61e18, and
    // the constructor's callers here keep ticks within 0..kMaxTicks.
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
    // Subtract as integers first: present-day tick counts are too large for a double to hold
    // exactly, while their difference is usually small.
    return static_cast<double>(_ticks - earlier._ticks) / static_cast<double>(kTicksPerSecond);
}

// ---------------------------------------------------------------- the save store

namespace {

// A key and its index, on the stack: per-species and per-slot keys are read in play.
class Indexed {
public:
    Indexed(const char* key, int index) {
        // format_to_n stops at the buffer's end but reports the full untruncated length, hence the
        // min below. No terminator is written; the view carries the length.
        const auto written = fmt::format_to_n(_text, sizeof _text, "{}{}", key, index);
        _size = std::min(written.size, sizeof _text);
    }
    // The view points into this object, so it must not outlive it. A temporary passed straight
    // into a call lives until that full expression ends.
    operator std::string_view() const { return {_text, _size}; }

private:
    char _text[48];  // the longest key and an int
    size_t _size = 0;
};

int64_t FirstTickOfYear(int year) {
    return DateTime::kUnixEpochTicks + DaysFromCivil(year, 1, 1) * 86400 * DateTime::kTicksPerSecond;
}

bool InTimerYears(const DateTime& value) {
    // The upper bound is the first tick of the year after the last, and is excluded: the final
    // tick of 2199 passes, midnight of 1 January 2200 does not.
    return value.UtcTicks() >= FirstTickOfYear(DataManager::DRAGONTIMER_FIRST_YEAR) &&
           value.UtcTicks() < FirstTickOfYear(DataManager::DRAGONTIMER_LAST_YEAR + 1);
}
int Of(AnimalType species) { return static_cast<int>(species); }
int Of(StatsType stat) { return static_cast<int>(stat); }

}  // namespace

int DataManager::GetLevel() const { return GetIntIn(LEVEL, LEVEL_RANGE.min, LEVEL_RANGE.max, DEFAULT_LEVEL); }

int DataManager::NextLevel() {
    // The last level of the range replays itself.
    const int level = std::min(GetLevel() + 1, LEVEL_RANGE.max);
    SetInt(LEVEL, level);
    return level;
}

int DataManager::PrevLevel() {
    const int level = std::max(DEFAULT_LEVEL, GetLevel() - 1);
    SetInt(LEVEL, level);
    return level;
}

int DataManager::GetLevelAnimal(AnimalType species) const {
    // The cow is ridden from the start, so it never stands below level 1.
    const int first = species == AnimalType::COW ? 1 : 0;
    // The cow's lower bound becomes max(1, 0) = 1, so even a stored 0 reads as level 1 for it; the
    // other species keep 0.
    return GetIntIn(Indexed(LEVELANIMAL, Of(species)), std::max(first, LEVELANIMAL_RANGE.min), LEVELANIMAL_RANGE.max,
                    first);
}

int DataManager::UpgradeLevelAnimal(AnimalType species) {
    const int level = std::min(GetLevelAnimal(species) + 1, LEVELANIMAL_RANGE.max);
    SetInt(Indexed(LEVELANIMAL, Of(species)), level);
    // Raised after the write, so a subscriber that asks GetLevelAnimal gets the new level.
    onAnimalLevelUp.Invoke(species);
    return level;
}

int DataManager::GetProgressUpgradeCostAnimal(AnimalType species) const {
    return GetIntIn(Indexed(PROGRESSUPGRADECOSTANIMAL, Of(species)), AMOUNT_RANGE.min, AMOUNT_RANGE.max);
}
void DataManager::SetProgressUpgradeCostAnimal(AnimalType species, int value) {
    SetInt(Indexed(PROGRESSUPGRADECOSTANIMAL, Of(species)), value);
}

AnimalType DataManager::GetPreviousAnimal() const {
    const int stored = GetInt(PREVIOUSANIMAL, Of(AnimalType::COW));
    // Test before the cast: the enum value is used as an array index elsewhere.
    if (IsAnimalType(stored)) return static_cast<AnimalType>(stored);
    // A value no species has would index past every per-species list.
    if (FirstReport(GetKey(PREVIOUSANIMAL)))
        engine::log::Warning("[DataManager] {} holds {}, which is no species; riding COW", GetKey(PREVIOUSANIMAL),
                             stored);
    return AnimalType::COW;
}

void DataManager::SetPreviousAnimal(AnimalType species) {
    SetInt(PREVIOUSANIMAL, species == AnimalType::DRAGON ? Of(AnimalType::COW) : Of(species));
}

int DataManager::GetCurrentMaxFIeld() const {
    return GetIntIn(CURRENTMAXFIELD, CURRENTMAXFIELD_RANGE.min, CURRENTMAXFIELD_RANGE.max);
}
void DataManager::SetCurrentMaxFIeld(int value) { SetInt(CURRENTMAXFIELD, value); }

int DataManager::GetCurrentSpellAnimal(AnimalType species) const {
    // The bound is the general tier limit. A species may have fewer tiers, and
    // StatsManager::SetupSpells narrows the value to its own list.
    return GetIntIn(Indexed(CURRENTSPELLANIMAL, Of(species)), 0, content::kMaxSpellTiers - 1);
}
void DataManager::SetCurrentSpellAnimal(AnimalType species, int index) {
    SetInt(Indexed(CURRENTSPELLANIMAL, Of(species)), index);
}

int DataManager::GetCurrentUpgradeValueSpellAnimal(AnimalType species) const {
    return GetIntIn(Indexed(CURRENTUPGRADEVALUESPELLANIMAL, Of(species)), AMOUNT_RANGE.min, AMOUNT_RANGE.max);
}
void DataManager::SetCurrentUpgradeValueSpellAnimal(AnimalType species, int value) {
    SetInt(Indexed(CURRENTUPGRADEVALUESPELLANIMAL, Of(species)), value);
}

int DataManager::GetStarsNumber() const { return GetIntIn(STARSNUMBER, AMOUNT_RANGE.min, AMOUNT_RANGE.max); }
void DataManager::SetStarsNumber(int value) { SetInt(STARSNUMBER, value); }

// The header repeats the tuning's default cap as a plain constant; changing only one of them stops
// the build here.
static_assert(content::HerdTuning{}.maxHerd == DataManager::DEFAULT_MAX_HERD, "one default cap for the herd");

int DataManager::GetLittleAnimalNumber() const {
    // One baby is built per saved unit, so the herd's cap bounds the start's time and memory.
    const auto* tuning = world().Get<content::Tuning>();
    return GetIntIn(LITTLEANIMALNUMBER, 0, tuning ? tuning->herd.maxHerd : DEFAULT_MAX_HERD);
}
void DataManager::SetLittleAnimalNumber(int value) {
    // This path writes through prefs() with the finished key, unlike the other setters, which hand
    // over the short name.
    if (_littleAnimalNumberKey.empty()) _littleAnimalNumberKey = GetKey(LITTLEANIMALNUMBER);
    prefs().SetInt(_littleAnimalNumberKey, value);
}

bool DataManager::GetBuildingUnlock(int index) const { return GetFlag(Indexed(BUILDINGUNLOCK, index)); }
void DataManager::SetBuildingUnlock(int index, bool value) { SetBool(Indexed(BUILDINGUNLOCK, index), value); }

bool DataManager::GetAnimalToUnlock(AnimalType species) const { return GetFlag(Indexed(ANIMALTOUNLOCK, Of(species))); }
void DataManager::SetAnimalToUnlock(AnimalType species, bool value) {
    SetBool(Indexed(ANIMALTOUNLOCK, Of(species)), value);
}

float DataManager::GetStats(StatsType stat) const { return GetFloatIn(Indexed(STATS, Of(stat)), 0, STATS_MAX); }
void DataManager::SetStats(StatsType stat, float value) { SetFloat(Indexed(STATS, Of(stat)), value); }

int DataManager::GetStatsCost(StatsType stat) const {
    return GetIntIn(Indexed(STATSCOST, Of(stat)), AMOUNT_RANGE.min, AMOUNT_RANGE.max);
}
void DataManager::SetStatsCost(StatsType stat, int value) { SetInt(Indexed(STATSCOST, Of(stat)), value); }

DateTime DataManager::GetDragonTimer() const {
    const std::string text = GetString(DRAGONTIMER);
    // Nothing saved means never started, which is normal and goes unreported.
    if (text.empty()) return DateTime{};
    int64_t binary = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), binary);
    std::optional<DateTime> value;
    // The whole text must be one number: "123abc" parses as 123 but ends early and is rejected, as
    // is a number too large for 64 bits.
    if (error == std::errc{} && end == text.data() + text.size()) value = DateTime::FromBinary(binary);
    // The default value lies outside the timer's years but is valid, as a timer can be saved as
    // not started. Equality includes the kind, so tick 0 marked as UTC does not pass by this
    // route.
    if (value && (*value == DateTime{} || InTimerYears(*value))) return *value;
    // Restarting the incubation beats refusing to start the game.
    if (FirstReport(GetKey(DRAGONTIMER))) {
        if (value)
            engine::log::Warning(
                "[DataManager] {} holds \"{}\", a date outside the years {}..{}; the dragon timer starts over",
                GetKey(DRAGONTIMER), text, DRAGONTIMER_FIRST_YEAR, DRAGONTIMER_LAST_YEAR);
        else
            engine::log::Warning("[DataManager] {} holds \"{}\", which is no date-time; the dragon timer starts over",
                                 GetKey(DRAGONTIMER), text);
    }
    return DateTime{};
}

// The 64-bit encoding does not fit the int entries, so it is stored as decimal text that
// GetDragonTimer parses back.
void DataManager::SetDragonTimer(const DateTime& value) { SetString(DRAGONTIMER, fmt::to_string(value.ToBinary())); }

int DataManager::GetDragonSpeedUp() const { return GetIntIn(DRAGONSPEEDUP, AMOUNT_RANGE.min, AMOUNT_RANGE.max); }
void DataManager::SetDragonSpeedUp(int value) { SetInt(DRAGONSPEEDUP, value); }

std::string DataManager::GetPseudo() const { return GetTextUpTo(PSEUDO, PSEUDO_MAX_BYTES, "Player"); }
void DataManager::SetPseudo(const std::string& value) { SetString(PSEUDO, value); }

int DataManager::GetNumCharacter() const {
    // The bare key holds a character number, or -1 for none saved; the same key with an index
    // appended, such as NUMCHARACTER3, holds that character's unlock flag.
    return GetIntIn(NUMCHARACTER, NUMCHARACTER_RANGE.min, NUMCHARACTER_RANGE.max, -1);
}
void DataManager::SetNumCharacter(int value) { SetInt(NUMCHARACTER, value); }

void DataManager::UnlockNumCharacter(int num) { SetInt(Indexed(NUMCHARACTER, num), 1); }

bool DataManager::IsUnlockNumCharacter(int num) {
    // Written before the read, so character 0 answers true even on an empty save. This write is
    // why the method is not const.
    UnlockNumCharacter(0);
    return GetFlag(Indexed(NUMCHARACTER, num));
}

}  // namespace Tarvek
