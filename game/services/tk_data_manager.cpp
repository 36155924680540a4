#include "game/services/tk_data_manager.h"

#include <fmt/format.h>

#include <chrono>

#include "engine/core/log.h"
#include "game/services/analytics_manager.h"
#include "game/services/mmp_manager.h"
#include "game/services/tk_manager.h"

namespace Tarvek::Velkit {
namespace {

// Distinct from every key of the game's save: both stores share the empty prefix and version 1.
constexpr const char* TK_PLAYER_LAUNCH_COUNT = "TK_PLAYER_LAUNCH_COUNT";
constexpr const char* TK_PLAYER_GAME_COUNT = "TK_PLAYER_GAME_COUNT";
constexpr const char* ADVERTISING_ID = "ADVERTISING_ID";
constexpr const char* IOS_CONSENT_SHOWN = "IOS_CONSENT_SHOWN";
constexpr const char* VIBRATION = "VIBRATION";
constexpr const char* SOUNDEFFECT = "SOUNDEFFECT";
constexpr const char* SOUNDMUSIC = "SOUNDMUSIC";
constexpr const char* TK_PLAYER_SAMPLE = "TK_PLAYER_SAMPLE";
constexpr const char* GREYFEN_REVENUE = "GREYFEN_REVENUE";
constexpr const char* LANGUAGE = "LANGUAGE";
constexpr const char* GDPR_ADS = "GDPR_ADS";
constexpr const char* GDPR_ANALYTICS = "GDPR_ANALYTICS";
constexpr const char* INTERSTITIALS_NB = "INTERSTITIALS_NB";
constexpr const char* REWARDEDS_NB = "REWARDEDS_NB";
constexpr const char* TIMESTAMP = "TIMESTAMP";
constexpr const char* LEVEL_PLAYED = "LEVEL_PLAYED";
constexpr const char* LEVEL_WON = "LEVEL_WON";
constexpr const char* MMP_EVENT_ = "MMP_EVENT_";
constexpr const char* kDefaultLanguage = "EN";

}  // namespace

void TKDataManager::OnCreate() {
    ADataManager::OnCreate();
    if (TKManager* hub = tkManager()) hub->dataManager = this;
    // The first launch's time, never overwritten.
    if (!HasKey(TIMESTAMP)) SetInt(TIMESTAMP, GetTimestamp());
}

int TKDataManager::Increment(const char* key) {
    const int value = GetInt(key) + 1;
    SetInt(key, value);
    return value;
}

int TKDataManager::GetPlayerLaunchCount() const { return GetInt(TK_PLAYER_LAUNCH_COUNT); }
void TKDataManager::SetPlayerLaunchCount(int amount) { SetInt(TK_PLAYER_LAUNCH_COUNT, amount); }
void TKDataManager::IncrementPlayerLaunchCount() { Increment(TK_PLAYER_LAUNCH_COUNT); }

int TKDataManager::GetPlayerGameCount() const { return GetInt(TK_PLAYER_GAME_COUNT); }
void TKDataManager::SetPlayerGameCount(int amount) { SetInt(TK_PLAYER_GAME_COUNT, amount); }
void TKDataManager::IncrementPlayerGameCount() { Increment(TK_PLAYER_GAME_COUNT); }

std::string TKDataManager::GetAdvertisingId() const { return GetString(ADVERTISING_ID); }
void TKDataManager::SetAdvertisingId(const std::string& id) { SetString(ADVERTISING_ID, id); }

bool TKDataManager::GetIosConsentFlowShown() const { return GetBool(IOS_CONSENT_SHOWN); }
void TKDataManager::SetIosConsentFlowShown() { SetBool(IOS_CONSENT_SHOWN, true); }

bool TKDataManager::GetVibration() const { return GetInt(VIBRATION, DEFAULT_VIBRATION) == 1; }
void TKDataManager::SetVibration(bool enable) { SetInt(VIBRATION, enable ? 1 : 0); }
void TKDataManager::ToggleVibration() { SetInt(VIBRATION, 1 - (GetVibration() ? 1 : 0)); }

bool TKDataManager::GetSoundEffect() const { return GetInt(SOUNDEFFECT, DEFAULT_SOUNDEFFECT) == 1; }
void TKDataManager::SetSoundEffect(bool enable) { SetInt(SOUNDEFFECT, enable ? 1 : 0); }
void TKDataManager::ToggleSoundEffect() { SetInt(SOUNDEFFECT, 1 - (GetSoundEffect() ? 1 : 0)); }

bool TKDataManager::GetSoundMusic() const { return GetInt(SOUNDMUSIC, DEFAULT_SOUNDMUSIC) == 1; }
void TKDataManager::SetSoundMusic(bool enable) { SetInt(SOUNDMUSIC, enable ? 1 : 0); }
void TKDataManager::ToggleSoundMusic() { SetInt(SOUNDMUSIC, 1 - (GetSoundMusic() ? 1 : 0)); }

std::string TKDataManager::GetPlayerSample() const { return GetString(TK_PLAYER_SAMPLE); }
void TKDataManager::SetPlayerSample(const std::string& sample) { SetString(TK_PLAYER_SAMPLE, sample); }
bool TKDataManager::HasPlayerSample() const { return HasKey(TK_PLAYER_SAMPLE); }
void TKDataManager::DeletePlayerSample() { DeleteKey(TK_PLAYER_SAMPLE); }

std::map<std::string, double> TKDataManager::GetGreyfenRevenue() const {
    try {
        return GetObject<std::map<std::string, double>>(GREYFEN_REVENUE, "{}");
    } catch (const nlohmann::json::exception& e) {
        // Amounts below a ten-thousandth of a dollar are not worth refusing to start for.
        engine::log::Warning("[Velkit] TKDataManager : {} is not a map of revenues ({}); starting from none",
                             GetKey(GREYFEN_REVENUE), e.what());
        return {};
    }
}
void TKDataManager::SetGreyfenRevenue(const std::map<std::string, double>& dict) { SetObject(GREYFEN_REVENUE, dict); }

std::string TKDataManager::GetLanguage() const { return GetString(LANGUAGE, kDefaultLanguage); }
void TKDataManager::SetLanguage(const std::string& lang) { SetString(LANGUAGE, lang); }
bool TKDataManager::HasLanguage() const { return HasKey(LANGUAGE); }

bool TKDataManager::GetGdprAds() const { return GetBool(GDPR_ADS, true); }
void TKDataManager::SetGdprAds(bool consent) { SetBool(GDPR_ADS, consent); }
bool TKDataManager::GetGdprAnalytics() const { return GetBool(GDPR_ANALYTICS, true); }
void TKDataManager::SetGdprAnalytics(bool analytics) { SetBool(GDPR_ANALYTICS, analytics); }

int TKDataManager::GetInterstitialsNb() const { return GetInt(INTERSTITIALS_NB); }
void TKDataManager::IncrementInterstitialsNb() {
    CheckMmpEvent(Increment(INTERSTITIALS_NB), _interstitialsWatchedMilestones, "_interstitials_watched");
}

int TKDataManager::GetRewardedsNb() const { return GetInt(REWARDEDS_NB); }
void TKDataManager::IncrementRewardedsNb() {
    CheckMmpEvent(Increment(REWARDEDS_NB), _rewardedsWatchedMilestones, "_rewardeds_watched");
}

int TKDataManager::GetTimestamp() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() / 1000);
}

int TKDataManager::GetDiffTimestamp() const { return GetTimestamp() - GetInt(TIMESTAMP); }

int TKDataManager::GetLevelPlayed() const { return GetInt(LEVEL_PLAYED); }
int TKDataManager::GetLevelWon() const { return GetInt(LEVEL_WON); }

void TKDataManager::IncrementLevelPlayed(bool win) {
    CheckMmpEvent(Increment(LEVEL_PLAYED), _levelPlayedMilestones, "_level_played");
    if (win) CheckMmpEvent(Increment(LEVEL_WON), _levelsReachedMilestones, "_level_reached");
    TKManager* hub = tkManager();
    if (hub && hub->analyticsManager) hub->analyticsManager->LogEvent("tk_level_finished");
}

bool TKDataManager::IsMmpEventSent(const std::string& name) const { return GetBool(MMP_EVENT_ + name); }
void TKDataManager::SetMmpEventSent(const std::string& name, bool value) { SetBool(MMP_EVENT_ + name, value); }

void TKDataManager::CheckMmpEvent(int value, const std::vector<int>& milestones, const std::string& endString) {
    for (int milestone : milestones) {
        if (milestone != value) continue;
        const std::string name = fmt::format("{}{}", value, endString);
        if (IsMmpEventSent(name)) continue;
        TKManager* hub = tkManager();
        if (hub && hub->mmpManager) hub->mmpManager->SendEvent(name);
        SetMmpEventSent(name);
        if (hub && hub->analyticsManager) hub->analyticsManager->LogEvent("tk_" + name);
        return;
    }
}

}  // namespace Tarvek::Velkit
