#pragma once
// A store that never refuses: every change reaches the store it wraps when that store takes it, and
// one it refuses (a full disk, a locked or read-only file, local storage over quota) is held in
// memory instead. Reads see the held change; the refusal is reported once; every later write, and
// Save(), tries the store again, and the first one it takes writes everything held back with it.
#include <memory>

#include "engine/storage/prefs.h"

namespace engine::storage {

std::unique_ptr<Prefs> KeepRefusedWrites(std::unique_ptr<Prefs> store);

}  // namespace engine::storage
