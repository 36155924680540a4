#pragma once
// One run of the game, whatever the host: the world, the save store, the services hub and the
// level scene, started in the order the game relies on.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "app/cli.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/storage/prefs.h"

namespace graze::app {

// The build's assets folder (the web page's embedded one in the browser).
std::string DefaultAssetsFolder();

// Whether this binary is a release build (the release preset): what a store install runs.
bool IsReleaseBuild();
// The install mode every host reports: a store install for a release build, development otherwise.
engine::BuildMode HostBuildMode(bool releaseBuild);

class Session {
public:
    Session();
    ~Session();

    // Opens the save and builds the game; an error message when it cannot start.
    std::string Open(const Options& options);
    void Quit();

    engine::World& world() { return *_world; }
    engine::storage::Prefs& prefs() { return *_prefs; }
    nlohmann::json PrefsJson() const;

private:
    std::unique_ptr<engine::storage::Prefs> _prefs;
    std::unique_ptr<engine::World> _world;
};

}  // namespace graze::app
