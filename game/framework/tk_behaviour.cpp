#include "game/framework/tk_behaviour.h"

#include "game/flow/game.h"
#include "game/flow/resources_manager.h"
#include "game/player/cam.h"
#include "game/player/player.h"
#include "game/progression/data_manager.h"
#include "game/services/tk_manager.h"

namespace Tarvek {

engine::Ref<Game> TKBehaviour::GAME;
engine::Ref<DataManager> TKBehaviour::DATAMANAGER;
engine::Ref<ResourcesManager> TKBehaviour::RESOURCESMANAGER;
engine::Ref<Velkit::TKManager> TKBehaviour::TKMANAGER;
engine::Ref<Player> TKBehaviour::PLAYER;
engine::Ref<Cam> TKBehaviour::CAM;

Game* TKBehaviour::game() const { return GAME.get(); }
DataManager* TKBehaviour::dataManager() const { return DATAMANAGER.get(); }
ResourcesManager* TKBehaviour::resourcesManager() const { return RESOURCESMANAGER.get(); }
Velkit::TKManager* TKBehaviour::tkManager() const { return TKMANAGER.get(); }
Player* TKBehaviour::player() const { return PLAYER.get(); }
Cam* TKBehaviour::cam() const { return CAM.get(); }

bool TKBehaviour::IsInit() { return GAME && DATAMANAGER && RESOURCESMANAGER && PLAYER && CAM; }

void TKBehaviour::OnCreate() {
    TKMANAGER = Velkit::TKManager::instance;
    if (IsInit()) return;
    const std::vector<engine::GameObject*> roots = world().activeScene().rootObjects();
    for (engine::GameObject* root : roots) {
        if (!GAME) GAME = root->GetComponentInChildren<Game>(true);
        if (!DATAMANAGER) DATAMANAGER = root->GetComponentInChildren<DataManager>(true);
        if (!RESOURCESMANAGER) RESOURCESMANAGER = root->GetComponentInChildren<ResourcesManager>(true);
        if (!PLAYER) PLAYER = root->GetComponentInChildren<Player>(true);
        if (!CAM) CAM = root->GetComponentInChildren<Cam>(true);
        if (IsInit()) return;
    }
}

void TKBehaviour::OnQuit() { isQuitting = true; }

void TKBehaviour::OnDestroy() {
    if (!isQuitting) OnDestroyNotQuitting();
}

engine::RoutineId TKBehaviour::InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme) {
    return StartRoutine(DelayedCall(delay, std::move(lambda), unscaleTIme));
}

engine::Routine TKBehaviour::DelayedCall(float delay, std::function<void()> lambda, bool unscaled) {
    if (unscaled)
        co_await engine::RealSeconds{delay};
    else
        co_await engine::Seconds{delay};
    lambda();
}

}  // namespace Tarvek
