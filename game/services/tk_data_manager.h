#pragma once
// The services layer's own persistent store, beside the game's save: launch and game counters,
// the first-launch time, the player's settings, language, consent, A/B sample, ad counters, the
// small-revenue map, and which attribution milestones were already sent (once per install).
#include <map>
#include <string>
#include <vector>

#include "game/framework/a_data_manager.h"

namespace Tarvek::Velkit {

class TKDataManager final : public ADataManager {
public:
    static constexpr int kExecutionOrder = -15;
    static constexpr int DEFAULT_VIBRATION = 1;
    static constexpr int DEFAULT_SOUNDEFFECT = 1;
    static constexpr int DEFAULT_SOUNDMUSIC = 1;

    TKDataManager() : ADataManager("", 1) {}
    int ExecutionOrder() const override { return kExecutionOrder; }

    int GetPlayerLaunchCount() const;
    void SetPlayerLaunchCount(int amount);
    void IncrementPlayerLaunchCount();

    int GetPlayerGameCount() const;
    void SetPlayerGameCount(int amount);
    void IncrementPlayerGameCount();

    std::string GetAdvertisingId() const;
    void SetAdvertisingId(const std::string& id);

    bool GetIosConsentFlowShown() const;
    void SetIosConsentFlowShown();

    // The three settings are stored as 1 / 0; only an exact 1 reads as on.
    bool GetVibration() const;
    void SetVibration(bool enable);
    void ToggleVibration();
    bool GetSoundEffect() const;
    void SetSoundEffect(bool enable);
    void ToggleSoundEffect();
    bool GetSoundMusic() const;
    void SetSoundMusic(bool enable);
    void ToggleSoundMusic();

    std::string GetPlayerSample() const;
    void SetPlayerSample(const std::string& sample);
    bool HasPlayerSample() const;
    void DeletePlayerSample();

    // Empty when nothing was saved, or when what was saved is not such a map (reported).
    std::map<std::string, double> GetGreyfenRevenue() const;
    void SetGreyfenRevenue(const std::map<std::string, double>& dict);

    std::string GetLanguage() const;
    void SetLanguage(const std::string& lang);
    bool HasLanguage() const;

    bool GetGdprAds() const;
    void SetGdprAds(bool consent);
    bool GetGdprAnalytics() const;
    void SetGdprAnalytics(bool analytics);

    int GetInterstitialsNb() const;
    void IncrementInterstitialsNb();
    int GetRewardedsNb() const;
    void IncrementRewardedsNb();

    // Whole seconds since 1970-01-01 UTC, now.
    static int GetTimestamp();
    // Seconds since the first launch.
    int GetDiffTimestamp() const;

    int GetLevelPlayed() const;
    int GetLevelWon() const;
    // Levels played +1 (and won +1 when `win`), their milestones, and "tk_level_finished".
    void IncrementLevelPlayed(bool win);

    bool IsMmpEventSent(std::string_view name) const;
    void SetMmpEventSent(std::string_view name, bool value = true);

protected:
    void OnCreate() override;
    std::string_view StoreName() const override { return "[Velkit] TKDataManager"; }

private:
    // At the first milestone equal to `value` not sent yet: attribution event, mark, analytics
    // event "tk_" + name.
    void CheckMmpEvent(int value, const std::vector<int>& milestones, std::string_view endString);
    int Increment(const char* key);

    const std::vector<int> _interstitialsWatchedMilestones{10, 15, 20};
    const std::vector<int> _rewardedsWatchedMilestones{2, 5, 7};
    const std::vector<int> _levelPlayedMilestones{1, 5, 10, 20, 50};
    const std::vector<int> _levelsReachedMilestones{3,  5,   7,   10,  15,  20,  25,  30, 40,
                                                    50, 100, 150, 200, 250, 300, 400, 500};
};

}  // namespace Tarvek::Velkit
