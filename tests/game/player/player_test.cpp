// The player controller in the headless level: steering, speed rules and their recovery, the start
// point by saved level, riding a species, stars, and the hooks the herd and the HUD connect to.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <vector>

#include "engine/storage/cached_prefs.h"
#include "engine/ui/ui.h"
#include "game/rewards/ui_babies_number.h"
#include "scene_fixture.h"

namespace player_test {
namespace {

class PlayerTest : public SceneFixture {
protected:
    glm::vec3 Position() const { return player->transform().position(); }
    // Where the agent has been told to go, not where the player is. OnMoveJoystick sets it at
    // once, so tests can read it without running a frame.
    glm::vec3 Destination() const { return player->agent->destination(); }
    // Dereferences the ridden animal, so it may be used only after the player has mounted, which
    // the tests using it ensure by calling Start() first.
    engine::render::Animator& Rider() { return *player->currentAnimal->animator; }
};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ---------------------------------------------------------------- steering

struct SteerCase {
    glm::vec2 vector;
    glm::vec3 direction;
};
std::ostream& operator<<(std::ostream& os, const SteerCase& c) {
    return os << "vector (" << c.vector.x << ", " << c.vector.y << ")";
}

class Steering : public PlayerTest, public ::testing::WithParamInterface<SteerCase> {};

// Only the direction of the stick counts: 0.3 and 1.5 to the right both put the destination one
// unit along x. Each component is limited to 1 before normalizing, so (3, 1) becomes (1, 1) and
// then 0.7071 on each axis; without the limit it would point mostly along x, at about (0.95,
// 0.32).
TEST_P(Steering, DestinationIsOneUnitAheadWhateverTheDeflection) {
    Start();
    const SteerCase c = GetParam();
    const glm::vec3 from = Position();
    player->OnMoveJoystick(c.vector, e_Action::EXECUTING);
    ExpectNear(Destination(), from + c.direction);
}

// One over the square root of two: each component of a unit vector at 45 degrees.
constexpr float kDiagonal = 0.70710678f;

INSTANTIATE_TEST_SUITE_P(Vectors, Steering,
                         ::testing::Values(SteerCase{{0.3f, 0}, {1, 0, 0}}, SteerCase{{1, 0}, {1, 0, 0}},
                                           SteerCase{{1.5f, 0}, {1, 0, 0}},    // a static joystick's overshoot
                                           SteerCase{{0, -0.5f}, {0, 0, -1}},  // screen down is world -z
                                           SteerCase{{1, 1}, {kDiagonal, 0, kDiagonal}},
                                           SteerCase{{3, 1}, {kDiagonal, 0, kDiagonal}}));  // clamped to (1, 1) first

// Normalizing 1e-6 would turn noise into a full unit step, so tiny vectors are treated like zero.
// The earlier destination stays in force and is not replaced by the current position.
TEST_F(PlayerTest, ZeroOrNegligibleVectorLeavesTheDestination) {
    Start();
    player->OnMoveJoystick({1, 0}, e_Action::EXECUTING);
    const glm::vec3 set = Destination();
    player->OnMoveJoystick({0, 0}, e_Action::EXECUTING);
    player->OnMoveJoystick({1e-6f, 0}, e_Action::EXECUTING);
    EXPECT_EQ(Destination(), set);
}

// Mounting takes two frames, and the player subscribes to the joystick only then. The subscriber
// count shows this directly: 0 after the first frame, 1 after the second.
TEST_F(PlayerTest, RealDragSteersOnlyOnceTheAnimalIsRidden) {
    Load();
    Step(1, 1.0f / 60);
    EXPECT_FALSE(player->currentAnimal);
    EXPECT_EQ(joystick->onMove().subscriberCount(), 0) << "joystick input waits for the animal";
    Step(1, 1.0f / 60);
    ASSERT_TRUE(player->currentAnimal);
    EXPECT_EQ(joystick->onMove().subscriberCount(), 1);

    input->PointerDown(1, 600, 800);
    Step(1, 1.0f / 60);
    // Putting the finger down is enough to count as moving; no drag distance is needed.
    EXPECT_TRUE(player->IsPlayerMoving());
    input->PointerMove(1, 600, 1000);
    Step(1, 1.0f / 60);
    ExpectNear(Destination(), scenePlayerPosition + glm::vec3(0, 0, 1), 1e-3f);
    input->PointerUp(1, 600, 1000);
    Step(1, 1.0f / 60);
    EXPECT_FALSE(player->IsPlayerMoving());
}

// The two separate conditions under which steering is refused: a flag on the player and a state of
// the game controller.
enum class Block { CantMove, Upgrading };
std::ostream& operator<<(std::ostream& os, Block b) { return os << (b == Block::CantMove ? "cantMove" : "UPGRADING"); }

class Blocked : public PlayerTest, public ::testing::WithParamInterface<Block> {};

// The drag begins before the block is applied, so there is a moving flag to clear. If the end were
// dropped like the other phases, the player would still count as moving after the block with no
// finger on the screen. A new drag, in contrast, must not set the flag while blocked.
TEST_P(Blocked, InputIsDroppedButTheEndStillClearsMoving) {
    Start();
    player->OnMoveJoystick({0, 0}, e_Action::BEGAN);
    ASSERT_TRUE(player->IsPlayerMoving());
    player->OnMoveJoystick({1, 0}, e_Action::EXECUTING);
    const glm::vec3 set = Destination();
    if (GetParam() == Block::CantMove)
        player->cantMove = true;
    else
        game->currentState(StateGameplay::UPGRADING);

    player->OnMoveJoystick({0, 1}, e_Action::EXECUTING);
    EXPECT_EQ(Destination(), set);
    player->OnMoveJoystick({0, 1}, e_Action::ENDED);
    EXPECT_FALSE(player->IsPlayerMoving());
    // The moving flag and the animator are handled apart: the end clears the flag but leaves the
    // triggers alone.
    EXPECT_FALSE(Rider().IsTriggerSet("Idle")) << "no animator change while blocked";
    player->OnMoveJoystick({0, 0}, e_Action::BEGAN);
    EXPECT_FALSE(player->IsPlayerMoving());
}

INSTANTIATE_TEST_SUITE_P(Gates, Blocked, ::testing::Values(Block::CantMove, Block::Upgrading));

TEST_F(PlayerTest, WithoutAGameControllerThePlayerStaysPutAndSaysSo) {
    // The scene has saved data and an agent, so the game controller is the only thing steering
    // lacks. The builder stores the new player in the fixture's member, which the lines after
    // loading rely on.
    world->RegisterScene("NoGame", [this](engine::World& w) {
        w.CreateObject("DataManager")->AddComponent<DataManager>();
        engine::GameObject* body = w.CreateObject("Player");
        body->AddComponent<engine::NavAgent>();
        player = body->AddComponent<Player>();
    });
    ASSERT_TRUE(world->LoadScene("NoGame"));
    const glm::vec3 before = player->agent->destination();
    player->OnMoveJoystick({1, 0}, e_Action::EXECUTING);
    EXPECT_EQ(player->agent->destination(), before);
    EXPECT_TRUE(log.Contains("there is no game controller"));
}

// Holding also clears the moving flag, and releasing does not bring it back: a drag begun before
// the hold is forgotten.
TEST_F(PlayerTest, StopMovePlayerHoldsAndForgetsTheDrag) {
    Start();
    player->OnMoveJoystick({0, 0}, e_Action::BEGAN);
    player->StopMovePlayer(true);
    EXPECT_TRUE(player->cantMove);
    EXPECT_FALSE(player->IsPlayerMoving());
    player->StopMovePlayer(false);
    EXPECT_FALSE(player->cantMove);
}

// ---------------------------------------------------------------- animator

TEST_F(PlayerTest, DragPhasesSwitchWalkAndIdle) {
    Start();
    player->OnMoveJoystick({0, 0}, e_Action::BEGAN);
    EXPECT_TRUE(Rider().IsTriggerSet("Walk"));
    EXPECT_FALSE(Rider().IsTriggerSet("Idle"));
    // Each phase sets its own trigger and clears the opposite one. A Walk left set from the
    // beginning could otherwise still fire after the stop.
    player->OnMoveJoystick({0, 0}, e_Action::ENDED);
    EXPECT_TRUE(Rider().IsTriggerSet("Idle"));
    EXPECT_FALSE(Rider().IsTriggerSet("Walk"));
}

// The first argument takes the animator away. The moving flag is still kept up to date meanwhile,
// and on release it decides which trigger is set: Walk for a moving player, Idle for a standing
// one.
TEST_F(PlayerTest, SpellOwnsTheAnimatorUntilItGivesItBack) {
    Start();
    player->BlockAnimator(true, false);
    player->OnMoveJoystick({0, 0}, e_Action::BEGAN);
    EXPECT_TRUE(player->IsPlayerMoving());
    EXPECT_FALSE(Rider().IsTriggerSet("Walk"));
    player->BlockAnimator(false, false);
    EXPECT_TRUE(Rider().IsTriggerSet("Walk")) << "given back to a moving player";
    player->OnMoveJoystick({0, 0}, e_Action::ENDED);
    // The end of the drag has just set Idle. It is cleared so that the last check can only pass if
    // giving the animator back sets it again.
    Rider().ResetTrigger("Idle");
    player->BlockAnimator(true, false);
    player->BlockAnimator(false, false);
    EXPECT_TRUE(Rider().IsTriggerSet("Idle")) << "given back to a player standing still";
}

// The second argument asks for the carry. The finger is already up when the spell starts, so the
// direction has to be remembered from the last drag, and the destination has to be renewed each
// frame to stay one unit ahead of a player who keeps moving.
TEST_F(PlayerTest, SpellKeepsThePlayerWalkingAfterTheFingerLifts) {
    Start();
    player->OnMoveJoystick({0, 0}, e_Action::BEGAN);
    player->OnMoveJoystick({1, 0}, e_Action::EXECUTING);
    player->OnMoveJoystick({1, 0}, e_Action::ENDED);
    player->BlockAnimator(true, true);
    for (int i = 0; i < 3; ++i) {
        Step();
        ExpectNear(Destination(), Position() + glm::vec3(1, 0, 0));
    }
    player->BlockAnimator(false, false);
    // Read after the release; two more frames must leave it alone, which shows that nothing renews
    // the destination any more.
    const glm::vec3 last = Destination();
    Step(2);
    EXPECT_EQ(Destination(), last) << "the carry ends with the spell";
}

// ---------------------------------------------------------------- speed

class Speed : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        Start();
        // Base and current speed are both set to 10, so the expected speeds can be worked out by
        // hand and a test begins with nothing to recover from.
        player->playerBaseSpeed = 10;
        player->agent->speed = 10;
        player->onSpeedRecovered.Subscribe([this] { ++recoveries; });
    }
    float speed() const { return player->agent->speed; }
    // Counts the recovery signals. A speed that is merely correct again does not show whether the
    // signal came once, repeatedly or not at all.
    int recoveries = 0;
};

struct MultiplierCase {
    float rewardSpeed;
    // A signed change relative to the base, not a factor: -0.25 means three quarters of the base
    // speed, and 0.5 means one and a half times.
    float multiplier;
    float speed;
};
std::ostream& operator<<(std::ostream& os, const MultiplierCase& c) {
    return os << "reward " << c.rewardSpeed << ", multiplier " << c.multiplier;
}

class SpeedRules : public Speed, public ::testing::WithParamInterface<MultiplierCase> {};

// The reward is added after scaling and is not scaled itself. With a base of 10, a multiplier of
// -0.25 and a reward of 6, the speed is 10 * 0.75 + 6 = 13.5; scaling the sum would give 12.
TEST_P(SpeedRules, SpeedIsTheBaseScaledPlusTheReward) {
    const MultiplierCase c = GetParam();
    player->rewardSpeed = c.rewardSpeed;
    player->SetMultiplierSpeed(c.multiplier);
    EXPECT_FLOAT_EQ(speed(), c.speed);
}

INSTANTIATE_TEST_SUITE_P(Multipliers, SpeedRules,
                         ::testing::Values(MultiplierCase{0, -0.25f, 7.5f}, MultiplierCase{0, -0.6f, 4},
                                           MultiplierCase{0, 0.5f, 15}, MultiplierCase{6, -0.25f, 13.5f}));

// The second call comes two steps after the first and starts the second over. Three steps later,
// five after the first call, the player is still slow; the fourth step completes the second and
// restores the speed.
TEST_F(Speed, SlowDownLastsOneSecondAfterTheLastCall) {
    player->SetMultiplierSpeed(-0.25f);
    Step(2);
    player->SetMultiplierSpeed(-0.25f);
    Step(3);
    EXPECT_FLOAT_EQ(speed(), 7.5f);
    EXPECT_EQ(recoveries, 0);
    Step();
    EXPECT_FLOAT_EQ(speed(), 10);
    EXPECT_EQ(recoveries, 1) << "the animal is told once";
    Step(4);
    EXPECT_EQ(recoveries, 1);
}

// Nothing slowed the player here, yet after a second the speed is 10 + 6 = 16. A reward written
// straight into the field is thus picked up without a call to SetMultiplierSpeed.
TEST_F(Speed, RecoveryReturnsToTheBasePlusTheReward) {
    player->rewardSpeed = 6;
    Step(4);
    EXPECT_FLOAT_EQ(speed(), 16);
}

// While a spell holds the animator, a slow-down must be strictly below -0.5 to count: -0.3 and
// -0.5 leave the speed at 10, and -0.6 gives 10 * 0.4 = 4. Time spent held does not count towards
// recovery, so after eight held steps the full four are still needed from the release.
TEST_F(Speed, HeldSpeedOnlyLetsStrongSlowDownsThroughAndNeverRecovers) {
    player->BlockAnimator(true, false);
    player->SetMultiplierSpeed(-0.3f);
    EXPECT_FLOAT_EQ(speed(), 10);
    player->SetMultiplierSpeed(-0.5f);
    EXPECT_FLOAT_EQ(speed(), 10) << "-0.5 is not strong enough";
    player->SetMultiplierSpeed(-0.6f);
    EXPECT_FLOAT_EQ(speed(), 4);
    Step(8);
    EXPECT_FLOAT_EQ(speed(), 4) << "no recovery while held";
    player->BlockAnimator(false, false);
    Step(3);
    EXPECT_FLOAT_EQ(speed(), 4);
    Step();
    EXPECT_FLOAT_EQ(speed(), 10);
}

// ---------------------------------------------------------------- start point

struct StartCase {
    int level;
    bool scenePlace;
    // Compared only when scenePlace is false; otherwise the player stays where the scene put it
    // and this value is ignored.
    float z;
};
std::ostream& operator<<(std::ostream& os, const StartCase& c) { return os << "level " << c.level; }

class StartPoints : public PlayerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartPoints, SavedLevelPicksTheStart) {
    const StartCase c = GetParam();
    Load();
    // The level is saved between loading and the first step, because the player chooses its start
    // in that first step. Saved later, it would have no effect on the position checked here.
    data->SetInt(DataManager::LEVEL, c.level);
    Step();
    const glm::vec3 expected = c.scenePlace ? scenePlayerPosition : glm::vec3(0, 0, c.z);
    ExpectNear(Position(), expected);
    EXPECT_TRUE(log.Contains(
        fmt::format("Level : {} pos ({:.2f}, {:.2f}, {:.2f})", c.level, expected.x, expected.y, expected.z)));
}

// Levels 1 and 4 keep the scene's place. After that the start moves 160 units along z for three
// levels at a time: 5 to 7 share 150, 8 gives 310 and 11 gives 470, so the cases sit on the edges
// of the groups.
INSTANTIATE_TEST_SUITE_P(Levels, StartPoints,
                         ::testing::Values(StartCase{1, true, 0}, StartCase{4, true, 0}, StartCase{5, false, 150},
                                           StartCase{6, false, 150}, StartCase{7, false, 150}, StartCase{8, false, 310},
                                           StartCase{11, false, 470}));

// The level is 8, whose group starts at z = 310, and the player is moved to 330 first. Halfway
// through, z must lie clearly between the two, which tells a glide from a jump. The agent is off
// during the glide, since it would move the same transform, and it must be on again at the end or
// steering would stop working.
TEST_F(PlayerTest, ResetPosGlidesBackToTheStartOfTheGroupInOneSecond) {
    Load();
    data->SetInt(DataManager::LEVEL, 8);
    Step(2);
    ASSERT_TRUE(player->agent->Warp({6, 0, 330}));
    player->ResetPos();
    EXPECT_FALSE(player->agent->enabled()) << "the agent lets the tween move the player";
    Step(2);
    EXPECT_GT(Position().z, 310.5f);
    EXPECT_LT(Position().z, 329.5f);
    Step(2);
    ExpectNear(Position(), {0, 0, 310});
    EXPECT_TRUE(player->agent->enabled());
}

// On early levels the reset does not return to the scene's place, where the first frame left the
// player, but to the origin.
TEST_F(PlayerTest, ResetPosOnAnEarlyLevelGoesToTheOrigin) {
    Load();
    data->SetInt(DataManager::LEVEL, 3);
    Step(2);
    player->ResetPos();
    Step(4);
    ExpectNear(Position(), {0, 0, 0});
}

// ---------------------------------------------------------------- species

TEST_F(PlayerTest, FirstFrameRidesThePreviousSpeciesAfterAMoment) {
    // The species is saved before the first step because the player reads it when it starts. That
    // step only logs the activation; the animal itself appears one step later.
    Load();
    data->SetPreviousAnimal(AnimalType::SHEEP);
    Step(1);
    EXPECT_FALSE(player->currentAnimal);
    EXPECT_TRUE(log.Contains("Activate"));
    Step(1);
    ASSERT_TRUE(player->currentAnimal);
    EXPECT_EQ(player->currentAnimal->myType, AnimalType::SHEEP);
    EXPECT_EQ(&player->transform().GetChild(0)->gameObject(), &player->currentAnimal->gameObject());
}

TEST_F(PlayerTest, ChangeToAnimalSwapsTheFirstChildAndSavesTheSpecies) {
    Start();
    engine::Ref<RiddenAnimal> cow = player->currentAnimal;
    // A second child, added to show what a change leaves alone.
    world->CreateObject("Saddle", &player->transform());
    std::vector<AnimalType> changes;
    std::vector<AnimalType> spells;
    player->onPlayerAnimalChange.Subscribe([&](AnimalType t) { changes.push_back(t); });
    player->onChangeSpell.Subscribe([&](RiddenAnimal& a) { spells.push_back(a.myType); });

    player->ChangeToAnimal(AnimalType::TIGER);
    // The reference turns false when its object is destroyed, so this checks the moment of
    // destruction without touching the dead animal.
    EXPECT_FALSE(cow) << "the old animal is destroyed at once";
    ASSERT_TRUE(player->currentAnimal);
    EXPECT_EQ(player->currentAnimal->myType, AnimalType::TIGER);
    // The new animal must take index 0 again. The next change removes the first child, so an
    // animal appended after the saddle would survive while the saddle was destroyed.
    EXPECT_EQ(&player->transform().GetChild(0)->gameObject(), &player->currentAnimal->gameObject());
    EXPECT_EQ(player->transform().childCount(), 2) << "only the first child goes";
    EXPECT_EQ(changes, std::vector<AnimalType>{AnimalType::TIGER});
    EXPECT_EQ(spells, std::vector<AnimalType>{AnimalType::TIGER});
    EXPECT_EQ(data->GetPreviousAnimal(), AnimalType::TIGER);
    EXPECT_TRUE(log.Contains("Changed to TIGER"));
}

// The template is looked for before anything is torn down. A missing one therefore leaves the old
// animal, the saved species and the listeners untouched, instead of a player with nothing to ride.
TEST_F(PlayerTest, SpeciesWithoutTemplateChangesNothing) {
    Start();
    // Templates are indexed by the numeric value of the species.
    player->animalTemplates[static_cast<size_t>(AnimalType::DONKEY)].clear();
    engine::Ref<RiddenAnimal> cow = player->currentAnimal;
    int changes = 0;
    player->onPlayerAnimalChange.Subscribe([&](AnimalType) { ++changes; });
    player->ChangeToAnimal(AnimalType::DONKEY);
    EXPECT_TRUE(log.Contains("no animal template for species DONKEY"));
    EXPECT_TRUE(cow);
    EXPECT_EQ(player->currentAnimal, cow);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(data->GetPreviousAnimal(), AnimalType::COW);
}

// Levels are stored per species, and an upgrade of any species reaches the player, who has to
// compare it with the ridden one before growing.
TEST_F(PlayerTest, LevelUpGrowsOnlyTheRiddenSpecies) {
    Start();
    int grown = 0;
    player->onCurrentAnimalLevelUp.Subscribe([&](RiddenAnimal&) { ++grown; });
    const int level = player->currentAnimal->GetLevelAnimal();
    data->UpgradeLevelAnimal(AnimalType::TIGER);
    EXPECT_EQ(player->currentAnimal->GetLevelAnimal(), level);
    EXPECT_EQ(grown, 0);
    data->UpgradeLevelAnimal(AnimalType::COW);
    EXPECT_EQ(player->currentAnimal->GetLevelAnimal(), level + 1);
    EXPECT_EQ(grown, 1);
}

// ---------------------------------------------------------------- grass, herd and HUD hooks

struct StrengthCase {
    int level;
    float spy;
};
std::ostream& operator<<(std::ostream& os, const StrengthCase& c) { return os << "level " << c.level; }

class PreviousStrength : public PlayerTest, public ::testing::WithParamInterface<StrengthCase> {};

// The value is the strength of the field just before the current level, strengths[level - 2]:
// level 2 gives the first entry, 10, and level 5 the fourth, 40. Level 1 has no field before it
// and level 9 would need an eighth entry, so both leave -1.
TEST_P(PreviousStrength, FieldsBelowTheLevelCountAsEaten) {
    const StrengthCase c = GetParam();
    Load();
    auto* fields = world->CreateObject("Grass")->AddComponent<FakeFields>();
    fields->strengths = {10, 20, 30, 40};
    // The field list must be registered before the first step, in which the player looks up the
    // strength.
    Registry::Of(*world).Set<FieldList>(fields, fields);
    data->SetInt(DataManager::LEVEL, c.level);
    Step();
    EXPECT_EQ(player->spyPreviousStrenghtChew, c.spy);
}

INSTANTIATE_TEST_SUITE_P(Levels, PreviousStrength,
                         ::testing::Values(StrengthCase{1, -1}, StrengthCase{2, 10}, StrengthCase{5, 40},
                                           StrengthCase{9, -1}));  // beyond the fields: none known

// The player owns the list but does not create babies itself: it raises one request per saved baby
// and the listener adds to the list. The count is shown once, after the last request, and not
// while the herd is being filled.
TEST_F(PlayerTest, SavedHerdIsRequestedAsThePreviousSpecies) {
    Load();
    data->SetLittleAnimalNumber(3);
    data->SetPreviousAnimal(AnimalType::UNICORN);
    std::vector<AnimalType> requested;
    std::vector<int> shown;
    player->onBabyRequested.Subscribe([&](AnimalType t) {
        requested.push_back(t);
        player->babies.emplace_back();
    });
    player->onShowBabiesNumber.Subscribe([&](int n) { shown.push_back(n); });
    Step();
    EXPECT_EQ(requested, std::vector<AnimalType>(3, AnimalType::UNICORN));
    EXPECT_EQ(shown, std::vector<int>{3});
}

TEST_F(PlayerTest, TheHerdCounterShowsTheRestoredHerd) {
    Load();
    // The counter listens to the player from its creation on.
    auto* text = engine::ui::CreateUIObject(*world, "Text")->AddComponent<engine::ui::Text>();
    engine::GameObject* holder = world->CreateObject("Counter");
    // Kept inactive until textNumber is set, so the component does not wake without its text. It
    // is active again before the first step, in which the restored count is announced.
    holder->SetActive(false);
    holder->AddComponent<Tarvek::UIBabiesNumber>()->textNumber = text;
    holder->SetActive(true);
    data->SetLittleAnimalNumber(2);
    player->onBabyRequested.Subscribe([&](AnimalType) { player->babies.emplace_back(); });
    Step();
    EXPECT_EQ(text->text(), "2");
}

// Nobody listens to the requests here, so no baby can appear. The saved number is reported in the
// log instead of vanishing unnoticed.
TEST_F(PlayerTest, SavedHerdWithoutAHerdIsNamed) {
    Load();
    data->SetLittleAnimalNumber(2);
    Step();
    EXPECT_TRUE(log.Contains("2 saved babies but no herd is connected"));
}

// The two sizes tell the moments apart: 4 is saved on pausing, the 6 set during the pause is not
// saved on resuming, and quitting writes it.
TEST_F(PlayerTest, PausingSavesTheHerdSizeAndResumingDoesNot) {
    Start();
    player->babies.resize(4);
    world->SetPaused(true);
    EXPECT_EQ(data->GetLittleAnimalNumber(), 4);
    player->babies.resize(6);
    world->SetPaused(false);
    EXPECT_EQ(data->GetLittleAnimalNumber(), 4);
    world->Quit();
    EXPECT_EQ(prefs->GetInt(std::string(DataManager::LITTLEANIMALNUMBER) + "1"), 6) << "saved on quit";
}

// A store that counts the writes that reach it, key by key (an unchanged value never does).
class CountingStore final : public engine::storage::CachedPrefs {
public:
    // Counts by key, so writes of other saved values do not blur the count for the herd.
    std::map<std::string, int, std::less<>> writes;
    void Save() override {}

protected:
    bool StoreValue(std::string_view key, const engine::storage::PrefView&) override {
        // Reached only when the cache passes a changed value on, so this counts real writes and
        // not calls to the setters.
        ++writes[std::string(key)];
        return true;
    }
    bool EraseValue(std::string_view) override { return true; }
    bool EraseAll() override { return true; }
};

class HerdSaving : public SceneFixture {
protected:
    static constexpr float kDt = 1.0f / 60;
    static constexpr int kFramesPerSecond = 60;
    const std::string key = std::string(DataManager::LITTLEANIMALNUMBER) + "1";
    // A plain view of the store that prefs owns, valid as long as prefs is not replaced.
    CountingStore* store = nullptr;

    // The store is exchanged in the constructor because GoogleTest runs SetUp after it, so
    // everything built there already uses the counting store. The pointer is taken before the
    // move, which empties the local owner.
    HerdSaving() {
        auto counting = std::make_unique<CountingStore>();
        store = counting.get();
        prefs = std::move(counting);
    }
    // The default of -1 tells a herd never saved from a saved herd of zero.
    int Saved() const { return prefs->GetInt(key, -1); }
    int Writes() const {
        const auto it = store->writes.find(key);
        return it == store->writes.end() ? 0 : it->second;
    }
};

class HerdSavingAtTimeScale : public HerdSaving, public ::testing::WithParamInterface<float> {};

TEST_P(HerdSavingAtTimeScale, AHerdGrowingEveryFrameIsSavedWithinASecondAndAtMostOnceASecond) {
    Start();
    world->time().SetTimeScale(GetParam());
    // Starting the level may already have written the herd, so the limits below apply to the
    // difference from here.
    const int before = Writes();
    std::vector<int> sizes;
    for (int f = 0; f < 3 * kFramesPerSecond; ++f) {
        player->babies.emplace_back();
        Step(1, kDt);
        // sizes[f] is the herd after frame f, which lets a later frame be compared with what the
        // herd was a second earlier.
        sizes.push_back(static_cast<int>(player->babies.size()));
        // One frame of slack: a second of frames may end just past the frame that reached it.
        if (f > kFramesPerSecond) {
            // At 60 frames a second the save may lag by 61 frames. In frame 61, the first one
            // checked, it must hold at least sizes[0], which is 1.
            ASSERT_GE(Saved(), sizes[f - kFramesPerSecond - 1]) << "frame " << f;
        }
    }
    EXPECT_GE(Writes() - before, 2);
    EXPECT_LE(Writes() - before, 3) << "one write a second at most";
    // The herd no longer grows here, so its last size has to be saved by the timer alone, which
    // may take one more write.
    Step(kFramesPerSecond + 1, kDt);
    EXPECT_EQ(Saved(), sizes.back()) << "a second after the last change the save has it";
    EXPECT_LE(Writes() - before, 4);
}

// Real time: neither a slowed nor a frozen game clock holds the save back.
INSTANTIATE_TEST_SUITE_P(Scales, HerdSavingAtTimeScale, ::testing::Values(1.0f, 0.25f, 0.0f));

// The restored herd has the size already saved, so five seconds of regular saving change nothing
// and the single write is the one made by SetLittleAnimalNumber above.
TEST_F(HerdSaving, AHerdThatStaysPutIsNotWrittenAgain) {
    Load();
    data->SetLittleAnimalNumber(3);
    player->onBabyRequested.Subscribe([&](AnimalType) { player->babies.emplace_back(); });
    Step(5 * kFramesPerSecond, kDt);
    EXPECT_EQ(Saved(), 3);
    EXPECT_EQ(Writes(), 1) << "only the test's own";
}

// With no herd connected the player's list stays empty while the save says 2. Writing the list's
// size would replace the player's saved herd with 0, and three seconds leave time for several such
// saves.
TEST_F(HerdSaving, ASavedHerdNoHerdTookIsNotOverwrittenWhilePlaying) {
    Load();
    data->SetLittleAnimalNumber(2);
    Step(3 * kFramesPerSecond, kDt);
    EXPECT_EQ(Saved(), 2);
}

// The key is held for three frames and yet asks once, so the press itself counts and not the held
// state. Only after a release does the next press ask again, which makes two in all.
TEST_F(PlayerTest, DeveloperKeyCAsksForOneCowPerPress) {
    Start();
    std::vector<AnimalType> requested;
    player->onBabyRequested.Subscribe([&](AnimalType t) { requested.push_back(t); });
    input->KeyDown(engine::Key::C);
    Step(3);
    input->KeyUp(engine::Key::C);
    Step();
    input->KeyDown(engine::Key::C);
    Step();
    EXPECT_EQ(requested, std::vector<AnimalType>(2, AnimalType::COW));
}

// NONE is filtered out before the signal, so listeners need no case for it; the others arrive in
// the order of the calls.
TEST_F(PlayerTest, BonusesOtherThanNoneAreHandedOn) {
    Start();
    std::vector<BonusType> bonuses;
    player->onActivateBonus.Subscribe([&](BonusType t) { bonuses.push_back(t); });
    player->ActivateBonus(BonusType::NONE);
    player->ActivateBonus(BonusType::FIRE);
    player->ActivateBonus(BonusType::RESCUE_ANIMAL);
    EXPECT_EQ(bonuses, (std::vector<BonusType>{BonusType::FIRE, BonusType::RESCUE_ANIMAL}));
    std::vector<AnimalType> banners;
    player->onShowUiUnlock.Subscribe([&](AnimalType t) { banners.push_back(t); });
    player->ShowUiUnlock(AnimalType::DONKEY);
    EXPECT_EQ(banners, std::vector<AnimalType>{AnimalType::DONKEY});
}

// ---------------------------------------------------------------- stars

TEST_F(PlayerTest, FirstStarOpensBuildingOneAfterOneAndAHalfSeconds) {
    // Six steps make up the second and a half: nothing has opened after five, and the sixth opens
    // building 1. The second star is still created, but eight more steps add no unlock, because
    // only the first star starts the delay.
    Start();
    player->AddAStar();
    EXPECT_EQ(CountObjectsNamed("Star"), 1);
    Step(5);
    EXPECT_TRUE(game->unlocks.empty());
    Step();
    EXPECT_EQ(game->unlocks, (std::vector<std::pair<int, bool>>{{1, true}}));

    player->AddAStar();
    Step(8);
    EXPECT_EQ(CountObjectsNamed("Star"), 2);
    EXPECT_EQ(game->unlocks.size(), 1u) << "only the first star of a run";
}

TEST_F(PlayerTest, FirstStarLeavesAnUnlockedBuildingOneAlone) {
    Start();
    data->SetBuildingUnlock(1, true);
    player->AddAStar();
    // The building is locked again before the second star. If that star, or the end of a delay,
    // looked at the lock anew, it would find the building closed and open it; the decision taken
    // at the first star has to stand.
    data->SetBuildingUnlock(1, false);
    player->AddAStar();
    Step(8);
    EXPECT_TRUE(game->unlocks.empty()) << "the first star decided, and the building was open then";
    EXPECT_EQ(CountObjectsNamed("Star"), 2);
}

}  // namespace
}  // namespace player_test
