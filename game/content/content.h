#pragma once
// The game's scene and templates, built in code from the data in assets/.
#include <string>

#include "engine/core/world.h"

namespace Tarvek::content {

inline constexpr const char* kLevelScene = "Level";

// Registers every template ("TKManager", the level's objects) and the level scene; an error
// message when the data they need cannot be read.
std::string Register(engine::World& world);

}  // namespace Tarvek::content
