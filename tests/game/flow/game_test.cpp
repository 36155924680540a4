/*
 * Drives the game controller through FlowFixture's headless level and checks what each action
 * leaves behind. A test loads the scene, runs the first frame to reach Playing, then calls Win,
 * Lose or UnlockBuilding, or presses keys. The outcome is read from the states entered, the
 * journal's reports, the menus on show and the calls recorded by the fake buildings and stats.
 * State changes show at once, while camera moves, animated openings and banners need
 * quarter-second steps to play out.
 */
#include "flow_fixture.h"

namespace flow_test {
namespace {

using States_ = std::vector<States>;
using Reports = std::vector<std::string>;
using Names = std::vector<std::string>;

TEST_F(FlowFixture, FirstFrameEntersHomeThenPlayingAndStartsOneGameAtLevelOne) {
    Start();
    EXPECT_EQ(entered, (States_{States::Home, States::Playing}));
    EXPECT_EQ(game->state(), States::Playing);
    EXPECT_EQ(GameReports(), Reports{"started 1"});
    EXPECT_EQ(Shown(), Names{"MenuGame"});
    ASSERT_TRUE(game->map);
    EXPECT_EQ(game->map->gameObject().name(), "Map0");
    EXPECT_EQ(game->map->transform().parent(), &game->transform());
    EXPECT_EQ(game->tkManager()->tkConfig.InterstitialInterval, Game::kInterstitialIntervalInGame);
    Step(3);
    EXPECT_EQ(entered.size(), 2u) << "nothing more happens on its own";
}

TEST_F(FlowFixture, FirstWinSavesTheFieldAdvancesTheLevelAndPlaysOn) {
    Start();
    // Taken before the win, because the win clears mapLast; the non-null check further down proves
    // there was a choice to clear.
    const auto chosen = maps->mapLast();
    game->Win();
    EXPECT_EQ(entered, (States_{States::Home, States::Playing, States::Win, States::Playing}));
    EXPECT_EQ(game->CurrentFieldMax(), 1);
    EXPECT_EQ(data->GetCurrentMaxFIeld(), 1);
    EXPECT_EQ(data->GetLevel(), 2);
    EXPECT_EQ(GameReports(), (Reports{"started 1", "finished WIN 1", "started 2"}));
    EXPECT_EQ(Shown(), Names{"MenuGame"});
    EXPECT_EQ(maps->mapLast(), nullptr) << "the next rebuild picks the new level's map";
    EXPECT_NE(chosen, nullptr);
    EXPECT_EQ(game->map->gameObject().name(), "Map0") << "the map is rebuilt only on the next Home";
    EXPECT_TRUE(log.Contains("Current level : 2"));
}

TEST_F(FlowFixture, EveryWinCountsOneMoreFieldFromTheSavedCount) {
    Start();
    data->SetCurrentMaxFIeld(3);
    // The reload builds a new scene and points game and data at its new components, so the 3 has
    // to come back from the save and not from the old controller.
    ASSERT_TRUE(world->LoadScene("FlowLevel"));
    Step();
    EXPECT_EQ(game->CurrentFieldMax(), 3);
    game->Win();
    // A second win needs no step in between, since each win ends back in Playing. Two wins take
    // the count from 3 to 5 and the level from 1 to 3.
    game->Win();
    EXPECT_EQ(game->CurrentFieldMax(), 5);
    EXPECT_EQ(data->GetCurrentMaxFIeld(), 5);
    EXPECT_EQ(data->GetLevel(), 3);
}

// The first two fields set the scene before the win; the others are what the win must cause: calls
// to the stats, openings as (index, animated), and the number of donkey banners.
struct UnlockCase {
    int levelBeforeWin;
    bool building2Saved;
    std::vector<std::string> stats;
    std::vector<std::pair<int, bool>> opened;
    int donkeyBanners;
};

class WinUnlocks : public FlowFixture, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(WinUnlocks, LevelMilestonesUnlockTheDonkeyAndBuildingTwo) {
    const UnlockCase& c = GetParam();
    Start();
    // Raises the level without winning, so no milestone fires on the way. For levelBeforeWin 3 it
    // runs twice, from 1 to 3, and the win then makes it 4, the donkey's level.
    for (int level = 1; level < c.levelBeforeWin; ++level) data->NextLevel();
    // Only the save is marked; the fake row still reports building 2 as closed. An empty unlock
    // list therefore shows that the saved flag alone holds the opening back.
    if (c.building2Saved) data->SetBuildingUnlock(2, true);
    int banners = 0;
    player->onShowUiUnlock.Subscribe([&](AnimalType type) {
        EXPECT_EQ(type, AnimalType::DONKEY);
        ++banners;
    });
    game->Win();
    // 14 frames are 3.5 s, past both the opening at 1.2 s and the camera's return at 3 s.
    Step(14);
    EXPECT_EQ(stats->calls, c.stats);
    EXPECT_EQ(buildings->unlocks, c.opened);
    EXPECT_EQ(banners, c.donkeyBanners);
    EXPECT_TRUE(log.Contains("Current level : " + std::to_string(c.levelBeforeWin + 1)));
}

INSTANTIATE_TEST_SUITE_P(Levels, WinUnlocks,
                         ::testing::Values(UnlockCase{2, false, {}, {}, 0},                 // to 3: nothing
                                           UnlockCase{3, false, {"unlock DONKEY"}, {}, 1},  // to 4: the donkey
                                           UnlockCase{4, false, {}, {{2, true}}, 0},        // to 5: building 2
                                           UnlockCase{4, true, {}, {}, 0},                  // already saved open
                                           UnlockCase{5, false, {}, {}, 0}));               // to 6: nothing

TEST_F(FlowFixture, UnlockWithCameraZoomsOpensAtOnePointTwoAndReturnsAtThree) {
    Start();
    std::vector<engine::Transform*> arrows;
    game->onPointArrow.Subscribe([&](engine::Transform* t) { arrows.push_back(t); });
    game->UnlockBuilding(1, true);
    // The camera's priority and the player's lock change inside the call itself, before any frame
    // has run.
    EXPECT_EQ(camUnlock->priority(), Cam::kUnlockLivePriority);
    EXPECT_TRUE(player->cantMove);
    Step(4);  // 1.0 s
    EXPECT_TRUE(buildings->unlocks.empty());
    // Steps add up: the fifth frame is the first to pass 1.2 s, so the opening falls between the
    // checks at 1.0 s and 1.25 s.
    Step(1);  // 1.25 s
    EXPECT_EQ(buildings->unlocks, (std::vector<std::pair<int, bool>>{{1, true}}));
    Step(6);  // 2.75 s
    EXPECT_TRUE(player->cantMove);
    EXPECT_TRUE(arrows.empty());
    EXPECT_EQ(camUnlock->priority(), Cam::kUnlockLivePriority);
    // Two frames, from 2.75 s to 3.25 s, so the check does not depend on how a call due at exactly
    // 3 s is treated on that frame.
    Step(2);  // 3.25 s
    EXPECT_FALSE(player->cantMove);
    EXPECT_EQ(camUnlock->priority(), Cam::kUnlockDonePriority);
    EXPECT_EQ(arrows, std::vector<engine::Transform*>{&buildings->entrance->transform()});
}

TEST_F(FlowFixture, UnlockWithoutCameraOpensSilently) {
    Start();
    const int priority = camUnlock->priority();
    int arrows = 0;
    game->onPointArrow.Subscribe([&](engine::Transform*) { ++arrows; });
    game->UnlockBuilding(0, false);
    EXPECT_FALSE(player->cantMove);
    // 3.5 s is long enough for a whole camera sequence, so a late zoom, arrow or player lock would
    // show in the checks below.
    Step(14);
    EXPECT_EQ(buildings->unlocks, (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_EQ(camUnlock->priority(), priority);
    EXPECT_EQ(arrows, 0);
    EXPECT_FALSE(player->cantMove);
}

TEST_F(FlowFixture, UnlockOfAnOpenBuildingDoesNothingAtAll) {
    Start();
    // Opened behind the controller's back, without going through the fake's UnlockBuilding, so the
    // unlock list stays empty unless the controller itself adds to it.
    buildings->open.insert(2);
    const int priority = camUnlock->priority();
    game->UnlockBuilding(2, true);
    EXPECT_FALSE(player->cantMove);
    EXPECT_EQ(camUnlock->priority(), priority);
    Step(14);
    EXPECT_TRUE(buildings->unlocks.empty());
}

TEST_F(FlowFixture, GameplaySubStateRaisesOnEveryWriteEvenTheSameValue) {
    Start();
    int raised = 0;
    game->onStateGameplayChange.Subscribe([&] { ++raised; });
    // The event comes once per write, so listeners must cope with repeats. The main state differs:
    // setting it to its current value raises nothing.
    game->currentState(StateGameplay::PLAYING);
    EXPECT_EQ(raised, 1);
    game->currentState(StateGameplay::UPGRADING);
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(game->currentState(), StateGameplay::UPGRADING);
}

TEST_F(FlowFixture, LoseOnlyFromPlayingAndShowsTheLoseMenu) {
    // Load without a step leaves the controller in None, where Lose must be ignored; Start would
    // already have gone on to Playing.
    Load();
    game->Lose();  // before the first frame: state None
    EXPECT_TRUE(entered.empty());
    Step();
    game->Lose();
    // The second call finds the state already at Lose, so there is still one entry and one report
    // in the journal.
    game->Lose();
    EXPECT_EQ(entered, (States_{States::Home, States::Playing, States::Lose}));
    EXPECT_EQ(GameReports(), (Reports{"started 1", "finished LOSE 1"}));
    EXPECT_EQ(Shown(), Names{"MenuLose"});
    game->state(States::Lose);
    EXPECT_EQ(entered.size(), 3u) << "entering the current state raises nothing";
}

TEST_F(FlowFixture, DeveloperKeysUnlockBuildingsReplayTheDonkeyAndAddStars) {
    world->RegisterTemplate("Star",
                            [](engine::World& w, engine::Transform* parent) { return w.CreateObject("Star", parent); });
    Start();
    // Must match the template name registered above, from which the stars are created.
    player->starObject = "Star";
    // H, J and G are never released in this test, yet their effects are recorded once over nine
    // frames, so they act on the press. K acts on every frame it is down.
    input->KeyDown(engine::Key::H);
    input->KeyDown(engine::Key::J);
    input->KeyDown(engine::Key::G);
    input->KeyDown(engine::Key::K);
    Step(3);
    input->KeyUp(engine::Key::K);
    // Six more frames with K up must add no stars, which leaves the three from the frames before
    // its release.
    Step(6);
    EXPECT_EQ(buildings->unlocks, (std::vector<std::pair<int, bool>>{{0, false}, {2, false}}));
    // The order matters: the donkey is locked first so that the unlock can play again.
    EXPECT_EQ(stats->calls, (std::vector<std::string>{"lock DONKEY", "unlock DONKEY"}));
    int stars = 0;
    for (engine::GameObject* root : world->activeScene().rootObjects())
        if (root->name() == "Star") ++stars;
    EXPECT_EQ(stars, 3) << "one star per frame while K is held";
}

// Reads the hub's interval in its own quit hook, which runs after the game controller's (its object
// comes later in the scene), into a number that outlives the world's teardown.
struct IntervalAtQuit final : engine::Component {
    // Both pointers are borrowed and must be set before the world quits, as the hook uses them
    // without a check.
    Velkit::TKManager* hub = nullptr;
    float* seen = nullptr;
    void OnQuit() override { *seen = hub->tkConfig.InterstitialInterval; }
};

TEST_F(FlowFixture, QuitPutsTheInterstitialIntervalBack) {
    Start();
    Velkit::TKManager* hub = game->tkManager();
    ASSERT_NE(hub, nullptr);
    // Makes sure the in-game interval is in force first, so the default seen later can only come
    // from quitting.
    ASSERT_EQ(hub->tkConfig.InterstitialInterval, Game::kInterstitialIntervalInGame);
    // Stays at -1 if the probe's hook never runs.
    float seen = -1;
    auto* probe = world->CreateObject("Probe")->AddComponent<IntervalAtQuit>();
    probe->hub = hub;
    probe->seen = &seen;
    world->Quit();  // takes the hub and the probe down with everything else
    EXPECT_EQ(seen, Game::kInterstitialIntervalDefault);
}

TEST(GameSwitches, TheEighteenABSwitchesGiveTheirFixedAnswers) {
    // Built on its own with no world or scene, so the switches must answer without any of the
    // controller's set-up.
    const Game g;
    struct Row {
        const char* name;
        bool answer;
        bool fixed;
    };
    const std::vector<Row> rows = {
        {"ABUpgradeCostMore", g.ABUpgradeCostMore(), true},
        {"ABNewGrass", g.ABNewGrass(), true},
        {"ABLessBabies", g.ABLessBabies(), false},
        {"ABBonusGrass", g.ABBonusGrass(), true},
        {"ABUpgradeBecomeMoreExpensive", g.ABUpgradeBecomeMoreExpensive(), true},
        {"ABNewBuildings", g.ABNewBuildings(), true},
        {"ABHarderToGetBabies", g.ABHarderToGetBabies(), true},
        {"ABVibration", g.ABVibration(), true},
        {"ABNoAdFirstField", g.ABNoAdFirstField(), true},
        {"ABTimerAd", g.ABTimerAd(), false},
        {"ABCloseFields", g.ABCloseFields(), true},
        {"ABThreeFields", g.ABThreeFields(), true},
        {"ABFasterInter", g.ABFasterInter(), false},
        {"ABIslesMap", g.ABIslesMap(), false},
        {"ABNewUpgrades", g.ABNewUpgrades(), false},
        {"ABInterFaster", g.ABInterFaster(), true},
        {"ABStartInter", g.ABStartInter(), true},
        {"ABTriggerInter", g.ABTriggerInter(), true},
    };
    // Guards the table itself: a dropped row would otherwise go unnoticed, since the loop checks
    // only what is listed.
    ASSERT_EQ(rows.size(), 18u);
    for (const Row& r : rows) EXPECT_EQ(r.answer, r.fixed) << r.name;
}

}  // namespace
}  // namespace flow_test

namespace flow_test {
namespace {

TEST_F(FlowFixture, ANewFieldIsAnnouncedForAMomentThenTheBannerGoes) {
    Start();
    FieldBanner& banner = *menus.fieldBanner;
    EXPECT_FALSE(banner.showing());
    game->Win();
    ASSERT_TRUE(banner.showing());
    // The number matches the new level: the first win takes it from 1 to 2.
    EXPECT_EQ(banner.label->text(), "FIELD 2!");
    Step(2);  // 0.5 s: popped and holding
    EXPECT_TRUE(banner.showing());
    EXPECT_NEAR(banner.banner->transform().localScale().x, 1.0f, 1e-4f);
    // Counted on top of the two frames before, eight frames of 0.25 s in all.
    Step(6);  // 2 s in all, past the hold and the shrink
    EXPECT_FALSE(banner.showing());

    game->Win();
    EXPECT_EQ(banner.label->text(), "FIELD 3!");
    // Accepted because the win has already returned to Playing. No frame runs in between, so the
    // banner must go within the call and not through its usual shrink.
    game->Lose();
    EXPECT_FALSE(banner.showing()) << "a lost game takes the banner away at once";
}

}  // namespace
}  // namespace flow_test
