// The camera rig: priorities of the views, the trigger volumes between town and fields, the shake,
// the building-unlock zoom and the objects that face the camera.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/physics/collider.h"
#include "game/player/look_at_cam.h"
#include "game/player/trigger_cam.h"
#include "scene_fixture.h"

namespace player_test {
namespace {

// Adds to the scene fixture a way to ask which view wins and a buildings manager that can be
// connected on demand. Tests call Load themselves, so they can change the fixture's settings
// first.
class Rig : public SceneFixture {
protected:
    // Asks the camera brain, not the rig, so a test sees the view that would really be shown.
    VirtualCamera* Live() { return engine::render::CameraBrain::HighestPriority(*world); }
    // Creates entrances 0 to 2, so index 7 in a later test has none. The rig and the trigger
    // volumes find the manager through the registry; until this is called there is none. myState 0
    // stands for the first stretch and 1 for the second, which decides whether a down volume
    // reacts.
    FakeBuildings* ConnectBuildings(int myState = 0) {
        auto* buildings = world->CreateObject("Buildings")->AddComponent<FakeBuildings>();
        for (int i = 0; i < 3; ++i)
            buildings->entrances.emplace_back(world->CreateObject("Entrance " + std::to_string(i)));
        buildings->myState = myState;
        Registry::Of(*world).Set<BuildingRow>(buildings, buildings);
        return buildings;
    }
};

TEST_F(Rig, OpensOnTheTownViewAndHandsTheEventMaskToTheCamera) {
    Load();
    EXPECT_EQ(cam->currentPos, CameraPos::LARGE);
    EXPECT_EQ(camTown->priority(), Cam::kLivePriority);
    EXPECT_EQ(camPlaying->priority(), Cam::kStandbyPriority);
    EXPECT_EQ(camUpgrading->priority(), Cam::kStandbyPriority);
    EXPECT_EQ(Live(), camTown);
    EXPECT_EQ(camera->eventMask, inputLayers.value);
}

// The target view and the priorities the three main cameras must have after the transition.
struct PriorityCase {
    CameraPos to;
    int playing, upgrading, town;
};
// Lets gtest print the view's name when a case fails, not the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const PriorityCase& c) { return os << Name(c.to); }

class RigPriorities : public Rig, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(RigPriorities, TransitionSetsTheThreeMainViews) {
    const PriorityCase c = GetParam();
    Load();
    // Gives the unlock camera a known priority that loses to the live main view, so Live() can
    // only be one of the three and any change to it would be noticed.
    camUnlock->SetPriority(Cam::kUnlockDonePriority);
    cam->TransitionTo(c.to);
    EXPECT_EQ(cam->currentPos, c.to);
    EXPECT_EQ(camPlaying->priority(), c.playing);
    EXPECT_EQ(camUpgrading->priority(), c.upgrading);
    EXPECT_EQ(camTown->priority(), c.town);
    EXPECT_EQ(camUnlock->priority(), Cam::kUnlockDonePriority) << "the unlock view is not touched";
    VirtualCamera* expected = c.to == CameraPos::PLAYING   ? camPlaying
                              : c.to == CameraPos::UPGRADE ? camUpgrading
                                                           : camTown;
    EXPECT_EQ(Live(), expected);
}

// Each row gives one camera 20 and the other two 5, so the highest priority is never a tie.
INSTANTIATE_TEST_SUITE_P(Views, RigPriorities,
                         ::testing::Values(PriorityCase{CameraPos::PLAYING, 20, 5, 5},
                                           PriorityCase{CameraPos::UPGRADE, 5, 20, 5},
                                           PriorityCase{CameraPos::LARGE, 5, 5, 20}));

TEST_F(Rig, WithoutAStationViewOnlyTheStationTransitionComplains) {
    // Must come before Load, which sets up the cameras according to this flag.
    withUpgradingCamera = false;
    Load();
    cam->TransitionTo(CameraPos::PLAYING);
    EXPECT_EQ(Live(), camPlaying);
    cam->TransitionTo(CameraPos::LARGE);
    EXPECT_EQ(Live(), camTown);
    // Moving between the other two views must not mention the missing camera; only asking for it
    // does.
    EXPECT_FALSE(log.Contains("camUpgrading"));
    cam->TransitionTo(CameraPos::UPGRADE);
    EXPECT_TRUE(log.Contains("TransitionTo(UPGRADE) needs camUpgrading"));
    // The requested position is recorded even though there is no camera to take it.
    EXPECT_EQ(cam->currentPos, CameraPos::UPGRADE);
}

// ---------------------------------------------------------------- shake

TEST_F(Rig, ShakeHoldsItsGainForItsDurationThenStops) {
    Load();
    cam->ApplyShake(2, 0.5f);
    // The gain is set by the call itself, before any step, and on the playing camera although the
    // town view is live.
    EXPECT_EQ(camPlaying->noise.amplitudeGain, 2);
    Step(1, 0.25f);
    EXPECT_EQ(camPlaying->noise.amplitudeGain, 2);
    Step(1, 0.25f);
    EXPECT_EQ(camPlaying->noise.amplitudeGain, 0) << "stops when the duration is reached exactly";
    // The timer counts up from 0 to timerShakeMax: 0.25 s is still below 0.5 and shakes, 0.5 s is
    // not and stops. Later steps leave it at the maximum.
    EXPECT_EQ(cam->timerShake, 0.5f);
    EXPECT_EQ(cam->timerShakeMax, 0.5f);
    Step(2, 0.25f);
    EXPECT_EQ(cam->timerShake, 0.5f) << "clamped";
}

TEST_F(Rig, SecondShakeRestartsTheTimerWithItsOwnValues) {
    Load();
    cam->ApplyShake(2, 0.5f);
    Step(1, 0.25f);
    cam->ApplyShake(3, 0.5f);
    EXPECT_EQ(cam->timerShake, 0);
    // The first shake would end here, 0.5 s after it began. The second has run for only 0.25 s and
    // goes on until the next step.
    Step(1, 0.25f);
    EXPECT_EQ(camPlaying->noise.amplitudeGain, 3) << "the first shake's end no longer counts";
    Step(1, 0.25f);
    EXPECT_EQ(camPlaying->noise.amplitudeGain, 0);
}

TEST_F(Rig, ShakeOfNoDurationLeavesTheNoiseOff) {
    Load();
    cam->ApplyShake(2, 0);
    // With a maximum of 0 the timer is at its end from the start, so one step is enough to find
    // the gain at 0.
    Step();
    EXPECT_EQ(camPlaying->noise.amplitudeGain, 0);
}

// ---------------------------------------------------------------- building unlock

TEST_F(Rig, UnlockViewOverridesEveryMainViewUntilTheReturn) {
    Load();
    FakeBuildings* buildings = ConnectBuildings();
    cam->TransitionTo(CameraPos::PLAYING);
    // Takes the follow target away, so the check after the return proves that the rig puts the
    // player back.
    camPlaying->SetFollow(nullptr);

    cam->ZoomOnBuildingUnlock(1);
    EXPECT_EQ(camUnlock->priority(), Cam::kUnlockLivePriority);
    EXPECT_EQ(camUnlock->follow(), buildings->entrances[1].get());
    // Changes only the main cameras' priorities. The unlock view stays on top, and the choice made
    // here shows once it steps down.
    cam->TransitionTo(CameraPos::LARGE);
    Step();
    EXPECT_EQ(Live(), camUnlock);

    cam->ReturnToGameAfterUnlock();
    EXPECT_EQ(camUnlock->priority(), Cam::kUnlockDonePriority);
    EXPECT_EQ(camPlaying->follow(), &player->gameObject());
    EXPECT_EQ(Live(), camTown) << "the main view with priority 20";
    cam->TransitionTo(CameraPos::PLAYING);
    EXPECT_EQ(Live(), camPlaying);
}

TEST_F(Rig, ZoomWithoutBuildingsOrEntranceIsNamed) {
    Load();
    // The two failures are told apart by their messages: first there is no manager at all, then
    // there is one without an entrance 7. Neither may set a follow target.
    cam->ZoomOnBuildingUnlock(0);
    EXPECT_TRUE(log.Contains("ZoomOnBuildingUnlock(0) has no buildings manager"));
    ConnectBuildings();
    cam->ZoomOnBuildingUnlock(7);
    EXPECT_TRUE(log.Contains("building 7 has no entrance"));
    EXPECT_EQ(camUnlock->follow(), nullptr);
}

TEST_F(Rig, DestroyedBuildingsManagerIsNoLongerAsked) {
    Load();
    FakeBuildings* buildings = ConnectBuildings();
    ASSERT_EQ(cam->buildings(), buildings);
    world->DestroyImmediate(&buildings->gameObject());
    // Must give null and not a pointer to the destroyed component, so callers can test the result
    // before using it.
    EXPECT_EQ(cam->buildings(), nullptr);
}

// ---------------------------------------------------------------- trigger volumes

class Triggers : public Rig {
protected:
    // The volume's centre along z. The walker is placed at 45 on the town side, at 50 inside, or
    // at 55 on the field side.
    static constexpr float kVolumeZ = 50;
    engine::GameObject* walker = nullptr;
    TriggerCam* trigger = nullptr;

    // Loads the scene, then adds a trigger volume and a walker with a collider and a kinematic
    // body. It ends with the walker outside at 45, so that the next WalkTo(kVolumeZ) is an entry.
    // The walker's name matters: the volume reacts to "Player" and ignores "Cow", though both are
    // built alike.
    void Build(bool isTriggerDown, const char* walkerName = "Player") {
        Load();
        engine::GameObject* volume = world->CreateObject("TriggerCam");
        volume->transform().SetPosition({0, 0, kVolumeZ});
        volume->AddComponent<engine::BoxCollider>(glm::vec3(40, 4, 2))->SetTrigger(true);
        trigger = volume->AddComponent<TriggerCam>();
        trigger->isTriggerDown = isTriggerDown;
        walker = world->CreateObject(walkerName);
        walker->AddComponent<engine::SphereCollider>(0.5f);
        walker->AddComponent<engine::KinematicBody>();
        WalkTo(kVolumeZ - 5);
    }
    // Jumps straight to z and runs one short step, in which the physics can notice that the walker
    // entered or left the volume.
    void WalkTo(float z) {
        walker->transform().SetPosition({0, 0, z});
        Step(1, 0.02f);
    }
};

struct EnterCase {
    const char* name;
    bool isTriggerDown;
    int myState;
    CameraPos before;
    CameraPos after;
};

class TriggerEnter : public Triggers, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(TriggerEnter, TogglesByTheTable) {
    const EnterCase c = GetParam();
    Build(c.isTriggerDown);
    ConnectBuildings(c.myState);
    // Set while the walker is still outside, so the entry starts from this view.
    cam->TransitionTo(c.before);
    WalkTo(kVolumeZ);
    EXPECT_EQ(cam->currentPos, c.after);
}

// On entry a plain volume turns the town view into the playing view and any other view into the
// town view. A down volume does the same for the views tested, but only with myState 1; with 0 it
// leaves the view alone.
INSTANTIATE_TEST_SUITE_P(
    Table, TriggerEnter,
    ::testing::Values(EnterCase{"TownToField", false, 0, CameraPos::LARGE, CameraPos::PLAYING},
                      EnterCase{"FieldToTown", false, 0, CameraPos::PLAYING, CameraPos::LARGE},
                      EnterCase{"StationToTown", false, 0, CameraPos::UPGRADE, CameraPos::LARGE},
                      EnterCase{"DownOnFirstStretchStaysSilent", true, 0, CameraPos::LARGE, CameraPos::LARGE},
                      EnterCase{"DownOnSecondStretchToggles", true, 1, CameraPos::LARGE, CameraPos::PLAYING},
                      EnterCase{"DownOnSecondStretchBackToTown", true, 1, CameraPos::PLAYING, CameraPos::LARGE}),
    [](const ::testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.name); });

struct ExitCase {
    const char* name;
    bool isTriggerDown;
    int myState;
    CameraPos atExit;
    float leaveZ;
    CameraPos after;
};

class TriggerExit : public Triggers, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(TriggerExit, OnlyEverSwitchesTownToFieldOnTheFieldSide) {
    const ExitCase c = GetParam();
    Build(c.isTriggerDown);
    ConnectBuildings(c.myState);
    WalkTo(kVolumeZ);
    // Entering may already have switched the view, so the starting view for the exit is set only
    // once the walker is inside.
    cam->TransitionTo(c.atExit);
    WalkTo(c.leaveZ);
    EXPECT_EQ(cam->currentPos, c.after);
}

// Leaving changes the view only if it is LARGE, and only on one side: a plain volume needs z above
// 50, as with 55, while a down volume needs z below 50, as with 45, and the second stretch.
INSTANTIATE_TEST_SUITE_P(
    Table, TriggerExit,
    ::testing::Values(ExitCase{"PlainLeftFieldSide", false, 0, CameraPos::LARGE, 55, CameraPos::PLAYING},
                      ExitCase{"PlainLeftTownSide", false, 0, CameraPos::LARGE, 45, CameraPos::LARGE},
                      ExitCase{"PlainNeverBackToTown", false, 0, CameraPos::PLAYING, 55, CameraPos::PLAYING},
                      ExitCase{"DownLeftBelowOnSecondStretch", true, 1, CameraPos::LARGE, 45, CameraPos::PLAYING},
                      ExitCase{"DownLeftBelowOnFirstStretch", true, 0, CameraPos::LARGE, 45, CameraPos::LARGE},
                      ExitCase{"DownLeftAbove", true, 1, CameraPos::LARGE, 55, CameraPos::LARGE},
                      ExitCase{"DownFromStationView", true, 1, CameraPos::UPGRADE, 45, CameraPos::UPGRADE}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST_F(Triggers, OtherCollidersAreIgnored) {
    Build(false, "Cow");
    WalkTo(kVolumeZ);
    WalkTo(kVolumeZ + 5);
    EXPECT_EQ(cam->currentPos, CameraPos::LARGE);
}

TEST_F(Triggers, DownVolumeWithoutBuildingsTakesTheFirstStretchAndSaysSo) {
    Build(true);
    // With no manager to ask, the volume behaves as if myState were 0, so the entry does not
    // toggle the view.
    WalkTo(kVolumeZ);
    EXPECT_EQ(cam->currentPos, CameraPos::LARGE);
    EXPECT_TRUE(log.Contains("no buildings manager is connected"));
}

// ---------------------------------------------------------------- the view play starts on

struct StartViewCase {
    int level;
    CameraPos view;
};
std::ostream& operator<<(std::ostream& os, const StartViewCase& c) { return os << "level " << c.level; }

class StartView : public Rig, public ::testing::WithParamInterface<StartViewCase> {};

// From level 5 play starts on the fields without crossing a trigger; earlier it starts in the town.
TEST_P(StartView, FollowsThePlayerWhenPlayStartsOnTheFields) {
    const StartViewCase c = GetParam();
    Load();
    // Stored after Load, so the rig has to pick the view during the step, not while the scene is
    // built.
    data->SetInt(DataManager::LEVEL, c.level);
    Step();
    EXPECT_EQ(cam->currentPos, c.view);
    EXPECT_EQ(Live(), c.view == CameraPos::PLAYING ? camPlaying : camTown);
}

// 4 and 5 are the two sides of the limit; 1 and 8 lie well away from it.
INSTANTIATE_TEST_SUITE_P(Levels, StartView,
                         ::testing::Values(StartViewCase{1, CameraPos::LARGE}, StartViewCase{4, CameraPos::LARGE},
                                           StartViewCase{5, CameraPos::PLAYING}, StartViewCase{8, CameraPos::PLAYING}));

// ---------------------------------------------------------------- objects facing the camera

TEST_F(Rig, LookAtCamTurnsTowardsTheFollowViewOrRemovesItself) {
    Load();
    // Without damping the camera does not trail behind its target, so the direction measured below
    // is not taken in the middle of a movement.
    camPlaying->followDamping = 0;
    engine::GameObject* idle = world->CreateObject("Sign");
    idle->AddComponent<LookAtCam>();
    engine::GameObject* facing = world->CreateObject("Billboard");
    facing->AddComponent<LookAtCam>()->activeInUpdate = true;
    Step(2);
    // Only the component goes; the sign object itself stays and can still be asked.
    EXPECT_EQ(idle->GetComponent<LookAtCam>(), nullptr);
    const glm::vec3 toCamera = glm::normalize(camPlaying->transform().position() - facing->transform().position());
    const glm::vec3 forward = facing->transform().forward();
    // Both vectors have length 1, so a dot product of 1 means they point the same way. The
    // direction is taken to the playing camera, even though the town view is live.
    EXPECT_NEAR(glm::dot(forward, toCamera), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace player_test
