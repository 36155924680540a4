#pragma once
// The analytics service: game records, the game's numbered custom events, ad notices and revenue
// records, and the analytics SDK's event log. The session is kept in memory for the run; every
// event is also written to the local journal.
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/framework/base_manager.h"
#include "game/services/journal.h"

namespace Tarvek::Velkit {

enum class AdFormat : int { INTERSTITIAL = 0, REWARDED = 1, BANNER = 2 };
// "interstitial", "rewarded", "banner".
const char* Name(AdFormat format);

// One paid ad impression as analytics records it.
struct AnalyticsAdRecord {
    float revenue = 0;  // US dollars
    std::string network_name;
    std::string ad_unit_id;
    std::string network_placement;
    std::string placement;
    std::string creative_id;
    std::string country_code;
};

struct AnalyticsSession {
    std::map<std::string, int> customEvents;  // "custom_event_<index>" → summed amounts
    int gamesStarted = 0;
    int gamesWon = 0;
    int gamesLost = 0;
    int shown[3] = {};    // by AdFormat
    int clicked[3] = {};  // by AdFormat
    std::vector<AnalyticsAdRecord> interstitials;
    std::vector<AnalyticsAdRecord> rewardeds;
    std::vector<AnalyticsAdRecord> banners;
};

class AnalyticsManager final : public BaseManager {
public:
    static constexpr int kExecutionOrder = -15;
    static constexpr int kCustomEventCount = 16;  // indices 0 to 15

    int ExecutionOrder() const override { return kExecutionOrder; }

    // Opens the record of a game at `level` (replacing one left open) and notes its start time.
    void OnGameStarted(int level);
    // Closes the open record as "WIN" or "LOSE" with the score and its duration in whole
    // milliseconds of real time; without an open record nothing happens.
    void OnGameFinished(bool levelComplete, float score);
    // Counted under "custom_event_" + index; indices outside 0 to 15 are ignored.
    void AddCustomEvent(int index, int amount = 1);

    void InterstitialShown() { AdNotice(AdFormat::INTERSTITIAL, false); }
    void InterstitialClicked() { AdNotice(AdFormat::INTERSTITIAL, true); }
    void RewardedShown() { AdNotice(AdFormat::REWARDED, false); }
    void RewardedClicked() { AdNotice(AdFormat::REWARDED, true); }
    void BannerShown() { AdNotice(AdFormat::BANNER, false); }
    void BannerClicked() { AdNotice(AdFormat::BANNER, true); }
    // Appends to the session's list of that format.
    void AddAdRecord(AdFormat format, const AnalyticsAdRecord& record);

    // The analytics SDK's event log: a named event with its parameters, in order (none: {}).
    void LogEvent(std::string_view name);
    void LogEvent(std::string_view name, const nlohmann::ordered_json& parameters);

    const AnalyticsSession& session() const { return _session; }
    bool HasOpenGame() const { return _game.has_value(); }

protected:
    void OnCreate() override;

private:
    struct OpenGame {
        int level = 0;
        double startTime = 0;  // real seconds since the world started
    };

    void AdNotice(AdFormat format, bool clicked);
    void Record(std::string_view event, std::initializer_list<JournalField> fields);

    AnalyticsSession _session;
    std::optional<OpenGame> _game;
};

}  // namespace Tarvek::Velkit
