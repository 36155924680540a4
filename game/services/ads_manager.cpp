/*
 * Registers itself with the hub at creation, then answers each ad request on the spot, running the
 * caller's callback before the call returns.
 */
#include "game/services/ads_manager.h"

#include "game/services/tk_manager.h"

namespace Tarvek::Velkit {

void AdsManager::OnCreate() {
    TKManager* hub = tkManager();
    if (!hub) return;
    hub->adsManager = this;
    const TKConfig& config = hub->tkConfig;
    // One filled-in id out of the three is enough to skip the warning.
    if (config.AndroidInterstitial.empty() && config.AndroidRewarded.empty() && config.AndroidBanner.empty())
        TKConfig::LogWarning("[Ads] not init");
}

bool AdsManager::IsInterstitial(bool /*force*/) const { return false; }

bool AdsManager::ShowInterstitial(engine::Callback<> action, float /*delai*/, bool /*force*/) {
    // Counted before the callback runs, so a callback that reads the total already sees this
    // request.
    ++interstitialRequests;
    action.InvokeOnce();
    return false;
}

bool AdsManager::IsRewardBasedVideo() const { return false; }

bool AdsManager::ShowRewarded(engine::Callback<bool> action) {
    action.InvokeOnce(false);
    return false;
}

}  // namespace Tarvek::Velkit
