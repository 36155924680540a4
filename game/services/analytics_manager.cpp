/*
 * Keeps the session's totals in memory and passes each accepted event through Record to the
 * journal. A game spans two calls: OnGameStarted opens the record that OnGameFinished needs, times
 * and then clears. The remaining events stand alone and can come in any order.
 */
#include "game/services/analytics_manager.h"

#include <fmt/format.h>

#include <cmath>

#include "game/services/journal.h"
#include "game/services/tk_manager.h"

namespace Tarvek::Velkit {

const char* Name(AdFormat format) {
    switch (format) {
        case AdFormat::INTERSTITIAL: return "interstitial";
        case AdFormat::REWARDED: return "rewarded";
        case AdFormat::BANNER: return "banner";
    }
    // Reached only by a number cast to AdFormat that matches none of its enumerators.
    return "UNKNOWN";
}

void AnalyticsManager::OnCreate() {
    if (TKManager* hub = tkManager()) hub->analyticsManager = this;
}

void AnalyticsManager::Record(std::string_view event, std::initializer_list<JournalField> fields) {
    // With no journal the event is dropped here, but the session totals its caller has changed
    // stay changed.
    if (Journal* journal = Journal::Of(world())) journal->Write("analytics", event, fields);
}

void AnalyticsManager::OnGameStarted(int level) {
    // A game still open is replaced without counting as won or lost, so gamesStarted can exceed
    // those two together.
    _game = OpenGame{level, time().realtimeSinceStartup()};
    ++_session.gamesStarted;
    Record("game_started", {{"level", level}});
}

void AnalyticsManager::OnGameFinished(bool levelComplete, float score) {
    // The first finish clears the record, so a repeated call stops here and cannot count the same
    // game twice.
    if (!_game) return;
    const double seconds = time().realtimeSinceStartup() - _game->startTime;
    // Rounded down: 12.3459 s becomes 12345 ms.
    const auto durationMs = static_cast<int64_t>(std::floor(seconds * 1000.0));
    ++(levelComplete ? _session.gamesWon : _session.gamesLost);
    Record("game_finished", {{"level", _game->level},
                             {"status", levelComplete ? "WIN" : "LOSE"},
                             {"score", score},
                             {"duration_ms", durationMs}});
    _game.reset();
}

void AnalyticsManager::AddCustomEvent(int index, int amount) {
    if (index < 0 || index >= kCustomEventCount) return;
    const std::string name = fmt::format("custom_event_{}", index);
    // A new name starts from 0. Amounts 1 and 3 for index 2 leave custom_event_2 at 4, while the
    // journal gets each amount separately.
    _session.customEvents[name] += amount;
    Record("custom_event", {{"name", name}, {"amount", amount}});
}

void AnalyticsManager::AdNotice(AdFormat format, bool clicked) {
    int* counts = clicked ? _session.clicked : _session.shown;
    // The format's value is the array index, so the enum has to stay within 0 to 2.
    ++counts[static_cast<int>(format)];
    Record(fmt::format("{}_{}", Name(format), clicked ? "clicked" : "shown"), {});
}

void AnalyticsManager::AddAdRecord(AdFormat format, const AnalyticsAdRecord& record) {
    std::vector<AnalyticsAdRecord>& list = format == AdFormat::INTERSTITIAL ? _session.interstitials
                                           : format == AdFormat::REWARDED   ? _session.rewardeds
                                                                            : _session.banners;
    list.push_back(record);
    Record("ad_record", {{"format", Name(format)},
                         {"revenue", record.revenue},
                         {"network_name", record.network_name},
                         {"ad_unit_id", record.ad_unit_id},
                         {"network_placement", record.network_placement},
                         {"placement", record.placement},
                         {"creative_id", record.creative_id},
                         {"country_code", record.country_code}});
}

void AnalyticsManager::LogEvent(std::string_view name) {
    // Built on first use and shared by later calls; an explicit object, because a
    // default-constructed json value would be null.
    static const nlohmann::ordered_json kNoParameters = nlohmann::ordered_json::object();
    LogEvent(name, kNoParameters);
}

void AnalyticsManager::LogEvent(std::string_view name, const nlohmann::ordered_json& parameters) {
    Record("log_event", {{"name", name}, {"params", parameters}});
}

}  // namespace Tarvek::Velkit
