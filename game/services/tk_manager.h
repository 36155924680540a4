#pragma once
// The services hub: exactly one per run, created before the first scene and kept across loads. It
// holds the services' configuration, one property per service manager (each manager writes itself
// in when it is created), counts launches and is told when a game starts and ends.
#include "engine/core/world.h"
#include "game/framework/base_manager.h"
#include "game/services/tk_config.h"

namespace Tarvek::Velkit {

class ABTestingManager;
class AdsManager;
class AnalyticsManager;
class FBManager;
class GdprManager;
class I18nManager;
class MmpManager;
class NoInternetManager;
class PushNotificationManager;
class RequestManager;
class SettingManager;
class SoundManager;
class VibrationManager;
class TKDataManager;

class TKManager final : public BaseManager {
public:
    static constexpr int kExecutionOrder = -20;
    static constexpr int kLaunchListenerCount = 20;  // the launch that reports "20_game_launch"
    // The world's one hub; null before it is made.
    static TKManager* instance(engine::World& world);

    TKConfig tkConfig;

    engine::Ref<ABTestingManager> abTestingManager;
    engine::Ref<AdsManager> adsManager;
    engine::Ref<AnalyticsManager> analyticsManager;
    engine::Ref<FBManager> fbManager;
    engine::Ref<GdprManager> gdprManager;
    engine::Ref<I18nManager> i18nManager;
    engine::Ref<MmpManager> mmpManager;
    engine::Ref<NoInternetManager> noInternetManager;
    engine::Ref<PushNotificationManager> pushNotificationManager;
    engine::Ref<RequestManager> requestManager;
    engine::Ref<SettingManager> settingManager;
    engine::Ref<SoundManager> soundManager;
    engine::Ref<VibrationManager> vibrationManager;
    engine::Ref<TKDataManager> dataManager;

    int ExecutionOrder() const override { return kExecutionOrder; }

    // True between OnGameStarted and OnGameFinished.
    bool HasGameStarted() const { return _hasGameStarted; }

    // A development build (or the editor): the world's platform says so. Store, ad-hoc, enterprise
    // and unidentified installs (no platform) are not.
    static bool IsTestBuild(const engine::World& world);

    bool IsFirstTimeAppLaunched() const;
    int GetPlayerLaunchCount() const;

    // A second start without a finish is ignored.
    void OnGameStarted(int level);
    // A finish without a start is ignored.
    void OnGameFinished(bool levelComplete, float score = 0);

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    bool _hasGameStarted = false;
};

}  // namespace Tarvek::Velkit
