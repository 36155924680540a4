#pragma once
// The game's scene and templates, built in code from the data in assets/.
#include <string>

#include "engine/core/world.h"

namespace Tarvek::content {

inline constexpr const char* kLevelScene = "Level";

// A scene that lines every model up in rows under a camera: a visual check of the whole cast.
inline constexpr const char* kModelsScene = "Models";
void RegisterModelsScene(engine::World& world);

// Registers every template ("TKManager", the level's objects) and the level scene; an error
// message when the data they need cannot be read.
std::string Register(engine::World& world);

}  // namespace Tarvek::content
