/*
 * Pins what the player profile stores, what it reads back from an empty or damaged store, and
 * which ad and level counts send an event to the journal. Tests act through TKDataManager, then
 * read the raw prefs entries or the journal lines to see the effect. The fixture's prefs and
 * journal file outlast a launch while its world is rebuilt, so a second Launch stands for a
 * restart over the same save; take the data manager again after relaunching. Milestone tests run
 * the first frame, while tests of stored values stop before it with Launch(false).
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/progression/save/data_manager.h"
#include "game/services/mmp_manager.h"
#include "game/services/tk_data_manager.h"
#include "services_fixture.h"

using namespace Tarvek;
using namespace Tarvek::Velkit;
using services_test::Launches;

// Launch(false) returns before the first frame, so the values are read before any frame has run.
// Settings and both GDPR flags start on, while the iOS consent flag starts off. GetLanguage
// answers "EN" although HasLanguage is false: the fallback comes from the getter and isn't a
// stored choice.
TEST_F(Launches, FreshProfileReadsEveryDefault) {
    TKDataManager& store = *Launch(false).dataManager;
    EXPECT_EQ(store.GetPlayerLaunchCount(), 0);
    EXPECT_EQ(store.GetPlayerGameCount(), 0);
    EXPECT_EQ(store.GetAdvertisingId(), "");
    EXPECT_FALSE(store.GetIosConsentFlowShown());
    EXPECT_TRUE(store.GetVibration());
    EXPECT_TRUE(store.GetSoundEffect());
    EXPECT_TRUE(store.GetSoundMusic());
    EXPECT_EQ(store.GetPlayerSample(), "");
    EXPECT_FALSE(store.HasPlayerSample());
    EXPECT_TRUE(store.GetGreyfenRevenue().empty());
    EXPECT_EQ(store.GetLanguage(), "EN");
    EXPECT_FALSE(store.HasLanguage());
    EXPECT_TRUE(store.GetGdprAds());
    EXPECT_TRUE(store.GetGdprAnalytics());
    EXPECT_EQ(store.GetInterstitialsNb(), 0);
    EXPECT_EQ(store.GetRewardedsNb(), 0);
    EXPECT_EQ(store.GetLevelPlayed(), 0);
    EXPECT_EQ(store.GetLevelWon(), 0);
    EXPECT_FALSE(store.IsMmpEventSent("1_level_played"));
}

TEST_F(Launches, FirstLaunchTimeIsWrittenOnceAndNeverOverwritten) {
    Launch(false);
    ASSERT_TRUE(prefs->HasKey("TIMESTAMP1"));
    const int first = prefs->GetInt("TIMESTAMP1");
    EXPECT_LE(std::abs(first - TKDataManager::GetTimestamp()), 5);
    prefs->SetInt("TIMESTAMP1", first - 3600);  // as if installed an hour ago
    TKDataManager& store = *Launch(false).dataManager;
    EXPECT_EQ(prefs->GetInt("TIMESTAMP1"), first - 3600);
    // Say first is 10000, so 6400 is stored: a read at 10002 gives 3602, inside 3600 to 3605. A
    // second launch that rewrote the key would give about 0 and fail the lower bound.
    EXPECT_GE(store.GetDiffTimestamp(), 3600);
    EXPECT_LE(store.GetDiffTimestamp(), 3600 + 5);
}

// One on/off setting: its full stored name and the three calls that read, flip and set it, so one
// test body serves them all.
struct SettingCase {
    const char* stored;
    std::function<bool(const TKDataManager&)> get;
    std::function<void(TKDataManager&)> toggle;
    std::function<void(TKDataManager&, bool)> set;
};
inline std::ostream& operator<<(std::ostream& os, const SettingCase& c) { return os << c.stored; }
// WithParamInterface adds just the parameter; TestWithParam would bring in a second testing::Test
// beside the one Launches derives from.
class Settings : public Launches, public testing::WithParamInterface<SettingCase> {};

TEST_P(Settings, StoredAsOneOrZeroAndToggledFromWhatTheyRead) {
    TKDataManager& store = *Launch(false).dataManager;
    const SettingCase& s = GetParam();
    // Nothing is stored yet, so the toggle starts from the default of on and writes 0. The -1
    // fallback tells that written 0 from a missing key.
    s.toggle(store);
    EXPECT_EQ(prefs->GetInt(s.stored, -1), 0);
    EXPECT_FALSE(s.get(store));
    s.toggle(store);
    EXPECT_EQ(prefs->GetInt(s.stored, -1), 1);
    // Anything but an exact 1 reads as off, and a toggle from off writes 1.
    prefs->SetInt(s.stored, 2);
    EXPECT_FALSE(s.get(store));
    s.toggle(store);
    EXPECT_EQ(prefs->GetInt(s.stored, -1), 1);
    s.set(store, false);
    EXPECT_EQ(prefs->GetInt(s.stored, -1), 0);
    s.set(store, true);
    EXPECT_TRUE(s.get(store));
}

INSTANTIATE_TEST_SUITE_P(
    Profile, Settings,
    testing::Values(SettingCase{"VIBRATION1", [](const TKDataManager& d) { return d.GetVibration(); },
                                [](TKDataManager& d) { d.ToggleVibration(); },
                                [](TKDataManager& d, bool on) { d.SetVibration(on); }},
                    SettingCase{"SOUNDEFFECT1", [](const TKDataManager& d) { return d.GetSoundEffect(); },
                                [](TKDataManager& d) { d.ToggleSoundEffect(); },
                                [](TKDataManager& d, bool on) { d.SetSoundEffect(on); }},
                    SettingCase{"SOUNDMUSIC1", [](const TKDataManager& d) { return d.GetSoundMusic(); },
                                [](TKDataManager& d) { d.ToggleSoundMusic(); },
                                [](TKDataManager& d, bool on) { d.SetSoundMusic(on); }}));

// Reading prefs directly catches a setter and getter that agree with each other on a changed name,
// which would lose values saved earlier.
TEST_F(Launches, ProfileValuesLiveUnderTheirStoredNames) {
    TKDataManager& store = *Launch(false).dataManager;
    store.SetAdvertisingId("ad-id");
    store.SetIosConsentFlowShown();
    store.SetPlayerSample("1-a");
    store.SetLanguage("FR");
    store.SetGdprAds(false);
    store.SetGdprAnalytics(false);
    store.SetPlayerLaunchCount(4);
    store.SetPlayerGameCount(6);
    EXPECT_EQ(prefs->GetString("ADVERTISING_ID1"), "ad-id");
    EXPECT_EQ(prefs->GetInt("IOS_CONSENT_SHOWN1"), 1);
    EXPECT_EQ(prefs->GetString("TK_PLAYER_SAMPLE1"), "1-a");
    EXPECT_EQ(prefs->GetString("LANGUAGE1"), "FR");
    EXPECT_EQ(prefs->GetInt("GDPR_ADS1", -1), 0);
    EXPECT_EQ(prefs->GetInt("GDPR_ANALYTICS1", -1), 0);
    EXPECT_EQ(prefs->GetInt("TK_PLAYER_LAUNCH_COUNT1"), 4);
    EXPECT_EQ(prefs->GetInt("TK_PLAYER_GAME_COUNT1"), 6);
    EXPECT_TRUE(store.HasPlayerSample());
    EXPECT_TRUE(store.HasLanguage());
    EXPECT_EQ(store.GetLanguage(), "FR");
    EXPECT_FALSE(store.GetGdprAds());
    store.DeletePlayerSample();
    EXPECT_FALSE(store.HasPlayerSample());
    EXPECT_FALSE(prefs->HasKey("TK_PLAYER_SAMPLE1"));
}

TEST_F(Launches, RevenueMapIsAPlainJsonObject) {
    TKDataManager& store = *Launch(false).dataManager;
    store.SetGreyfenRevenue({{"INTERSTITIALnetUS", 0.00004}, {"BANNERnetFR", 0.00008}});
    const nlohmann::json stored = nlohmann::json::parse(prefs->GetString("GREYFEN_REVENUE1"));
    EXPECT_TRUE(stored.is_object());
    EXPECT_EQ(stored["INTERSTITIALnetUS"], 0.00004);
    const std::map<std::string, double> back = store.GetGreyfenRevenue();
    // Comparing whole maps also catches a lost or added entry, and exact doubles show that writing
    // to text and back drops no digits.
    EXPECT_EQ(back, (std::map<std::string, double>{{"INTERSTITIALnetUS", 0.00004}, {"BANNERnetFR", 0.00008}}));
}

TEST_F(Launches, ADamagedRevenueMapReadsEmptyAndSaysSo) {
    TKDataManager& store = *Launch(false).dataManager;
    // Three ways to be damaged: valid JSON that is an array, an object whose value is a string,
    // and text that doesn't parse.
    for (const char* text : {"[1,2]", "{\"a\":\"x\"}", "{oops"}) {
        SCOPED_TRACE(text);
        // Without this, the message logged for an earlier text would satisfy the check for a later
        // one.
        log.Clear();
        prefs->SetString("GREYFEN_REVENUE1", text);
        EXPECT_TRUE(store.GetGreyfenRevenue().empty());
        EXPECT_TRUE(log.Contains("GREYFEN_REVENUE1 is not a map of revenues"));
    }
}

TEST_F(Launches, TenthInterstitialSendsItsMilestoneOnceEver) {
    TKManager& hub = Launch();
    TKDataManager& store = *hub.dataManager;
    for (int i = 0; i < 9; ++i) store.IncrementInterstitialsNb();
    EXPECT_EQ(Journaled("mmp", "send", "10_interstitials_watched"), 0);
    store.IncrementInterstitialsNb();
    EXPECT_EQ(store.GetInterstitialsNb(), 10);
    EXPECT_EQ(Journaled("mmp", "send", "10_interstitials_watched"), 1);
    EXPECT_EQ(Journaled("analytics", "log_event", "tk_10_interstitials_watched"), 1);
    EXPECT_EQ(prefs->GetInt("MMP_EVENT_10_interstitials_watched1"), 1);
    store.IncrementInterstitialsNb();
    EXPECT_EQ(hub.mmpManager->eventsSent(), 1);
    // Counting to 10 again sends nothing.
    prefs->SetInt("INTERSTITIALS_NB1", 9);
    // The counter goes from 9 to 10 a second time; the stored mark, not the count, is what holds
    // the event back.
    store.IncrementInterstitialsNb();
    EXPECT_EQ(Journaled("mmp", "send", "10_interstitials_watched"), 1);
    EXPECT_EQ(hub.mmpManager->eventsSent(), 1);
}

// A counter to raise steps times through step, with the events expected in sending order. The
// counter field is just a label for test output.
struct MilestoneCase {
    const char* counter;
    std::function<void(TKDataManager&)> step;
    // Goes one past the last milestone in three of the four cases, so an extra event just after it
    // would show.
    int steps;
    std::vector<std::string> sent;
};
inline std::ostream& operator<<(std::ostream& os, const MilestoneCase& c) { return os << c.counter; }
class Milestones : public Launches, public testing::WithParamInterface<MilestoneCase> {};

TEST_P(Milestones, EachListedValueSendsItsEventAndNothingElseDoes) {
    TKManager& hub = Launch();
    for (int i = 0; i < GetParam().steps; ++i) GetParam().step(*hub.dataManager);
    std::vector<std::string> sent;
    for (const auto& line : JournalLines())
        if (line["service"] == "mmp" && line["event"] == "send") sent.push_back(line["name"]);
    EXPECT_EQ(sent, GetParam().sent);
    for (const std::string& name : GetParam().sent) {
        EXPECT_TRUE(hub.dataManager->IsMmpEventSent(name)) << name;
        EXPECT_EQ(Journaled("analytics", "log_event", "tk_" + name), 1) << name;
    }
}

// In the wins case each call raises both played and won. The fifth call therefore reaches two
// milestones, with 5_level_played sent before 5_level_reached, while the third sends
// 3_level_reached and no played event.
INSTANTIATE_TEST_SUITE_P(
    Profile, Milestones,
    testing::Values(MilestoneCase{"interstitials",
                                  [](TKDataManager& d) { d.IncrementInterstitialsNb(); },
                                  21,
                                  {"10_interstitials_watched", "15_interstitials_watched", "20_interstitials_watched"}},
                    MilestoneCase{"rewardeds",
                                  [](TKDataManager& d) { d.IncrementRewardedsNb(); },
                                  8,
                                  {"2_rewardeds_watched", "5_rewardeds_watched", "7_rewardeds_watched"}},
                    MilestoneCase{"losses",
                                  [](TKDataManager& d) { d.IncrementLevelPlayed(false); },
                                  11,
                                  {"1_level_played", "5_level_played", "10_level_played"}},
                    MilestoneCase{"wins",
                                  [](TKDataManager& d) { d.IncrementLevelPlayed(true); },
                                  7,
                                  {"1_level_played", "3_level_reached", "5_level_played", "5_level_reached",
                                   "7_level_reached"}}));

TEST_F(Launches, AFirstLostGameCountsPlayedNotWon) {
    TKDataManager& store = *Launch().dataManager;
    store.IncrementLevelPlayed(false);
    EXPECT_EQ(store.GetLevelPlayed(), 1);
    EXPECT_EQ(store.GetLevelWon(), 0);
    EXPECT_EQ(prefs->GetInt("LEVEL_PLAYED1"), 1);
    EXPECT_FALSE(prefs->HasKey("LEVEL_WON1"));
    EXPECT_EQ(Journaled("mmp", "send", "1_level_played"), 1);
}

TEST_F(Launches, LevelsReachedCountWinsNotTheGameLevel) {
    TKDataManager& store = *Launch().dataManager;
    store.IncrementLevelPlayed(true);
    store.IncrementLevelPlayed(false);
    store.IncrementLevelPlayed(true);
    // Three calls have made played 3 but won 2, so a milestone tied to games played would already
    // have fired at the next check.
    EXPECT_EQ(store.GetLevelWon(), 2);
    EXPECT_EQ(Journaled("mmp", "send", "3_level_reached"), 0);
    store.IncrementLevelPlayed(true);
    EXPECT_EQ(Journaled("mmp", "send", "3_level_reached"), 1);
    EXPECT_EQ(Journaled("analytics", "log_event", "tk_level_finished"), 4);
}

TEST_F(Launches, MilestoneMarksSurviveRelaunches) {
    // Each call is a separate run, so reaching 2 depends on the first run's count of 1 having been
    // saved. The journal is not cleared between launches, so its total covers them together.
    Launch().dataManager->IncrementRewardedsNb();
    Launch().dataManager->IncrementRewardedsNb();
    EXPECT_EQ(Journaled("mmp", "send", "2_rewardeds_watched"), 1);
    prefs->SetInt("REWARDEDS_NB1", 1);
    Launch().dataManager->IncrementRewardedsNb();
    EXPECT_EQ(Journaled("mmp", "send", "2_rewardeds_watched"), 1);
}

TEST_F(Launches, GameSaveAndProfileNeverShareAStoredName) {
    TKDataManager& profile = *Launch(false).dataManager;
    profile.IncrementPlayerLaunchCount();
    profile.IncrementPlayerGameCount();
    profile.SetAdvertisingId("x");
    profile.SetIosConsentFlowShown();
    profile.ToggleVibration();
    profile.ToggleSoundEffect();
    profile.ToggleSoundMusic();
    profile.SetPlayerSample("s");
    profile.SetGreyfenRevenue({{"k", 1.0}});
    profile.SetLanguage("DE");
    profile.SetGdprAds(false);
    profile.SetGdprAnalytics(false);
    profile.IncrementInterstitialsNb();
    profile.IncrementRewardedsNb();
    profile.IncrementLevelPlayed(true);  // also marks 1_level_played
    std::set<std::string> profileKeys;
    for (const auto& e : prefs->Entries()) profileKeys.insert(e.key);

    // The game save gets its own store and world. In a shared store a clash would merge into a
    // single entry and go unseen.
    auto gamePrefs = engine::storage::MakeMemoryPrefs();
    engine::World gameWorld;
    gameWorld.Provide<engine::storage::Prefs>(gamePrefs.get());
    auto* save = gameWorld.CreateObject("DataManager")->AddComponent<DataManager>();
    save->NextLevel();
    // The index serves as species, building and character number alike, to produce the indexed
    // names as well as the plain ones set below. A new setter has to be called here for its name
    // to be compared.
    for (int i = 0; i < kAnimalTypeCount; ++i) {
        const auto species = static_cast<AnimalType>(i);
        save->UpgradeLevelAnimal(species);
        save->SetProgressUpgradeCostAnimal(species, 1);
        save->SetCurrentSpellAnimal(species, 1);
        save->SetCurrentUpgradeValueSpellAnimal(species, 1);
        save->SetAnimalToUnlock(species, true);
        save->SetBuildingUnlock(i, true);
        save->UnlockNumCharacter(i);
    }
    for (int i = 0; i < kStatsTypeCount; ++i) {
        save->SetStats(static_cast<StatsType>(i), 1);
        save->SetStatsCost(static_cast<StatsType>(i), 1);
    }
    save->SetPreviousAnimal(AnimalType::TIGER);
    save->SetCurrentMaxFIeld(1);
    save->SetStarsNumber(1);
    save->SetLittleAnimalNumber(1);
    save->SetDragonTimer(DateTime::Now());
    save->SetDragonSpeedUp(1);
    save->SetPseudo("p");
    save->SetNumCharacter(1);
    // Guards the loop below against passing on a short list. Seven species with seven names each
    // and four stats with two each already make 49 + 8 = 57.
    ASSERT_GT(gamePrefs->Entries().size(), 50u);
    for (const auto& e : gamePrefs->Entries()) EXPECT_EQ(profileKeys.count(e.key), 0u) << e.key;
}
