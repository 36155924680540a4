/*
 * Drives a loaded level through its states and checks which states are entered, which menus are
 * displayed and what is reported. A test brings the level up, acts through a menu's button or a
 * method of the game, then compares the recorded entered list and the names Shown returns. Frames
 * matter: a menu attaches its buttons on its first frame, so a Step comes between displaying a
 * menu and pressing something on it.
 */
#include "flow_fixture.h"

namespace flow_test {
namespace {

using States_ = std::vector<States>;
using Names = std::vector<std::string>;

TEST_F(FlowFixture, EveryMenuStartsHiddenAndTheGameShowsOneAtATime) {
    Load();
    EXPECT_TRUE(Shown().empty());
    Step();
    EXPECT_EQ(Shown(), Names{"MenuGame"});
    game->Lose();
    EXPECT_EQ(Shown(), Names{"MenuLose"});
}

TEST_F(FlowFixture, TappingTheBackButtonRebuildsTheMapAndPlaysAgain) {
    Start();
    Step();  // the in-game menu's first frame attaches its button
    engine::GameObject* before = &game->map->gameObject();
    // Start has already recorded Home and Playing, so the list is emptied to leave just what the
    // tap adds.
    entered.clear();
    Tap(*menus.game->bBack);
    EXPECT_EQ(entered, (States_{States::Home, States::Playing}));
    ASSERT_TRUE(game->map);
    EXPECT_NE(&game->map->gameObject(), before) << "a fresh instance of the level's map";
    EXPECT_EQ(MapsUnderGame(), Names{"Map0"}) << "the old instance is gone";
    EXPECT_EQ(Shown(), Names{"MenuGame"});
}

TEST_F(FlowFixture, RetryAfterALossStartsANewGame) {
    Start();
    game->Lose();
    Step();  // the lose menu's first frame
    Tap(*menus.lose->bRetry);
    // Start gives the first Home and Playing, Lose adds the third entry, and Retry repeats the
    // pair, which is why level 1 is reported as started twice with one loss between.
    EXPECT_EQ(entered, (States_{States::Home, States::Playing, States::Lose, States::Home, States::Playing}));
    EXPECT_EQ(GameReports(), (std::vector<std::string>{"started 1", "finished LOSE 1", "started 1"}));
    EXPECT_EQ(Shown(), Names{"MenuGame"});
}

TEST_F(FlowFixture, PlayOnTheHomeMenuEntersPlaying) {
    Start();
    game->Lose();
    // Displayed by hand while the state is still Lose, so the press has to lead to Playing from
    // there.
    menus.home->Display();
    Step();  // the home menu's first frame
    menus.home->bPlay->Click();
    EXPECT_EQ(entered.back(), States::Playing);
    EXPECT_EQ(Shown(), Names{"MenuGame"});
}

TEST_F(FlowFixture, TheSettingsButtonAsksForTheSettingsPanel) {
    Start();
    int asked = 0;
    menus.home->onOpenSettings.Subscribe([&] { ++asked; });
    menus.home->Display();
    Step();
    Tap(*menus.home->bSetting);
    EXPECT_EQ(asked, 1);
}

TEST_F(FlowFixture, TheWinMenuNeverStaysOnScreen) {
    Start();
    entered.clear();
    game->Win();
    // No frame is stepped after Win: the state passes through Win to Playing within that one call.
    EXPECT_FALSE(menus.win->IsDisplayed());
    EXPECT_EQ(entered, (States_{States::Win, States::Playing}));
    EXPECT_EQ(Shown(), Names{"MenuGame"});
}

TEST_F(FlowFixture, AfterASceneReloadTheRegistryAndTheButtonsReachTheNewScene) {
    Start();
    Game* first = game;
    Velkit::TKManager* hub = first->tkManager();
    ASSERT_TRUE(world->LoadScene("FlowLevel"));
    Step(2);
    // The old pointer is compared but not followed, because its object went with the first scene.
    ASSERT_NE(game, first);
    EXPECT_EQ(player->game(), game);
    EXPECT_EQ(menus.game->game(), game);
    EXPECT_EQ(game->tkManager(), hub) << "the hub survives the load";
    entered.clear();
    Tap(*menus.game->bBack);
    EXPECT_EQ(entered, (States_{States::Home, States::Playing}));
}

TEST_F(FlowFixture, TheGamesOwnLevelSceneStartsPlayingWithTheInGameMenu) {
    ASSERT_TRUE(world->LoadScene(content::kLevelScene));
    Step();
    // This scene is not the fixture's FlowLevel, so the controller and its menus are looked up in
    // the world.
    auto* controller = world->FindObjectOfType<Game>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->state(), States::Playing);
    ASSERT_TRUE(controller->menuGame);
    EXPECT_TRUE(controller->menuGame->IsDisplayed());
    EXPECT_FALSE(controller->menuHome->IsDisplayed());
    ASSERT_TRUE(controller->map);
    EXPECT_EQ(controller->map->gameObject().name(), "Map0");
    auto* loader = world->FindObjectOfType<ResourcesManager>();
    EXPECT_EQ(loader->numberMaps, kMaps) << "counted from the registered templates";
}

}  // namespace
}  // namespace flow_test
