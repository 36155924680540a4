#pragma once
// The game's save store: every piece of progress that survives a restart, each behind a named
// operation over the key-value store. Nothing is cached; every set is written at once.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "game/framework/a_data_manager.h"
#include "game/framework/registry.h"
#include "game/framework/types.h"

namespace Tarvek {

enum class DateTimeKind : uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

// A date-time as the save keeps it: 100-nanosecond ticks since 0001-01-01 00:00:00 and a kind. A
// local or UTC value is held as its instant, so a local time read back in another time zone is
// still the same moment; its local reading follows the device's current zone.
class DateTime {
public:
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01T00:00:00
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;      // 9999-12-31T23:59:59.9999999

    // Tick 0 of kind unspecified: the smallest date-time, what a never-saved timer reads.
    constexpr DateTime() = default;

    // The device's clock, as a local time.
    static DateTime Now();
    static DateTime UtcNow();
    // The instant `utcTicks` ticks after 0001-01-01 UTC, seen as `kind`; for an unspecified kind
    // the ticks are kept as they are. Out-of-range ticks are clamped to the representable range.
    static DateTime FromUtcTicks(int64_t utcTicks, DateTimeKind kind = DateTimeKind::Utc);
    static DateTime FromUnixSeconds(int64_t seconds, DateTimeKind kind = DateTimeKind::Utc);

    // The clock reading in the value's own kind: for a local time, the instant in the device's
    // current time zone.
    int64_t Ticks() const;
    // The instant in UTC ticks (an unspecified value counts as UTC).
    int64_t UtcTicks() const { return _ticks; }
    DateTimeKind Kind() const { return _kind; }
    DateTime ToUniversalTime() const { return FromUtcTicks(_ticks, DateTimeKind::Utc); }
    DateTime ToLocalTime() const { return FromUtcTicks(_ticks, DateTimeKind::Local); }

    // The save's 64-bit encoding: the low 62 bits hold the ticks (UTC ticks for a local time), the
    // top two the kind, so a local time encodes as a negative number.
    int64_t ToBinary() const;
    // Nothing for kind bits 3 or ticks beyond the last representable date-time.
    static std::optional<DateTime> FromBinary(int64_t data);

    // Seconds from `earlier` to this, instant against instant (negative when `earlier` is later).
    double SecondsSince(const DateTime& earlier) const;

    friend bool operator==(const DateTime& a, const DateTime& b) = default;

private:
    constexpr DateTime(int64_t ticks, DateTimeKind kind) : _ticks(ticks), _kind(kind) {}

    int64_t _ticks = 0;
    DateTimeKind _kind = DateTimeKind::Unspecified;
};

// Seconds the device's current time zone is ahead of UTC at the instant `unixSeconds`.
int64_t LocalUtcOffsetSeconds(int64_t unixSeconds);

class DataManager : public ADataManager, public SceneSingleton {
public:
    SceneSlot sceneSlot() const override { return SceneSlot::DataManager; }
    void RegisterIn(Registry& registry) override { registry.Set<DataManager>(this); }

public:
    // Every saved value has a range no real play reaches, small enough that the arithmetic on it
    // (start points, next levels, costs, sums of levels and strengths) stays far from overflow. A
    // value read outside its range is clamped and reported once per key. <s> is a species, <t> a
    // stat, <i> a building or a character.
    static constexpr const char* LEVEL = "LEVEL";              // 1..100000, the level played
    static constexpr const char* LEVELANIMAL = "LEVELANIMAL";  // <s>: 0..10000 (COW 1..10000)
    static constexpr const char* PROGRESSUPGRADECOSTANIMAL = "PROGRESSUPGRADECOSTANIMAL";  // <s>: 0..1000000
    static constexpr const char* PREVIOUSANIMAL = "PREVIOUSANIMAL";                        // a species, 0..6; else COW
    static constexpr const char* CURRENTMAXFIELD = "CURRENTMAXFIELD";        // 0..100000, the furthest field won
    static constexpr const char* CURRENTSPELLANIMAL = "CURRENTSPELLANIMAL";  // <s>: a tier, 0..kMaxSpellTiers-1
    static constexpr const char* CURRENTUPGRADEVALUESPELLANIMAL = "CURRENTUPGRADEVALUESPELLANIMAL";  // <s>: 0..1000000
    static constexpr const char* STARSNUMBER = "STARSNUMBER";                                        // 0..1000000
    static constexpr const char* LITTLEANIMALNUMBER = "LITTLEANIMALNUMBER";  // 0..the tuning's maxHerd
    static constexpr const char* BUILDINGUNLOCK = "BUILDINGUNLOCK";          // <i>: 1 or 0
    static constexpr const char* ANIMALTOUNLOCK = "ANIMALTOUNLOCK";          // <s>: 1 or 0
    static constexpr const char* STATS = "STATS";                            // <t>: 0..1000 (0: the base stat)
    static constexpr const char* STATSCOST = "STATSCOST";                    // <t>: 0..1000000
    static constexpr const char* DRAGONTIMER = "DRAGONTIMER";                // never started, or 2000..2199
    static constexpr const char* DRAGONSPEEDUP = "DRAGONSPEEDUP";            // 0..1000000
    static constexpr const char* PSEUDO = "PSEUDO";                          // at most 64 bytes
    static constexpr const char* NUMCHARACTER = "NUMCHARACTER";              // -1..99; <i>: 1 or 0
    static constexpr int DEFAULT_LEVEL = 1;

    struct Range {
        int min;
        int max;
    };
    static constexpr Range LEVEL_RANGE{DEFAULT_LEVEL, 100'000};
    static constexpr Range LEVELANIMAL_RANGE{0, 10'000};
    static constexpr Range AMOUNT_RANGE{0, 1'000'000};  // costs, progress, stars, speed-ups
    static constexpr Range CURRENTMAXFIELD_RANGE{0, 100'000};
    static constexpr Range NUMCHARACTER_RANGE{-1, 99};
    static constexpr float STATS_MAX = 1000;
    static constexpr size_t PSEUDO_MAX_BYTES = 64;
    // The dragon's timer is a date of these years (UTC), or tick 0 when never started.
    static constexpr int DRAGONTIMER_FIRST_YEAR = 2000;
    static constexpr int DRAGONTIMER_LAST_YEAR = 2199;
    // The herd's cap when the world has no tuning.
    static constexpr int DEFAULT_MAX_HERD = 5000;

    static constexpr int kExecutionOrder = -1;

    DataManager() : ADataManager("", 1) {}
    int ExecutionOrder() const override { return kExecutionOrder; }

    // Raised by UpgradeLevelAnimal with the species whose level rose; the player grows its
    // current animal when it is of that species.
    engine::Event<AnimalType> onAnimalLevelUp;

    int GetLevel() const;
    // The level plus one, written and returned.
    int NextLevel();
    // The level minus one, never below DEFAULT_LEVEL, written and returned.
    int PrevLevel();

    // 1 for COW, 0 for every other species until bought.
    int GetLevelAnimal(AnimalType species) const;
    // Writes the species level plus one, raises onAnimalLevelUp, returns the new level.
    int UpgradeLevelAnimal(AnimalType species);

    int GetProgressUpgradeCostAnimal(AnimalType species) const;
    void SetProgressUpgradeCostAnimal(AnimalType species, int value);

    // COW when nothing, or nothing that names a species, was saved.
    AnimalType GetPreviousAnimal() const;
    // The dragon is never restored as the ridden animal: it is stored as COW.
    void SetPreviousAnimal(AnimalType species);

    int GetCurrentMaxFIeld() const;
    void SetCurrentMaxFIeld(int value);

    int GetCurrentSpellAnimal(AnimalType species) const;
    void SetCurrentSpellAnimal(AnimalType species, int index);

    int GetCurrentUpgradeValueSpellAnimal(AnimalType species) const;
    void SetCurrentUpgradeValueSpellAnimal(AnimalType species, int value);

    int GetStarsNumber() const;
    void SetStarsNumber(int value);

    int GetLittleAnimalNumber() const;
    void SetLittleAnimalNumber(int value);

    bool GetBuildingUnlock(int index) const;
    void SetBuildingUnlock(int index, bool value);

    bool GetAnimalToUnlock(AnimalType species) const;
    void SetAnimalToUnlock(AnimalType species, bool value);

    // 0 means "use the base stat".
    float GetStats(StatsType stat) const;
    void SetStats(StatsType stat, float value);

    int GetStatsCost(StatsType stat) const;
    void SetStatsCost(StatsType stat, int value);

    // Tick 0 (unspecified) when never started; a local time comes back as the same instant.
    DateTime GetDragonTimer() const;
    void SetDragonTimer(const DateTime& value);

    int GetDragonSpeedUp() const;
    void SetDragonSpeedUp(int value);

    std::string GetPseudo() const;
    void SetPseudo(const std::string& value);

    int GetNumCharacter() const;
    void SetNumCharacter(int value);
    void UnlockNumCharacter(int num);
    // Character 0 is always unlocked (and written so on the first ask).
    bool IsUnlockNumCharacter(int num);

protected:
    void OnCreate() override;
    std::string_view StoreName() const override { return "DataManager"; }

private:
    // The herd is saved every second while it changes: its key is built once, not on each write.
    std::string _littleAnimalNumberKey;
};

}  // namespace Tarvek
