/*
 * Each OnCreate here stores its own object in the matching hub property, and leaves that property
 * alone when tkManager() gives null, so users of a hub property must check it before use.
 */
#include "game/services/quiet_managers.h"

#include "game/services/tk_manager.h"

namespace Tarvek::Velkit {

void FBManager::OnCreate() {
    if (TKManager* hub = tkManager()) hub->fbManager = this;
}

void GdprManager::OnCreate() {
    if (TKManager* hub = tkManager()) hub->gdprManager = this;
}

void NoInternetManager::OnCreate() {
    if (TKManager* hub = tkManager()) hub->noInternetManager = this;
}

void PushNotificationManager::OnCreate() {
    if (TKManager* hub = tkManager()) hub->pushNotificationManager = this;
}

void RequestManager::OnCreate() {
    if (TKManager* hub = tkManager()) hub->requestManager = this;
}

}  // namespace Tarvek::Velkit
