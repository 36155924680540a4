#pragma once
// The ad placement service, before an ad network is plugged in: no format is ever ready, so every
// request is declined the way a declined request always is — an interstitial's callback runs at
// once, a rewarded callback hears false at once, and no full-screen ad is ever on screen.
#include "engine/core/callback.h"
#include "game/framework/base_manager.h"

namespace Tarvek::Velkit {

class AdsManager final : public BaseManager {
public:
    static constexpr int kExecutionOrder = -10;

    int ExecutionOrder() const override { return kExecutionOrder; }

    bool rewardedVisible = false;
    bool interstitialVisible = false;
    // Interstitials asked for this run, shown or not.
    int interstitialRequests = 0;

    // Whether an interstitial may and can show now: never, with no network.
    bool IsInterstitial(bool force) const;
    // Declined: `action` runs before this returns false. Completions are bound to their owner
    // (engine::Callback(owner, fn)): one whose owner is gone by then is dropped.
    bool ShowInterstitial(engine::Callback<> action, float delai = -1, bool force = false);
    // Whether a rewarded ad is ready: never, with no network.
    bool IsRewardBasedVideo() const;
    // Declined: `action(false)` runs before this returns false.
    bool ShowRewarded(engine::Callback<bool> action);
    bool IsInterstitialOrRewardedVisible() const { return rewardedVisible || interstitialVisible; }

protected:
    void OnCreate() override;
};

}  // namespace Tarvek::Velkit
