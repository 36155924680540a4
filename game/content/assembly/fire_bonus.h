#pragma once
// The fire bonus in the level: its template, the stats manager's reward entry for FIRE, and the
// player's bonus activation handed to the stats manager.
#include <string>

#include "engine/core/world.h"

namespace Tarvek {
class Player;
class StatsManager;
}  // namespace Tarvek

namespace Tarvek::content {

inline constexpr const char* kFireBonusTemplate = "Rewards/Fire";

// Template kFireBonusTemplate: the flames with their trigger volume and the effect that drives them.
void RegisterFireBonusTemplate(engine::World& world);

// The player's activated bonuses become the stats manager's reward templates; the dump tells the
// reward speed and the live fires.
void ConnectBonuses(engine::World& world, Player& player, StatsManager& stats);

}  // namespace Tarvek::content
