#pragma once
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

// The camera rig; its views arrive with the renderer's cameras.
class Cam : public TKBehaviour {};

}  // namespace Tarvek
