#pragma once
// The enumerations every subsystem shares, with the names the dumps and logs print.
#include <cstdint>

namespace Tarvek {

// Species: index into the per-species lists and suffix of the per-species save keys.
enum class AnimalType : int { COW = 0, DONKEY = 1, ELEPHANT = 2, TIGER = 3, SHEEP = 4, UNICORN = 5, DRAGON = 6 };
inline constexpr int kAnimalTypeCount = 7;

enum class StatsType : int { SPEED = 0, RANGE = 1, STRENGTH = 2, PRODUCTIVITY = 3 };
inline constexpr int kStatsTypeCount = 4;

// What a station slot offers next.
enum class UpgradeType : int { BUY = 0, BASIC_UPGRADE = 1, EVOLUTION = 2, UNLOCKABLE = 3, NONE = 4 };

enum class States : int { None = 0, Home = 1, Playing = 2, Lose = 3, Win = 4 };

enum class StateGameplay : int { PLAYING = 0, WAITING = 1, UPGRADING = 2, NONE = 3 };

enum class BonusType : int { FIRE = 0, RESCUE_ANIMAL = 1, NONE = 2 };

enum class CameraPos : int { LARGE = 0, UPGRADE = 1, PLAYING = 2 };

// Phase of a joystick drag.
enum class e_Action : int { BEGAN = 0, EXECUTING = 1, ENDED = 2 };

// The value's own name ("COW", "BASIC_UPGRADE", "Playing"); "UNKNOWN" for a value outside the enumeration.
const char* Name(AnimalType value);
const char* Name(StatsType value);
const char* Name(UpgradeType value);
const char* Name(States value);
const char* Name(StateGameplay value);
const char* Name(BonusType value);
const char* Name(CameraPos value);
const char* Name(e_Action value);

constexpr bool IsAnimalType(int value) { return value >= 0 && value < kAnimalTypeCount; }
constexpr bool IsStatsType(int value) { return value >= 0 && value < kStatsTypeCount; }

}  // namespace Tarvek
