#pragma once
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

// The empty marker on the root of every level map template; the game controller keeps the
// instance it built (Game.map).
class Map : public TKBehaviour {
public:
    static constexpr const char* kResourceTypeName = "Map";
};

}  // namespace Tarvek
