#include "game/services/ads_manager.h"

#include "game/services/tk_manager.h"

namespace Tarvek::Velkit {

void AdsManager::OnCreate() {
    TKManager* hub = tkManager();
    if (!hub) return;
    hub->adsManager = this;
    const TKConfig& config = hub->tkConfig;
    if (config.AndroidInterstitial.empty() && config.AndroidRewarded.empty() && config.AndroidBanner.empty())
        TKConfig::LogWarning("[Ads] not init");
}

bool AdsManager::IsInterstitial(bool /*force*/) const { return false; }

bool AdsManager::ShowInterstitial(std::function<void()> action, float /*delai*/, bool /*force*/) {
    if (action) action();
    return false;
}

bool AdsManager::IsRewardBasedVideo() const { return false; }

bool AdsManager::ShowRewarded(std::function<void(bool)> action) {
    if (action) action(false);
    return false;
}

}  // namespace Tarvek::Velkit
