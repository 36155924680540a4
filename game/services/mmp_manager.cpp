/*
 * Reports attribution events to the world's journal when there is one. Initialize sets its flag
 * before raising OnMmpsInit, so a listener that calls Initialize again returns at once instead of
 * raising the event twice.
 */
#include "game/services/mmp_manager.h"

#include "game/services/journal.h"
#include "game/services/tk_manager.h"

namespace Tarvek::Velkit {

void MmpManager::OnCreate() {
    if (TKManager* hub = tkManager()) hub->mmpManager = this;
}

void MmpManager::Initialize() {
    if (_initialized) return;
    _initialized = true;
    if (Journal* journal = Journal::Of(world())) journal->Write("mmp", "init");
    OnMmpsInit.Invoke();
}

void MmpManager::SendEvent(std::string_view eventName) {
    ++_eventsSent;
    if (Journal* journal = Journal::Of(world())) journal->Write("mmp", "send", {{"name", eventName}});
}

}  // namespace Tarvek::Velkit
