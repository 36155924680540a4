/*
 * Keeps the services' saved values under fixed keys and turns certain counts into one-time
 * attribution and analytics events. Ranges are enforced when a value is read; the setters here
 * pass on what they are given. The ad and level counters go through Increment, which saves the new
 * count and returns it, and CheckMmpEvent then compares that count with a milestone list. A
 * milestone that matches is reported through the hub's managers and marked in this same store, so
 * the mark outlives the run. The hub and its managers may each be absent: counting still works and
 * only the reports are left out.
 */
#include "game/services/tk_data_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "engine/core/log.h"
#include "game/services/analytics_manager.h"
#include "game/services/mmp_manager.h"
#include "game/services/tk_manager.h"

namespace Tarvek::Velkit {
namespace {

// Distinct from every key of the game's save: both stores share the empty prefix and version 1.
// Each value read has a range no real play reaches; outside it, it is clamped and reported once.
constexpr const char* TK_PLAYER_LAUNCH_COUNT = "TK_PLAYER_LAUNCH_COUNT";  // 0..kCountMax
constexpr const char* TK_PLAYER_GAME_COUNT = "TK_PLAYER_GAME_COUNT";      // 0..kCountMax
constexpr const char* ADVERTISING_ID = "ADVERTISING_ID";                  // at most kTextMaxBytes
constexpr const char* IOS_CONSENT_SHOWN = "IOS_CONSENT_SHOWN";            // 1 or 0
constexpr const char* VIBRATION = "VIBRATION";                            // 1 or 0
constexpr const char* SOUNDEFFECT = "SOUNDEFFECT";                        // 1 or 0
constexpr const char* SOUNDMUSIC = "SOUNDMUSIC";                          // 1 or 0
constexpr const char* TK_PLAYER_SAMPLE = "TK_PLAYER_SAMPLE";              // at most kTextMaxBytes
constexpr const char* GREYFEN_REVENUE = "GREYFEN_REVENUE";    // a map of amounts, each 0..kRevenueMax dollars
constexpr const char* LANGUAGE = "LANGUAGE";                  // at most kTextMaxBytes
constexpr const char* GDPR_ADS = "GDPR_ADS";                  // 1 or 0
constexpr const char* GDPR_ANALYTICS = "GDPR_ANALYTICS";      // 1 or 0
constexpr const char* INTERSTITIALS_NB = "INTERSTITIALS_NB";  // 0..kCountMax
constexpr const char* REWARDEDS_NB = "REWARDEDS_NB";          // 0..kCountMax
constexpr const char* TIMESTAMP = "TIMESTAMP";                // kFirstTimestamp..INT32_MAX seconds since 1970
constexpr const char* LEVEL_PLAYED = "LEVEL_PLAYED";          // 0..kCountMax
constexpr const char* LEVEL_WON = "LEVEL_WON";                // 0..kCountMax
constexpr const char* MMP_EVENT_ = "MMP_EVENT_";              // <name>: 1 or 0

// Counters stop here, far from overflow: ten million launches, games or ads.
constexpr int kCountMax = 10'000'000;
constexpr size_t kTextMaxBytes = 256;
constexpr double kRevenueMax = 1'000'000;
// 2020-01-01T00:00:00Z: no install is older. The upper end is the counter's own, 2038-01-19.
constexpr int kFirstTimestamp = 1'577'836'800;
constexpr const char* kDefaultLanguage = "EN";

// A short text joined on the stack: an event's name, or the key it is saved under.
class Joined {
public:
    template <class A, class B>
    Joined(const A& a, const B& b) {
        // format_to_n writes at most 96 characters but returns the length the whole text would
        // have had, so the size must be capped or the view would run past the buffer. "MMP_EVENT_"
        // with "10_interstitials_watched" takes 10 + 24 = 34 characters.
        _size = std::min(fmt::format_to_n(_text, sizeof _text, "{}{}", a, b).size, sizeof _text);
    }
    // The view points into this object's own buffer and is valid only while the object lives. A
    // temporary passed straight into a call lasts until that call returns; a view kept longer
    // would dangle.
    operator std::string_view() const { return {_text, _size}; }

private:
    char _text[96];  // longer than any milestone's name with its prefix
    size_t _size = 0;
};

}  // namespace

void TKDataManager::OnCreate() {
    ADataManager::OnCreate();
    // TKManager::OnFirstFrame counts the launch through this pointer, and logs an error instead if
    // it is still null by then.
    if (TKManager* hub = tkManager()) hub->dataManager = this;
    // The first launch's time, never overwritten.
    if (!HasKey(TIMESTAMP)) SetInt(TIMESTAMP, GetTimestamp());
}

int TKDataManager::Increment(const char* key) {
    // The read is already limited to kCountMax, so adding one cannot overflow an int. At the cap,
    // 10,000,000 + 1 is brought back to 10,000,000, and the counter stays there.
    const int value = std::min(GetIntIn(key, 0, kCountMax) + 1, kCountMax);
    SetInt(key, value);
    return value;
}

int TKDataManager::GetPlayerLaunchCount() const { return GetIntIn(TK_PLAYER_LAUNCH_COUNT, 0, kCountMax); }
// Nothing is checked on the way in: an amount of 20,000,000 is handed to the store as it is, and
// the getter's range brings it down to 10,000,000.
void TKDataManager::SetPlayerLaunchCount(int amount) { SetInt(TK_PLAYER_LAUNCH_COUNT, amount); }
void TKDataManager::IncrementPlayerLaunchCount() { Increment(TK_PLAYER_LAUNCH_COUNT); }

int TKDataManager::GetPlayerGameCount() const { return GetIntIn(TK_PLAYER_GAME_COUNT, 0, kCountMax); }
void TKDataManager::SetPlayerGameCount(int amount) { SetInt(TK_PLAYER_GAME_COUNT, amount); }
void TKDataManager::IncrementPlayerGameCount() { Increment(TK_PLAYER_GAME_COUNT); }

std::string TKDataManager::GetAdvertisingId() const { return GetTextUpTo(ADVERTISING_ID, kTextMaxBytes); }
void TKDataManager::SetAdvertisingId(const std::string& id) { SetString(ADVERTISING_ID, id); }

bool TKDataManager::GetIosConsentFlowShown() const { return GetFlag(IOS_CONSENT_SHOWN); }
void TKDataManager::SetIosConsentFlowShown() { SetBool(IOS_CONSENT_SHOWN, true); }

bool TKDataManager::GetVibration() const { return GetFlag(VIBRATION, DEFAULT_VIBRATION == 1); }
void TKDataManager::SetVibration(bool enable) { SetInt(VIBRATION, enable ? 1 : 0); }
// Flips what the getter reports, not the raw stored number, so the result is exactly 0 or 1: on
// gives 1 - 1 = 0, off gives 1 - 0 = 1.
void TKDataManager::ToggleVibration() { SetInt(VIBRATION, 1 - (GetVibration() ? 1 : 0)); }

bool TKDataManager::GetSoundEffect() const { return GetFlag(SOUNDEFFECT, DEFAULT_SOUNDEFFECT == 1); }
void TKDataManager::SetSoundEffect(bool enable) { SetInt(SOUNDEFFECT, enable ? 1 : 0); }
void TKDataManager::ToggleSoundEffect() { SetInt(SOUNDEFFECT, 1 - (GetSoundEffect() ? 1 : 0)); }

bool TKDataManager::GetSoundMusic() const { return GetFlag(SOUNDMUSIC, DEFAULT_SOUNDMUSIC == 1); }
void TKDataManager::SetSoundMusic(bool enable) { SetInt(SOUNDMUSIC, enable ? 1 : 0); }
void TKDataManager::ToggleSoundMusic() { SetInt(SOUNDMUSIC, 1 - (GetSoundMusic() ? 1 : 0)); }

std::string TKDataManager::GetPlayerSample() const { return GetTextUpTo(TK_PLAYER_SAMPLE, kTextMaxBytes); }
void TKDataManager::SetPlayerSample(const std::string& sample) { SetString(TK_PLAYER_SAMPLE, sample); }
bool TKDataManager::HasPlayerSample() const { return HasKey(TK_PLAYER_SAMPLE); }
void TKDataManager::DeletePlayerSample() { DeleteKey(TK_PLAYER_SAMPLE); }

// Works on a local copy. Amounts dropped here stay in the store until SetGreyfenRevenue writes a
// new map.
std::map<std::string, double> TKDataManager::GetGreyfenRevenue() const {
    try {
        auto revenue = GetObject<std::map<std::string, double>>(GREYFEN_REVENUE, "{}");
        // The loop header does not advance the iterator, because erase invalidates the one it is
        // given; each branch moves on by itself.
        for (auto it = revenue.begin(); it != revenue.end();) {
            // Both ends are kept, so 0 and 1,000,000 pass while -0.5 is dropped. Stated as the
            // condition for keeping, the test also drops a NaN, which fails both comparisons.
            if (it->second >= 0 && it->second <= kRevenueMax) {
                ++it;
                continue;
            }
            // FirstReport limits only the log line; the erase below still happens for each amount
            // out of range.
            if (FirstReport(GetKey(GREYFEN_REVENUE)))
                engine::log::Warning("[Velkit] TKDataManager : {} holds {} = {}, outside 0..{}; that amount is dropped",
                                     GetKey(GREYFEN_REVENUE), it->first, it->second, kRevenueMax);
            it = revenue.erase(it);
        }
        return revenue;
    } catch (const nlohmann::json::exception& e) {
        // Amounts below a ten-thousandth of a dollar are not worth refusing to start for.
        engine::log::Warning("[Velkit] TKDataManager : {} is not a map of revenues ({}); starting from none",
                             GetKey(GREYFEN_REVENUE), e.what());
        return {};
    }
}
void TKDataManager::SetGreyfenRevenue(const std::map<std::string, double>& dict) { SetObject(GREYFEN_REVENUE, dict); }

std::string TKDataManager::GetLanguage() const { return GetTextUpTo(LANGUAGE, kTextMaxBytes, kDefaultLanguage); }
void TKDataManager::SetLanguage(const std::string& lang) { SetString(LANGUAGE, lang); }
// Tells a saved language apart from the default: GetLanguage can answer "EN" in both cases.
bool TKDataManager::HasLanguage() const { return HasKey(LANGUAGE); }

bool TKDataManager::GetGdprAds() const { return GetFlag(GDPR_ADS, true); }
void TKDataManager::SetGdprAds(bool consent) { SetBool(GDPR_ADS, consent); }
bool TKDataManager::GetGdprAnalytics() const { return GetFlag(GDPR_ANALYTICS, true); }
void TKDataManager::SetGdprAnalytics(bool analytics) { SetBool(GDPR_ANALYTICS, analytics); }

int TKDataManager::GetInterstitialsNb() const { return GetIntIn(INTERSTITIALS_NB, 0, kCountMax); }
// The new count is saved before the milestones are looked at. Going from 9 to 10 sends
// "10_interstitials_watched"; going from 10 to 11 sends nothing.
void TKDataManager::IncrementInterstitialsNb() {
    CheckMmpEvent(Increment(INTERSTITIALS_NB), _interstitialsWatchedMilestones, "_interstitials_watched");
}

int TKDataManager::GetRewardedsNb() const { return GetIntIn(REWARDEDS_NB, 0, kCountMax); }
void TKDataManager::IncrementRewardedsNb() {
    CheckMmpEvent(Increment(REWARDEDS_NB), _rewardedsWatchedMilestones, "_rewardeds_watched");
}

int TKDataManager::GetTimestamp() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // Integer division drops the part of a second: 1,700,000,000,999 ms becomes 1,700,000,000.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() / 1000);
}

// The result is negative when the device clock has been set back behind the saved time: now
// 1,700,000,000 against a saved 1,700,000,100 gives -100.
int TKDataManager::GetDiffTimestamp() const {
    // Both ends lie in kFirstTimestamp..INT32_MAX, so the difference cannot overflow.
    return std::max(GetTimestamp(), kFirstTimestamp) -
           GetIntIn(TIMESTAMP, kFirstTimestamp, std::numeric_limits<int>::max(), GetTimestamp());
}

int TKDataManager::GetLevelPlayed() const { return GetIntIn(LEVEL_PLAYED, 0, kCountMax); }
int TKDataManager::GetLevelWon() const { return GetIntIn(LEVEL_WON, 0, kCountMax); }

// One finished level can reach two milestones. If it is the fifth played and the third won,
// "5_level_played" goes out first, then "3_level_reached", and "tk_level_finished" follows whether
// the level was won or lost.
void TKDataManager::IncrementLevelPlayed(bool win) {
    CheckMmpEvent(Increment(LEVEL_PLAYED), _levelPlayedMilestones, "_level_played");
    if (win) CheckMmpEvent(Increment(LEVEL_WON), _levelsReachedMilestones, "_level_reached");
    TKManager* hub = tkManager();
    if (hub && hub->analyticsManager) hub->analyticsManager->LogEvent("tk_level_finished");
}

// Reader and writer must build the same key, here "MMP_EVENT_5_level_played" for the name
// "5_level_played". Changing the prefix or a name's ending would make milestones already sent look
// new.
bool TKDataManager::IsMmpEventSent(std::string_view name) const { return GetFlag(Joined(MMP_EVENT_, name)); }
void TKDataManager::SetMmpEventSent(std::string_view name, bool value) { SetBool(Joined(MMP_EVENT_, name), value); }

void TKDataManager::CheckMmpEvent(int value, const std::vector<int>& milestones, std::string_view endString) {
    for (int milestone : milestones) {
        // Only an exact match counts, which is enough because the counters rise by one and so do
        // not step over a milestone. A caller adding more at once could miss one.
        if (milestone != value) continue;
        const Joined name(value, endString);
        // The mark matters when a count comes by the same value again, for example after the
        // counter was lost but the mark was not.
        if (IsMmpEventSent(name)) continue;
        TKManager* hub = tkManager();
        if (hub && hub->mmpManager) hub->mmpManager->SendEvent(name);
        // Marked once the send has been tried, whether or not an MmpManager was there, so a
        // milestone gets past the check above once.
        SetMmpEventSent(name);
        // The cast gives fmt a type it formats itself, since Joined only converts to a view. For
        // "5_level_played" the event is "tk_5_level_played".
        if (hub && hub->analyticsManager) hub->analyticsManager->LogEvent(Joined("tk_", std::string_view(name)));
        return;
    }
}

}  // namespace Tarvek::Velkit
