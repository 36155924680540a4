#pragma once
// One run of the game, whatever the host: the world, the save store, the services hub and the
// level scene, started in the order the game relies on.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "app/cli.h"
#include "engine/core/world.h"
#include "engine/storage/prefs.h"

namespace graze::app {

// The build's assets folder (the web page's embedded one in the browser).
std::string DefaultAssetsFolder();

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
