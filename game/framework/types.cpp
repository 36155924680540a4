/*
 * Turns values of the shared enumerations into printable text. Each overload keeps its own table
 * and hands it to one bounds-checked lookup that uses the value as the index, so a table must list
 * its names in the enumeration's numeric order.
 */
#include "game/framework/types.h"

#include <iterator>

namespace Tarvek {
namespace {

template <class E, size_t N>
const char* NameIn(E value, const char* const (&names)[N]) {
    const int i = static_cast<int>(value);
    // Checked at both ends before indexing: with the seven animal names, a 7 or a -1 cast to
    // AnimalType gives "UNKNOWN" instead of reading outside the table.
    return i >= 0 && i < static_cast<int>(N) ? names[i] : "UNKNOWN";
}

}  // namespace

const char* Name(AnimalType value) {
    static const char* const names[] = {"COW", "DONKEY", "ELEPHANT", "TIGER", "SHEEP", "UNICORN", "DRAGON"};
    // Catches a missing or extra name at compile time, but not two names swapped.
    static_assert(std::size(names) == kAnimalTypeCount);
    return NameIn(value, names);
}

const char* Name(StatsType value) {
    static const char* const names[] = {"SPEED", "RANGE", "STRENGTH", "PRODUCTIVITY"};
    static_assert(std::size(names) == kStatsTypeCount);
    return NameIn(value, names);
}

const char* Name(UpgradeType value) {
    // No count is checked here: an enumerator added without its name would print "UNKNOWN".
    static const char* const names[] = {"BUY", "BASIC_UPGRADE", "EVOLUTION", "UNLOCKABLE", "NONE"};
    return NameIn(value, names);
}

const char* Name(States value) {
    static const char* const names[] = {"None", "Home", "Playing", "Lose", "Win"};
    return NameIn(value, names);
}

const char* Name(StateGameplay value) {
    static const char* const names[] = {"PLAYING", "WAITING", "UPGRADING", "NONE"};
    return NameIn(value, names);
}

const char* Name(BonusType value) {
    static const char* const names[] = {"FIRE", "RESCUE_ANIMAL", "NONE"};
    return NameIn(value, names);
}

const char* Name(CameraPos value) {
    static const char* const names[] = {"LARGE", "UPGRADE", "PLAYING"};
    return NameIn(value, names);
}

const char* Name(e_Action value) {
    static const char* const names[] = {"BEGAN", "EXECUTING", "ENDED"};
    return NameIn(value, names);
}

}  // namespace Tarvek
