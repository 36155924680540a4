/*
 * Reaches the services hub and the cross-promotion component through the world's registry, and
 * keeps teardown work from running while the application quits.
 */
#include "game/framework/base_manager.h"

#include "game/framework/registry.h"

namespace Tarvek::Velkit {

namespace {
// The registry's key for the cross-promotion component.
struct CrossPromo;
}  // namespace

TKManager* BaseManager::tkManager() const { return Registry::Of(world()).Get<TKManager>(); }

engine::Component* BaseManager::crossPromo() const {
    return Registry::Of(world()).GetUnder<CrossPromo, engine::Component>();
}

// The component is its own owner, so the slot reads null once it is destroyed.
void BaseManager::SetCrossPromo(engine::Component* promo) { Registry::Of(world()).SetUnder<CrossPromo>(promo, promo); }

void BaseManager::OnQuit() { isQuitting = true; }

// Relies on OnQuit having set the flag before objects are destroyed.
void BaseManager::OnDestroy() {
    if (!isQuitting) OnDestroyNotQuitting();
}

}  // namespace Tarvek::Velkit
