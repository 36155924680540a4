/*
 * Exercises the managers below the hub one group at a time: ads, analytics, attribution and
 * haptics, and then the journal on its own. The manager tests get their subject from a launched
 * hub and judge it by return values, by the state it keeps in memory, by the lines it adds to the
 * journal and by the haptics the platform recorded. Configuration has to be set before Launch to
 * take effect. The journal tests use no hub: they write to files in the test's temporary folder
 * and read the text back, so stale files are removed first because a journal appends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "game/services/ads_manager.h"
#include "game/services/analytics_manager.h"
#include "game/services/mmp_manager.h"
#include "game/services/quiet_managers.h"
#include "game/services/tk_data_manager.h"
#include "game/services/vibration_manager.h"
#include "services_fixture.h"
#include "tests/support/allocation_counter.h"

using namespace Tarvek::Velkit;
using services_test::Launches;

// ---------------------------------------------------------------- ads (no network yet)

TEST_F(Launches, InterstitialRequestsAreDeclinedWithTheCallbackBeforeReturning) {
    AdsManager& ads = *Launch().adsManager;
    // Forcing does not get past the refusal, and a forced request between two plain ones changes
    // nothing for the later one. Each request runs its callback exactly once before it returns, so
    // a caller that continues its flow from the callback is not left waiting.
    for (bool force : {false, true, false}) {
        int calls = 0;
        EXPECT_FALSE(ads.ShowInterstitial([&] { ++calls; }, -1, force));
        EXPECT_EQ(calls, 1);
    }
    // A request without a completion is valid and is declined in the same way.
    EXPECT_FALSE(ads.ShowInterstitial(nullptr));
    EXPECT_FALSE(ads.IsInterstitial(true));
    EXPECT_FALSE(ads.IsInterstitialOrRewardedVisible());
}

TEST_F(Launches, RewardedRequestsHearFalseBeforeReturning) {
    AdsManager& ads = *Launch().adsManager;
    // Keeps each value heard, so a second call would fail the comparison just as a wrong value
    // would.
    std::vector<bool> heard;
    EXPECT_FALSE(ads.ShowRewarded([&](bool rewarded) { heard.push_back(rewarded); }));
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_FALSE(ads.IsRewardBasedVideo());
    EXPECT_FALSE(ads.ShowRewarded(nullptr));
}

TEST_F(Launches, ACompletionWhoseOwnerIsGoneIsDropped) {
    AdsManager& ads = *Launch().adsManager;
    engine::GameObject* gone = world->CreateObject("menu");
    int calls = 0;
    // Both callbacks are tied to the menu object. Once it is destroyed they must not run, since
    // what they captured may have gone with it. The request itself still returns false as usual.
    engine::Callback<> later(gone, [&] { ++calls; });
    engine::Callback<bool> rewardLater(gone, [&](bool) { ++calls; });
    // Destroyed at once and not at the end of a frame, so the owner is already gone when the
    // requests below are made.
    world->DestroyImmediate(gone);
    EXPECT_FALSE(ads.ShowInterstitial(later));
    EXPECT_FALSE(ads.ShowRewarded(rewardLater));
    EXPECT_EQ(calls, 0);
    engine::GameObject* alive = world->CreateObject("menu");
    // The same kind of callback with a living owner does run, which shows that the zero above came
    // from the dead owner and not from the request.
    EXPECT_FALSE(ads.ShowInterstitial({alive, [&] { ++calls; }}));
    EXPECT_EQ(calls, 1);
}

TEST_F(Launches, VisibilityFollowsEitherFullScreenFlag) {
    AdsManager& ads = *Launch().adsManager;
    ads.rewardedVisible = true;
    EXPECT_TRUE(ads.IsInterstitialOrRewardedVisible());
    // Cleared so that the interstitial flag is alone in the next check; each flag has to be enough
    // without the other.
    ads.rewardedVisible = false;
    ads.interstitialVisible = true;
    EXPECT_TRUE(ads.IsInterstitialOrRewardedVisible());
}

TEST_F(Launches, NoAdUnitAtAllIsAConfigurationWarning) {
    Launch();
    EXPECT_EQ(log.Count("[Velkit][CONFIG][Ads] not init"), 1);
    // Empties the sink, so the next count covers the second launch alone.
    log.Clear();
    // One unit, for one format on one platform, is enough to silence the warning. It speaks of
    // having no unit at all, not of an incomplete set.
    config.AndroidBanner = "banner-unit";
    Launch();
    EXPECT_EQ(log.Count("[Ads] not init"), 0);
}

// ---------------------------------------------------------------- analytics

struct CustomEventCase {
    int index;
    // Whether the index is inside 0..15 and so should be recorded.
    bool counted;
};
inline std::ostream& operator<<(std::ostream& os, const CustomEventCase& c) { return os << "index " << c.index; }
class CustomEvents : public Launches, public testing::WithParamInterface<CustomEventCase> {};

TEST_P(CustomEvents, OnlyIndicesZeroToFifteenCount) {
    AnalyticsManager& analytics = *Launch().analyticsManager;
    analytics.AddCustomEvent(GetParam().index);
    // The first call adds the default of 1 and this one adds 2, so the session holds 3 under one
    // name. The journal writes a line per call whatever the amount, hence 2 lines.
    analytics.AddCustomEvent(GetParam().index, 2);
    const std::string name = "custom_event_" + std::to_string(GetParam().index);
    const auto& counts = analytics.session().customEvents;
    if (GetParam().counted) {
        ASSERT_EQ(counts.count(name), 1u);
        EXPECT_EQ(counts.at(name), 3);
        EXPECT_EQ(Journaled("analytics", "custom_event", name), 2);
    } else {
        // A refused index leaves no trace in the session or in the journal; it is neither clamped
        // to the nearest index nor stored under its own name.
        EXPECT_TRUE(counts.empty());
        EXPECT_EQ(Journaled("analytics", "custom_event"), 0);
    }
}

// 15 and 16 stand on either side of the upper limit, 0 and -1 on either side of the lower one.
INSTANTIATE_TEST_SUITE_P(Analytics, CustomEvents,
                         testing::Values(CustomEventCase{0, true}, CustomEventCase{1, true}, CustomEventCase{2, true},
                                         CustomEventCase{5, true}, CustomEventCase{15, true},
                                         CustomEventCase{16, false}, CustomEventCase{-1, false}));

TEST_F(Launches, AdNoticesCountByFormatAndAction) {
    AnalyticsManager& analytics = *Launch().analyticsManager;
    analytics.InterstitialShown();
    analytics.InterstitialShown();
    analytics.InterstitialClicked();
    analytics.RewardedShown();
    analytics.BannerClicked();
    const AnalyticsSession& s = analytics.session();
    // Counts sit in two arrays, shown and clicked, indexed by the format's numeric value. The
    // rewarded format is shown once and clicked zero times, so a notice that landed in the wrong
    // array would be noticed.
    EXPECT_EQ(s.shown[static_cast<int>(AdFormat::INTERSTITIAL)], 2);
    EXPECT_EQ(s.clicked[static_cast<int>(AdFormat::INTERSTITIAL)], 1);
    EXPECT_EQ(s.shown[static_cast<int>(AdFormat::REWARDED)], 1);
    EXPECT_EQ(s.clicked[static_cast<int>(AdFormat::REWARDED)], 0);
    EXPECT_EQ(s.clicked[static_cast<int>(AdFormat::BANNER)], 1);
    EXPECT_EQ(Journaled("analytics", "interstitial_shown"), 2);
    EXPECT_EQ(Journaled("analytics", "banner_clicked"), 1);
}

TEST_F(Launches, AdRecordsGoToTheirFormatsList) {
    AnalyticsManager& analytics = *Launch().analyticsManager;
    AnalyticsAdRecord record;
    record.revenue = 0.0002f;
    record.network_name = "net";
    record.country_code = "FR";
    analytics.AddAdRecord(AdFormat::REWARDED, record);
    EXPECT_TRUE(analytics.session().interstitials.empty());
    ASSERT_EQ(analytics.session().rewardeds.size(), 1u);
    EXPECT_EQ(analytics.session().rewardeds[0].network_name, "net");
    const auto lines = JournalLines();
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // journaled.
    ASSERT_FALSE(lines.empty());
    // The ad record is the last thing written, so it is the last line; lines from the launch
    // itself may come before it.
    EXPECT_EQ(lines.back()["event"], "ad_record");
    EXPECT_EQ(lines.back()["format"], "rewarded");
    EXPECT_EQ(lines.back()["country_code"], "FR");
}

TEST_F(Launches, SdkEventsKeepTheirParametersInOrder) {
    AnalyticsManager& analytics = *Launch().analyticsManager;
    // ordered_json keeps keys in the order they were inserted, where plain nlohmann::json sorts
    // them by name.
    nlohmann::ordered_json params;
    params["ad_platform"] = "p";
    params["ad_source"] = "s";
    params["value"] = 0.5;
    analytics.LogEvent("ad_impression", params);
    std::ifstream file(journalPath);
    std::string line, last;
    while (std::getline(file, line)) last = line;
    // Compares the raw text, because parsing into a sorting JSON type would lose the order.
    // Sorted, "event" would come before "service".
    EXPECT_EQ(last, R"({"service":"analytics","event":"log_event","name":"ad_impression",)"
                    R"("params":{"ad_platform":"p","ad_source":"s","value":0.5}})");
}

// ---------------------------------------------------------------- attribution

TEST_F(Launches, AttributionIsReadyOnceAndForwardsEventNames) {
    // Before the hub's start step, which starts attribution itself.
    MmpManager& mmp = *Launch(false).mmpManager;
    int ready = 0;
    // Subscribed before the first Initialize, as the notice is given during that call and not
    // repeated by the second one.
    mmp.OnMmpsInit.Subscribe([&] { ++ready; });
    EXPECT_FALSE(mmp.IsInitialized());
    mmp.Initialize();
    mmp.Initialize();
    EXPECT_TRUE(mmp.IsInitialized());
    EXPECT_EQ(ready, 1);
    mmp.SendEvent("x_event");
    EXPECT_EQ(Journaled("mmp", "init"), 1);
    EXPECT_EQ(Journaled("mmp", "send", "x_event"), 1);
}

// ---------------------------------------------------------------- haptics

TEST_F(Launches, LightImpactEveryFrameVibratesEveryOtherFrame) {
    config.Vibration = true;
    TKManager& hub = Launch(false);
    auto& platform = *world->Get<engine::Platform>();
    // A frame lasts about 0.0167 s and the interval is 0.03 s. After a vibration, the next frame
    // is 0.0167 s later and is refused; the one after is 0.0333 s later and plays. Sixty frames
    // therefore give 30 vibrations.
    for (int frame = 0; frame < 60; ++frame) {
        world->Step(1.0f / 60.0f);
        hub.vibrationManager->LightImpact(0.03f, "");
    }
    EXPECT_EQ(platform.recordedHaptics().size(), 30u);
    for (engine::HapticPreset preset : platform.recordedHaptics()) EXPECT_EQ(preset, engine::HapticPreset::LightImpact);
    // Entries are named after the impact, a dash and the caller's key, so an empty key leaves the
    // dash at the end.
    EXPECT_EQ(hub.vibrationManager->vibrations().count("LightImpact-"), 1u);
}

TEST_F(Launches, VibrationOffInTheSettingsOrTheConfigurationPlaysAndRecordsNothing) {
    config.Vibration = true;
    TKManager& hub = Launch();
    hub.dataManager->SetVibration(false);
    hub.vibrationManager->LightImpact();
    EXPECT_TRUE(world->Get<engine::Platform>()->recordedHaptics().empty());
    // A refused call also leaves no entry, so it does not start an interval that would hold back a
    // later vibration.
    EXPECT_TRUE(hub.vibrationManager->vibrations().empty());

    // The reverse case: the player's setting is on and the configuration is off. Both have to
    // allow vibration.
    config.Vibration = false;
    TKManager& off = Launch();
    off.dataManager->SetVibration(true);
    off.vibrationManager->HeavyImpact();
    EXPECT_TRUE(world->Get<engine::Platform>()->recordedHaptics().empty());
}

TEST_F(Launches, EachKeyHasItsOwnInterval) {
    config.Vibration = true;
    TKManager& hub = Launch();
    hub.vibrationManager->LightImpact(0.03f, "a");
    hub.vibrationManager->LightImpact(0.03f, "b");
    // All four calls fall in the same frame. This one repeats the impact and key of the first, so
    // its interval has not passed and it is dropped. The medium impact with key "a" still plays,
    // because the impact's name is part of the entry, which makes 3.
    hub.vibrationManager->LightImpact(0.03f, "a");
    hub.vibrationManager->MediumImpact(0.03f, "a");
    EXPECT_EQ(world->Get<engine::Platform>()->recordedHaptics().size(), 3u);
    EXPECT_EQ(hub.vibrationManager->vibrations().count("LightImpact-a"), 1u);
    EXPECT_EQ(hub.vibrationManager->vibrations().count("LightImpact-b"), 1u);
    EXPECT_EQ(hub.vibrationManager->vibrations().count("MediumImpact-a"), 1u);
}

TEST_F(Launches, FirstVibrationOfEachKindAllocatesNothing) {
    config.Vibration = true;
    config.VibrationDebugLog = false;
    TKManager& hub = Launch();
    VibrationManager& v = *hub.vibrationManager;
    const std::string keyed = "bonus";
    // One character longer than a spare entry can hold. Both strings are built before the count is
    // taken, so their own storage does not show up in it.
    const std::string longKey(VibrationManager::kSpareKeyRoom + 1, 'k');
    const uint64_t before = graze::testing::AllocationCount();
    v.Selection();
    v.Success();
    v.Warning();
    v.Failure();
    v.LightImpact();
    v.MediumImpact();
    v.HeavyImpact();
    v.RigidImpact();
    v.SoftImpact();
    v.LightImpact(0.03f, keyed);
    // Ten new entries were recorded without one allocation, so their storage must have been set
    // aside before the first call. The check compares exact counts, so nothing that allocates may
    // be put between the two readings.
    EXPECT_EQ(graze::testing::AllocationCount(), before);
    // Nine kinds with an empty key plus the light impact with key "bonus" make 10.
    EXPECT_EQ(v.vibrations().size(), 10u);
    EXPECT_EQ(v.vibrations().count("SoftImpact-"), 1u);
    EXPECT_EQ(v.vibrations().count("LightImpact-bonus"), 1u);
    // Past a spare's room the key is still kept, in an entry of its own.
    v.HeavyImpact(0.03f, longKey);
    EXPECT_EQ(v.vibrations().count("HeavyImpact-" + longKey), 1u);
    // The ten vibrations above and the one with the long key.
    EXPECT_EQ(world->Get<engine::Platform>()->recordedHaptics().size(), 11u);
}

struct SmartCase {
    float impact;
    engine::HapticPreset preset;
    // The entry expected in vibrations(). A smart impact is recorded under the impact it picks, so
    // it shares that impact's interval.
    const char* key;
};
inline std::ostream& operator<<(std::ostream& os, const SmartCase& c) { return os << c.impact; }
class SmartImpact : public Launches, public testing::WithParamInterface<SmartCase> {};

TEST_P(SmartImpact, ChoosesThePresetByStrength) {
    config.Vibration = true;
    TKManager& hub = Launch();
    hub.vibrationManager->SmartImpact(GetParam().impact);
    const auto& played = world->Get<engine::Platform>()->recordedHaptics();
    // Stops before played[0] is read if nothing was played.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], GetParam().preset);
    EXPECT_EQ(hub.vibrationManager->vibrations().count(GetParam().key), 1u);
}

// The limits belong to the weaker side: 0.33 is still light and 0.66 still medium, while 0.67 is
// already heavy.
INSTANTIATE_TEST_SUITE_P(Haptics, SmartImpact,
                         testing::Values(SmartCase{0.2f, engine::HapticPreset::LightImpact, "LightImpact-"},
                                         SmartCase{0.33f, engine::HapticPreset::LightImpact, "LightImpact-"},
                                         SmartCase{0.5f, engine::HapticPreset::MediumImpact, "MediumImpact-"},
                                         SmartCase{0.66f, engine::HapticPreset::MediumImpact, "MediumImpact-"},
                                         SmartCase{0.67f, engine::HapticPreset::HeavyImpact, "HeavyImpact-"}));

// ---------------------------------------------------------------- journal

TEST(Journal, OneObjectALineAppendedAcrossOpenings) {
    const std::string path = testing::TempDir() + "journal_lines.jsonl";
    std::remove(path.c_str());
    {
        // The inner scope ends this journal before the file is opened again, so the third line
        // shows that reopening appends and does not start over.
        Journal journal(path);
        EXPECT_TRUE(journal.Write("analytics", "a", {{"n", 1}}));
        EXPECT_TRUE(journal.Write("mmp", "b"));
        // The count belongs to this Journal object and covers the lines it wrote.
        EXPECT_EQ(journal.linesWritten(), 2);
    }
    Journal(path).Write("mmp", "c");
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    EXPECT_EQ(lines,
              (std::vector<std::string>{R"({"service":"analytics","event":"a","n":1})",
                                        R"({"service":"mmp","event":"b"})", R"({"service":"mmp","event":"c"})"}));
    std::remove(path.c_str());
}

// The journal writes its lines itself; each must read back as the JSON library would have written it.
TEST(Journal, EachKindOfFieldReadsBackAsTheSameJson) {
    // Named locals that outlive the table below, whose JSON fields are read through a pointer.
    const nlohmann::ordered_json nested = {{"a", 1}, {"b", "x"}};
    const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    struct Case {
        const char* name;
        JournalField field;
        const char* text;  // the member as written
    };
    // The float row has no text of its own: 0.1f widens to a double slightly off 0.1, so it is
    // compared with the library's output alone. JSON has no notation for NaN or infinity, so both
    // become null. A whole double keeps ".0", which lets it read back as a floating-point number
    // and not as an integer.
    const Case cases[] = {
        {"whole", {"n", 42}, R"("n":42)"},
        {"negative 64-bit", {"n", int64_t{-9'000'000'000}}, R"("n":-9000000000)"},
        {"fraction", {"x", 7.5}, R"("x":7.5)"},
        {"whole double keeps its point", {"x", 2.0}, R"("x":2.0)"},
        {"float", {"x", 0.1f}, nullptr},
        {"not a number", {"x", std::nan("")}, R"("x":null)"},
        {"infinity", {"x", HUGE_VAL}, R"("x":null)"},
        {"text", {"s", "WIN"}, R"("s":"WIN")"},
        {"escapes", {"s", std::string_view("q\"b\\n\nt\t\x01")}, R"("s":"q\"b\\n\nt\t\u0001")"},
        {"utf-8 as is", {"s", std::string_view("pr\xc3\xa9")}, "\"s\":\"pr\xc3\xa9\""},
        {"empty object", {"p", empty}, R"("p":{})"},
        {"object", {"p", nested}, R"("p":{"a":1,"b":"x"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testing::TempDir() + "journal_fields.jsonl";
        // Only the first line is read back, so a file left from an earlier run would put an old
        // line in front of this one.
        std::remove(path.c_str());
        ASSERT_TRUE(Journal(path).Write("analytics", "e", {c.field}));
        std::ifstream file(path);
        std::string line;
        std::getline(file, line);
        const auto parsed = nlohmann::ordered_json::parse(line);
        nlohmann::ordered_json expected = {{"service", "analytics"}, {"event", "e"}};
        // The kind says which member of the field holds the value. A new kind needs a case here,
        // or the expected object would lack its member.
        switch (c.field.kind) {
            case JournalField::Kind::Int: expected[std::string(c.field.key)] = c.field.whole; break;
            case JournalField::Kind::Number: expected[std::string(c.field.key)] = c.field.number; break;
            case JournalField::Kind::Text: expected[std::string(c.field.key)] = c.field.text; break;
            case JournalField::Kind::Json: expected[std::string(c.field.key)] = *c.field.json; break;
        }
        EXPECT_EQ(line, expected.dump());
        // The expected side is dumped and parsed again because a NaN held in memory dumps as null;
        // compared directly, null and NaN would differ.
        EXPECT_EQ(parsed, nlohmann::ordered_json::parse(expected.dump()));
        if (c.text) {
            EXPECT_NE(line.find(c.text), std::string::npos) << line;
        }
        std::remove(path.c_str());
    }
}

TEST(Journal, AnUnwritablePathIsReportedOnceAndPlayGoesOn) {
    engine::log::MemorySink log;
    // Opening a file for writing does not create its folders, so this path cannot be opened.
    Journal journal(testing::TempDir() + "no_such_folder/inner/journal.jsonl");
    EXPECT_FALSE(journal.Write("mmp", "a"));
    // The second failure returns false again but adds no log line, so an unwritable disk does not
    // fill the log. Failed writes are not counted either.
    EXPECT_FALSE(journal.Write("mmp", "b"));
    EXPECT_EQ(log.Count("[Velkit] Journal : cannot write"), 1);
    EXPECT_EQ(journal.linesWritten(), 0);
}
