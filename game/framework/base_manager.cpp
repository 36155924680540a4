#include "game/framework/base_manager.h"

#include "game/services/tk_manager.h"

namespace Tarvek::Velkit {

engine::Ref<TKManager> BaseManager::TKMANAGER;
engine::Ref<engine::Component> BaseManager::CROSSPROMO;

TKManager* BaseManager::tkManager() const { return TKMANAGER.get(); }
void BaseManager::SetTkManager(TKManager* hub) { TKMANAGER = hub; }

void BaseManager::OnQuit() { isQuitting = true; }

void BaseManager::OnDestroy() {
    if (!isQuitting) OnDestroyNotQuitting();
}

}  // namespace Tarvek::Velkit
