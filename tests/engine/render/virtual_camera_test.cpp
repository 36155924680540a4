/*
 * Steps a small world frame by frame and checks which virtual camera a CameraBrain shows and where
 * its view ends up. The brain takes the enabled virtual camera with the highest priority, then
 * cuts or blends its own object, which also carries the real Camera, to that pose. The view
 * changes only while the world steps, so the tests alter something, run frames and then read the
 * brain's transform. HighestPriority answers at once, without a step.
 */
#include "engine/render/virtual_camera.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"

using engine::render::CameraBrain;
using engine::render::VirtualCamera;

namespace {

// Sixty of these steps make one second, which the frame counts in the blend tests rely on.
constexpr float kFrame = 1.0f / 60;

struct Rig : testing::Test {
    engine::World world;
    CameraBrain* brain = nullptr;
    engine::GameObject* target = nullptr;

    void SetUp() override {
        auto* cam = world.CreateObject("Main Camera");
        cam->AddComponent<engine::render::Camera>();
        brain = cam->AddComponent<CameraBrain>();
        target = world.CreateObject("target");
    }
    // Damping is off so that a camera reaches its pose within one frame; tests of damping turn it
    // back on. Setting a priority counts as raising it, so among equals the camera made last wins.
    VirtualCamera* Virtual(const char* name, int priority, glm::vec3 at) {
        auto* o = world.CreateObject(name);
        o->transform().SetPosition(at);
        auto* v = o->AddComponent<VirtualCamera>();
        v->followDamping = 0;
        v->SetPriority(priority);
        return v;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
    glm::vec3 View() { return brain->transform().position(); }
};

}  // namespace

TEST_F(Rig, HighestPriorityIsLiveAndTheFirstViewCuts) {
    auto* low = Virtual("low", 5, {0, 0, 0});
    auto* high = Virtual("high", 20, {10, 0, 0});
    Frames(1);
    EXPECT_EQ(brain->liveCamera(), high);
    EXPECT_FALSE(brain->isBlending()) << "nothing to blend from on the first frame";
    EXPECT_NEAR(View().x, 10, 1e-4);
    (void)low;
}

TEST_F(Rig, TieGoesToTheMostRecentlyRaised) {
    auto* a = Virtual("a", 20, {0, 0, 0});
    auto* b = Virtual("b", 20, {5, 0, 0});
    EXPECT_EQ(CameraBrain::HighestPriority(world), b);
    // The value does not change, yet the call still moves this camera ahead of its equal.
    a->SetPriority(20);  // re-set counts as raised now
    EXPECT_EQ(CameraBrain::HighestPriority(world), a);
    b->SetPriority(5);
    b->SetPriority(20);
    EXPECT_EQ(CameraBrain::HighestPriority(world), b);
}

TEST_F(Rig, DisabledOrDestroyedCamerasDropOut) {
    auto* a = Virtual("a", 20, {0, 0, 0});
    auto* b = Virtual("b", 5, {5, 0, 0});
    a->SetEnabled(false);
    EXPECT_EQ(CameraBrain::HighestPriority(world), b);
    a->SetEnabled(true);
    EXPECT_EQ(CameraBrain::HighestPriority(world), a);
    world.Destroy(&a->gameObject());
    Frames(1);  // destroyed at the end of this frame, after the brain has looked
    EXPECT_EQ(CameraBrain::HighestPriority(world), b);
    // The brain chooses its live camera during a step, so it takes one more frame to turn to the
    // survivor.
    Frames(1);
    EXPECT_EQ(brain->liveCamera(), b);
}

TEST_F(Rig, ChangeBlendsWithEaseInOutOverTheDefaultTime) {
    auto* a = Virtual("a", 20, {0, 0, 0});
    auto* b = Virtual("b", 5, {10, 0, 0});
    // Makes the first camera live; without this frame the second would be the first view and would
    // cut instead of blending.
    Frames(1);
    b->SetPriority(30);
    Frames(1);
    EXPECT_TRUE(brain->isBlending());
    const float early = View().x;
    EXPECT_GT(early, 0.0f);
    // A linear blend would already stand at 10 / 60 = 0.17 after one frame, so this limit tells an
    // eased start from a straight one.
    EXPECT_LT(early, 0.1f) << "ease in: slow start";
    Frames(29);  // half of the one-second blend
    EXPECT_NEAR(View().x, 5.0f, 0.3f);
    // Adds up to 61 frames, one more than the second needs, so rounding in the summed steps cannot
    // leave the blend unfinished.
    Frames(31);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_NEAR(View().x, 10.0f, 1e-4);
    (void)a;
}

TEST_F(Rig, ZeroLengthBlendCuts) {
    brain->defaultBlend = 0;
    Virtual("a", 20, {0, 0, 0});
    auto* b = Virtual("b", 5, {10, 0, 0});
    Frames(1);
    b->SetPriority(30);
    Frames(1);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_NEAR(View().x, 10.0f, 1e-4);
}

TEST_F(Rig, FollowKeepsTheOffsetAndLensReachesTheCamera) {
    auto* v = Virtual("follow", 20, {0, 0, 0});
    v->followOffset = {0, 8, -10};
    v->fieldOfView = 40;
    v->SetFollow(target);
    target->transform().SetPosition({3, 0, 50});
    Frames(1);
    const glm::vec3 p = View();
    EXPECT_NEAR(p.x, 3, 1e-3);
    EXPECT_NEAR(p.y, 8, 1e-3);
    // The offset is added to the target's position: 50 - 10 = 40.
    EXPECT_NEAR(p.z, 40, 1e-3);
    EXPECT_FLOAT_EQ(brain->gameObject().GetComponent<engine::render::Camera>()->fieldOfView, 40);
}

TEST_F(Rig, DampedFollowCatchesUpWithoutOvershooting) {
    auto* v = Virtual("follow", 20, {0, 0, 0});
    v->followOffset = {0, 0, 0};
    v->followDamping = 0.5f;
    v->SetFollow(target);
    // Settles the camera on the target at the origin, so the jump that follows is the only
    // distance to catch up.
    Frames(1);
    target->transform().SetPosition({0, 0, 10});
    float last = View().z;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        // Each frame must move towards the target or stand still, and never pass it; the small
        // margins absorb float rounding.
        EXPECT_GE(View().z, last - 1e-5f);
        EXPECT_LE(View().z, 10.0f + 1e-4f);
        last = View().z;
    }
    EXPECT_NEAR(last, 10.0f, 0.05f);
}

TEST_F(Rig, NoiseShakesOnlyWhileItsGainIsAboveZero) {
    auto* v = Virtual("shaky", 20, {0, 5, 0});
    Frames(2);
    const glm::vec3 still = View();
    v->noise.amplitudeGain = 2;
    float moved = 0;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        // The shake may pass near its resting point on a given frame, so the largest distance is
        // kept.
        moved = std::max(moved, glm::length(View() - still));
    }
    EXPECT_GT(moved, 0.01f);
    v->noise.amplitudeGain = 0;
    Frames(1);
    // The view returns to where it was, so the shake is laid over the pose and does not add up in
    // it.
    EXPECT_NEAR(glm::length(View() - still), 0.0f, 1e-4);
}

// A camera that has settled writes nothing more to its transform; each thing that can move its
// view or its object afterwards must still reach both.
TEST_F(Rig, SettledCameraAnswersEveryLaterMove) {
    // The following camera's object is a child of the rig, so moving the rig drags it off its pose
    // even though the target has not moved.
    auto* rig = world.CreateObject("rig");
    auto* o = world.CreateObject("follow", &rig->transform());
    auto* v = o->AddComponent<VirtualCamera>();
    v->followDamping = 0;
    v->followOffset = {0, 4, -6};
    v->lookAtOffset = {0, 0, 0};
    v->SetPriority(20);
    v->SetFollow(target);
    v->SetLookAt(target);
    // Shares the rig but follows nothing, and its low priority keeps it from going live.
    auto* still = world.CreateObject("still", &rig->transform());
    still->transform().SetPosition({-3, 2, 0});
    auto* standby = still->AddComponent<VirtualCamera>();
    standby->followDamping = 0;
    standby->SetPriority(1);
    Frames(3);

    // Compares world positions and facing for both the virtual camera's object and the brain,
    // since one could be updated without the other. A dot product above 0.9999 allows a little
    // under one degree of error.
    const auto expectAt = [&](const char* after, glm::vec3 view) {
        const glm::vec3 at = target->transform().position();
        const glm::vec3 d = glm::normalize(at - view);
        EXPECT_LT(glm::length(o->transform().position() - view), 1e-4f) << after;
        EXPECT_LT(glm::length(View() - view), 1e-4f) << after;
        EXPECT_GT(glm::dot(o->transform().forward(), d), 0.9999f) << after;
        EXPECT_GT(glm::dot(brain->transform().forward(), d), 0.9999f) << after;
    };
    expectAt("settling", {0, 4, -6});

    rig->transform().SetPosition({5, 0, 0});
    Frames(1);
    expectAt("the rig moved", {0, 4, -6});
    // Its own offset rides along: (-3, 2, 0) + (5, 0, 0) = (2, 2, 0).
    EXPECT_LT(glm::length(still->transform().position() - glm::vec3(2, 2, 0)), 1e-4f)
        << "a camera that follows nothing rides on its rig";

    target->transform().SetPosition({0, 0, 3});
    Frames(1);
    expectAt("the target moved", {0, 4, -3});

    // Neither target nor settings change here, so the camera has to notice that its own transform
    // was overwritten.
    o->transform().SetPosition({9, 9, 9});
    o->transform().SetRotation(glm::quat(1, 0, 0, 0));
    Frames(1);
    expectAt("its object was moved", {0, 4, -3});

    // The follow offset stays in world axes, so turning the parent must not swing the eye around
    // the target.
    rig->transform().SetRotation(glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
    Frames(1);
    expectAt("the rig turned", {0, 4, -3});

    // Looking only: the eye stays, the target alone moves.
    v->SetFollow(nullptr);
    // With nothing to follow, the eye keeps the last followed position, (0, 4, -3), and only the
    // aim turns.
    target->transform().SetPosition({6, 0, 3});
    Frames(1);
    expectAt("the look target alone moved", {0, 4, -3});
}
