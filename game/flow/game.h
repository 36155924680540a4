#pragma once
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

// The game controller. It grows the state machine in place; for now it only takes its registry slot.
class Game : public TKBehaviour {};

}  // namespace Tarvek
