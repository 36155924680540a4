#pragma once
#include "app/cli.h"

namespace graze::app {

// Runs the game in a GLFW window until it is closed. Returns the exit status; -1 when no window
// can be opened here (no display), so the caller can run headless instead.
int RunDesktop(const Options& options);

}  // namespace graze::app
