#include "game/services/tk_manager.h"

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "game/framework/registry.h"
#include "game/services/analytics_manager.h"
#include "game/services/mmp_manager.h"
#include "game/services/tk_data_manager.h"

namespace Tarvek::Velkit {

TKManager* TKManager::instance(engine::World& world) { return Registry::Of(world).Get<TKManager>(); }

bool TKManager::IsTestBuild(const engine::World& world) {
    const auto* platform = world.Get<engine::Platform>();
    return platform && platform->isDevelopmentBuild();
}

void TKManager::OnCreate() {
    Registry& registry = Registry::Of(world());
    if (const TKManager* first = registry.Get<TKManager>(); first && first != this) {
        // A second copy of the template never runs a service: its managers are gone before they start.
        world().DestroyImmediate(&gameObject());
        return;
    }
    registry.Set<TKManager>(this);
    world().DontDestroyOnLoad(&gameObject());
    // Store builds never emit the services' debug logs, whatever the asset says.
    if (!IsTestBuild(world())) {
        tkConfig.activeLogs = TKLogCategories::NONE;
        tkConfig.ABDebugLog = false;
    }
    engine::log::Info("[Velkit] TKManager : Initialize !");
}

void TKManager::OnFirstFrame() {
    if (!dataManager) {
        engine::log::Error("[Velkit] TKManager : no TKDataManager in the template; launches are not counted");
    } else {
        dataManager->IncrementPlayerLaunchCount();
        if (dataManager->GetPlayerLaunchCount() == kLaunchListenerCount && mmpManager) {
            auto send = [this] {
                if (mmpManager) mmpManager->SendEvent("20_game_launch");
            };
            // Attribution is normally not ready yet; should it be, send now.
            if (mmpManager->IsInitialized())
                send();
            else
                mmpManager->OnMmpsInit.Subscribe(this, send);
        }
    }
    // No ad SDK reports ready here to start attribution, so the hub starts it, once the launch
    // listener is in place.
    if (mmpManager) mmpManager->Initialize();
}

bool TKManager::IsFirstTimeAppLaunched() const { return GetPlayerLaunchCount() == 1; }

int TKManager::GetPlayerLaunchCount() const { return dataManager ? dataManager->GetPlayerLaunchCount() : 0; }

void TKManager::OnGameStarted(int level) {
    if (_hasGameStarted) return;
    _hasGameStarted = true;
    if (analyticsManager) analyticsManager->OnGameStarted(level);
    if (dataManager) dataManager->IncrementPlayerGameCount();
}

void TKManager::OnGameFinished(bool levelComplete, float score) {
    if (!_hasGameStarted) return;
    _hasGameStarted = false;
    if (analyticsManager) analyticsManager->OnGameFinished(levelComplete, score);
    if (dataManager) dataManager->IncrementLevelPlayed(levelComplete);
}

}  // namespace Tarvek::Velkit
