#pragma once
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

// The player; movement, riding and the herd arrive with the player controller.
class Player : public TKBehaviour {};

}  // namespace Tarvek
