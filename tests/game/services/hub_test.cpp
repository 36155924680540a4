/*
 * Launches the services hub through the shared fixture and checks what it registers, counts,
 * journals and passes on to its managers. Launch() returns a hub that has already been through its
 * start step, while Launch(false) returns it before that step, so a test can look at the state on
 * both sides of a Step. Preferences live on between two launches in the same test, which is how
 * counts carry from one launch to the next. Configuration, build mode and seeded preferences are
 * set before Launch, because the hub takes them up there. Results are read from the hub, the
 * preferences, the log and the journal.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "game/progression/save/data_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/analytics_manager.h"
#include "game/services/mmp_manager.h"
#include "game/services/quiet_managers.h"
#include "game/services/tk_data_manager.h"
#include "game/services/vibration_manager.h"
#include "services_fixture.h"

using namespace Tarvek;
using namespace Tarvek::Velkit;
using services_test::Launches;

TEST_F(Launches, HubRegistersItselfOnceAndLogsItsLine) {
    TKManager& hub = Launch();
    EXPECT_EQ(TKManager::instance(*world), &hub);
    EXPECT_EQ(log.Count("[Velkit] TKManager : Initialize !"), 1);
    // The managers reach the hub through the base's slot.
    ASSERT_TRUE(hub.adsManager);
    EXPECT_EQ(hub.adsManager->tkManager(), &hub);
    EXPECT_EQ(hub.gameObject().scene(), &world->persistentScene());
}

TEST_F(Launches, EveryManagerOfTheTemplateFillsItsProperty) {
    TKManager& hub = Launch(false);
    engine::GameObject& root = hub.gameObject();
    // Each pair holds the property the hub exposes and the component a search through its children
    // finds. Both are kept as base pointers, so one loop can compare ten unrelated manager types.
    // A manager added to the template needs a row here to be covered.
    const std::pair<engine::Component*, engine::Component*> properties[] = {
        {hub.dataManager.get(), root.GetComponentInChildren<TKDataManager>()},
        {hub.analyticsManager.get(), root.GetComponentInChildren<AnalyticsManager>()},
        {hub.fbManager.get(), root.GetComponentInChildren<FBManager>()},
        {hub.gdprManager.get(), root.GetComponentInChildren<GdprManager>()},
        {hub.mmpManager.get(), root.GetComponentInChildren<MmpManager>()},
        {hub.noInternetManager.get(), root.GetComponentInChildren<NoInternetManager>()},
        {hub.pushNotificationManager.get(), root.GetComponentInChildren<PushNotificationManager>()},
        {hub.requestManager.get(), root.GetComponentInChildren<RequestManager>()},
        {hub.vibrationManager.get(), root.GetComponentInChildren<VibrationManager>()},
        {hub.adsManager.get(), root.GetComponentInChildren<AdsManager>()},
    };
    for (const auto& [property, component] : properties) {
        // Equality alone would pass if the property and the search were both null, so each
        // property is first required to be set.
        EXPECT_NE(property, nullptr);
        EXPECT_EQ(property, component);
    }
}

TEST_F(Launches, StartUpOrderPutsTheHubFirstAndTheGameStoresLast) {
    TKManager& hub = Launch(false);
    EXPECT_EQ(hub.ExecutionOrder(), -20);
    // These nine share one order value, so nothing here promises an order among them. They only
    // have to sit between the hub at -20 and the ads manager at -10.
    for (int order :
         {hub.dataManager->ExecutionOrder(), hub.analyticsManager->ExecutionOrder(), hub.mmpManager->ExecutionOrder(),
          hub.vibrationManager->ExecutionOrder(), hub.fbManager->ExecutionOrder(), hub.gdprManager->ExecutionOrder(),
          hub.noInternetManager->ExecutionOrder(), hub.pushNotificationManager->ExecutionOrder(),
          hub.requestManager->ExecutionOrder()})
        EXPECT_EQ(order, -15);
    EXPECT_EQ(hub.adsManager->ExecutionOrder(), -10);
    // Read from a bare object rather than from the hub, since this store belongs to the game and
    // is not one of the hub's properties.
    EXPECT_EQ(DataManager().ExecutionOrder(), -1);
}

TEST_F(Launches, ADuplicateHubDestroysItselfAtOnceAndRunsNothing) {
    // The start step is held back so that the Step further down is the first hub's own, run while
    // the duplicate's remains are still around.
    TKManager& hub = Launch(false);
    TKDataManager* store = hub.dataManager.get();
    engine::GameObject* second = world->Instantiate("TKManager");
    // Instantiate still hands back a pointer for an object that destroyed itself while being
    // created. A caller therefore has to ask destroyed(), as a null check does not tell the two
    // apart.
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->destroyed());
    EXPECT_EQ(TKManager::instance(*world), &hub);
    EXPECT_EQ(hub.dataManager.get(), store);
    EXPECT_EQ(log.Count("[Velkit] TKManager : Initialize !"), 1);
    // This step runs the first hub's start and counts one launch. If the duplicate's start ran
    // too, the count would be 2.
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(hub.GetPlayerLaunchCount(), 1);
}

TEST_F(Launches, LaunchesAreCountedAtTheStartStep) {
    TKManager& first = Launch(false);
    // Creating the hub counts nothing; the count moves from 0 to 1 in the step below.
    EXPECT_EQ(first.GetPlayerLaunchCount(), 0);
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(first.GetPlayerLaunchCount(), 1);
    EXPECT_TRUE(first.IsFirstTimeAppLaunched());
    EXPECT_EQ(prefs->GetInt("TK_PLAYER_LAUNCH_COUNT1"), 1);
    // A start step happens once per hub, so a further frame leaves the count at 1.
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(first.GetPlayerLaunchCount(), 1);

    // The second launch reads the stored 1 and makes it 2, which also ends the first-launch state.
    TKManager& second = Launch();
    EXPECT_EQ(second.GetPlayerLaunchCount(), 2);
    EXPECT_FALSE(second.IsFirstTimeAppLaunched());
}

// One row: the launch count already stored, and how many "20_game_launch" events the next launch
// should send.
struct LaunchListenerCase {
    int launchesBefore;
    int expectedSends;
};
// GoogleTest prints a parameter through this operator; without it a failing case would show up as
// raw bytes.
inline std::ostream& operator<<(std::ostream& os, const LaunchListenerCase& c) {
    return os << c.launchesBefore << " launches before";
}
// The fixture already brings in testing::Test, so only the parameter interface is added. Deriving
// from TestWithParam as well would give the class a second Test base.
class TwentiethLaunch : public Launches, public testing::WithParamInterface<LaunchListenerCase> {};

TEST_P(TwentiethLaunch, ReportsOnceTheHubHasStartedAttribution) {
    // Seeded before Launch, because the start step adds one to whatever is stored: 19 becomes 20
    // and triggers the event.
    prefs->SetInt("TK_PLAYER_LAUNCH_COUNT1", GetParam().launchesBefore);
    TKManager& hub = Launch(false);
    EXPECT_FALSE(hub.mmpManager->IsInitialized());
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(hub.GetPlayerLaunchCount(), GetParam().launchesBefore + 1);
    EXPECT_TRUE(hub.mmpManager->IsInitialized()) << "the hub's start step starts attribution";
    EXPECT_EQ(Journaled("mmp", "init"), 1);
    EXPECT_EQ(Journaled("mmp", "send", "20_game_launch"), GetParam().expectedSends);
    // Neither another Initialize nor another frame may repeat the init line or the event, so both
    // journal counts must stay as they were.
    hub.mmpManager->Initialize();
    world->Step(1.0f / 60.0f);
    EXPECT_EQ(Journaled("mmp", "init"), 1);
    EXPECT_EQ(Journaled("mmp", "send", "20_game_launch"), GetParam().expectedSends);
}

// The event belongs to launch 20 exactly, not to 20 and above: 18 gives launch 19 and 20 gives
// launch 21, and both send nothing.
INSTANTIATE_TEST_SUITE_P(Hub, TwentiethLaunch,
                         testing::Values(LaunchListenerCase{18, 0}, LaunchListenerCase{19, 1},
                                         LaunchListenerCase{20, 0}, LaunchListenerCase{0, 0}));

TEST_F(Launches, StoreBuildsClearTheLogSwitches) {
    config.activeLogs = static_cast<TKLogCategories>(7);
    config.ABDebugLog = true;
    buildMode = engine::BuildMode::Store;
    TKManager& store = Launch();
    EXPECT_FALSE(TKManager::IsTestBuild(*world));
    EXPECT_EQ(store.tkConfig.activeLogs, TKLogCategories::NONE);
    EXPECT_FALSE(store.tkConfig.ABDebugLog);

    // The same configuration is launched again as a development build. Both switches are back, so
    // the store launch cleared them in its hub's copy and left the fixture's configuration as it
    // was set.
    buildMode = engine::BuildMode::Development;
    TKManager& dev = Launch();
    EXPECT_TRUE(TKManager::IsTestBuild(*world));
    EXPECT_EQ(dev.tkConfig.activeLogs, static_cast<TKLogCategories>(7));
    EXPECT_TRUE(dev.tkConfig.ABDebugLog);
}

TEST_F(Launches, TheTemplateCarriesTheLoadedConfiguration) {
    config.InterstitialInterval = 12;
    config.AndroidRewarded = "unit-r";
    TKManager& hub = Launch();
    EXPECT_EQ(hub.tkConfig.InterstitialInterval, 12.0f);
    EXPECT_EQ(hub.tkConfig.AndroidRewarded, "unit-r");
}

TEST_F(Launches, ASecondStartWithoutAFinishCountsOneGame) {
    TKManager& hub = Launch();
    hub.OnGameStarted(3);
    // A start while a game is already running is ignored as a whole: the stored game count and the
    // journal both stay at one.
    hub.OnGameStarted(3);
    EXPECT_TRUE(hub.HasGameStarted());
    EXPECT_EQ(hub.dataManager->GetPlayerGameCount(), 1);
    EXPECT_EQ(Journaled("analytics", "game_started"), 1);
}

TEST_F(Launches, AFinishEndsTheGameAndASecondFinishIsIgnored) {
    TKManager& hub = Launch();
    hub.OnGameStarted(3);
    hub.OnGameFinished(true);
    EXPECT_FALSE(hub.HasGameStarted());
    EXPECT_EQ(hub.dataManager->GetLevelPlayed(), 1);
    EXPECT_EQ(hub.dataManager->GetLevelWon(), 1);
    // The first finish cleared the started state, so this one has no game to end. A won game adds
    // one to both levels played and levels won, and neither may grow again.
    hub.OnGameFinished(true);
    EXPECT_EQ(hub.dataManager->GetLevelPlayed(), 1);
    EXPECT_EQ(hub.dataManager->GetLevelWon(), 1);
    EXPECT_EQ(Journaled("analytics", "game_finished"), 1);
    EXPECT_EQ(Journaled("analytics", "log_event", "tk_level_finished"), 1);
}

TEST_F(Launches, AFinishWithoutAStartChangesNoCounter) {
    TKManager& hub = Launch();
    // Launching has already stored some keys, so the size is compared with this snapshot and not
    // with zero. It counts keys and not values, which is why LEVEL_PLAYED1 is checked by name as
    // well.
    const auto before = prefs->Entries().size();
    hub.OnGameFinished(false);
    EXPECT_EQ(prefs->Entries().size(), before);
    EXPECT_FALSE(prefs->HasKey("LEVEL_PLAYED1"));
    EXPECT_EQ(Journaled("analytics", "game_finished"), 0);
    EXPECT_EQ(Journaled("analytics", "log_event", "tk_level_finished"), 0);
}

TEST_F(Launches, AGameRecordCarriesItsLevelStatusScoreAndRealDuration) {
    TKManager& hub = Launch();
    hub.OnGameStarted(4);
    world->time().SetTimeScale(0);  // real time still runs
    // Two steps of 0.25 s make the 500 ms expected below. With the time scale at 0, a duration
    // taken from scaled time would come out as 0.
    world->Step(0.25f);
    world->Step(0.25f);
    hub.OnGameFinished(false, 7.5f);
    const AnalyticsSession& session = hub.analyticsManager->session();
    EXPECT_EQ(session.gamesStarted, 1);
    EXPECT_EQ(session.gamesLost, 1);
    EXPECT_EQ(session.gamesWon, 0);
    nlohmann::json finished;
    // Keeps the last matching line. The value stays null if none matches, and the assertion below
    // then stops the test before any field is read.
    for (const auto& line : JournalLines())
        if (line["event"] == "game_finished") finished = line;
    ASSERT_FALSE(finished.is_null());
    EXPECT_EQ(finished["level"], 4);
    EXPECT_EQ(finished["status"], "LOSE");
    EXPECT_EQ(finished["score"], 7.5);
    EXPECT_EQ(finished["duration_ms"], 500);
}

TEST_F(Launches, GamesAndWinsCountAcrossLaunches) {
    TKManager& first = Launch();
    first.OnGameStarted(1);
    first.OnGameFinished(true);
    first.OnGameStarted(2);
    first.OnGameFinished(false);
    TKManager& second = Launch();
    second.OnGameStarted(2);
    second.OnGameFinished(true);
    // Two games in the first launch and one in the second make 3 started and 3 played; the wins
    // are the first and the last, so 2.
    EXPECT_EQ(second.dataManager->GetPlayerGameCount(), 3);
    EXPECT_EQ(second.dataManager->GetLevelPlayed(), 3);
    EXPECT_EQ(second.dataManager->GetLevelWon(), 2);
    EXPECT_EQ(prefs->GetInt("TK_PLAYER_GAME_COUNT1"), 3);
}
