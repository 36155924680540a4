#pragma once
#include "engine/core/world.h"

namespace graze::app {

// The engine's visual test: instanced grass and animals-to-be, a lit ground, fog, and (with the UI)
// a panel with a filled bar, a text and a button. Run it with --scene Demo.
inline constexpr const char* kDemoScene = "Demo";
void RegisterDemoScene(engine::World& world);

}  // namespace graze::app
