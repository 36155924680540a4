/*
 * Drives an Animator frame by frame with world.Step and checks which state it is in, how its clock
 * runs and how far the parts have moved. The fixture builds a model with four legs under a body
 * and gives it a controller with walking, jumping, rolling and shaking states; the tests set
 * parameters, step, then read state names, stateTime and local transforms. A parameter takes
 * effect at the next step, so the order of set, step and check matters. The last tests fill a
 * controller by hand to see what it refuses, and run a looping clip through many cycles.
 */
#include "engine/render/animator.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"

using namespace engine::render;

namespace {

// Idle is added first and so becomes the default state. Jump, Roll and Shake have no transition
// out: they are one-shots that fall back to the default when their clip ends.
std::shared_ptr<AnimatorController> CowController() {
    auto c = std::make_shared<AnimatorController>("Cow");
    c->AddParameter("Walk", AnimatorParameterType::Bool);
    c->AddParameter("Jump", AnimatorParameterType::Trigger);
    c->AddParameter("Roll", AnimatorParameterType::Trigger);
    c->AddParameter("Hit", AnimatorParameterType::Trigger);
    c->AddParameter("Speed", AnimatorParameterType::Float);
    c->AddState({"Idle", AnimatorClip::IdleBob(1.0f, 0.1f)});
    c->AddState({"Walk", AnimatorClip::Walk(0.8f, 30, 0.05f)});
    c->AddState({"Jump", AnimatorClip::Jump(0.5f, 2)});
    c->AddState({"Roll", AnimatorClip::Roll(0.4f)});
    c->AddState({"Shake", AnimatorClip::Shake(0.3f)});
    c->AddState({"Run", AnimatorClip::Walk(0.4f, 45, 0.05f)});
    c->AddTransition("Idle", "Walk", {{"Walk", ConditionMode::If}});
    c->AddTransition("Walk", "Idle", {{"Walk", ConditionMode::IfNot}});
    // Roll can be entered by transition from Walk alone, so its trigger can be left pending in
    // Idle.
    c->AddTransition("Walk", "Roll", {{"Roll"}});
    // The two Speed conditions share the threshold 2: a value of 3 leads from Walk to Run, a value
    // of 1 leads back.
    c->AddTransition("Walk", "Run", {{"Speed", ConditionMode::Greater, 2}});
    c->AddTransition("Run", "Walk", {{"Speed", ConditionMode::Less, 2}});
    c->AddTransition(AnimatorController::kAnyState, "Jump", {{"Jump"}});
    c->AddTransition(AnimatorController::kAnyState, "Shake", {{"Hit"}});
    return c;
}

class Animation : public ::testing::Test {
protected:
    engine::World world;
    engine::GameObject* cow = nullptr;
    engine::Transform* legs[4] = {};
    Animator* animator = nullptr;
    // Off the origin, so a clip that wrote absolute heights instead of offsets from rest would
    // show.
    const glm::vec3 rest{0, 0.5f, 0};

    void SetUp() override {
        cow = world.CreateObject("model");
        cow->transform().SetLocalPosition(rest);
        // The legs hang two levels below the animated object, so finding them by name has to look
        // past its direct children.
        engine::GameObject* body = world.CreateObject("body", &cow->transform());
        const char* names[4] = {"leg_fl", "leg_fr", "leg_bl", "leg_br"};
        for (int i = 0; i < 4; ++i) {
            engine::GameObject* leg = world.CreateObject(names[i], &body->transform());
            // Odd indices go to the right and the first two to the front: i = 2 gives (-0.3, -0.4,
            // -0.5), the back left leg.
            leg->transform().SetLocalPosition({i % 2 ? 0.3f : -0.3f, -0.4f, i < 2 ? 0.5f : -0.5f});
            legs[i] = &leg->transform();
        }
        animator = cow->AddComponent<Animator>();
        // Comes last because missing parts are reported as soon as a controller is set, so the
        // legs must exist by then.
        animator->SetController(CowController());
    }
    // Steps whole frames until the time is covered, so 0.23 at 0.02 takes 12 steps, or 0.24
    // seconds. The 1e-4 of slack keeps float error in the running sum from adding a frame: 0.1
    // takes 5 steps, not 6.
    void Run(float seconds, float dt = 0.02f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) world.Step(dt);
    }
    // A turn by angle a about x has q.x = sin(a/2) and q.w = cos(a/2), so twice the arctangent
    // gives a back with its sign. This holds only while the leg turns about x alone.
    static float SwingDegrees(const engine::Transform* leg) {
        const glm::quat q = leg->localRotation();
        return glm::degrees(2 * std::atan2(q.x, q.w));
    }
};

TEST_F(Animation, StartsInTheDefaultStateAndBobs) {
    EXPECT_EQ(animator->currentStateName(), "Idle");
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Idle"));
    Run(0.5f);  // half a bob
    // The clock stands at 0.52 of a 1 second bob, just past the peak of 0.1; the tolerance covers
    // that extra frame.
    EXPECT_NEAR(cow->transform().localPosition().y, rest.y + 0.1f, 0.01f);
}

TEST_F(Animation, TriggerEntersAOneShotThatReturnsToTheDefault) {
    world.Step(0.02f);
    animator->SetTrigger("Jump");
    // Setting a trigger only marks it; the state changes in the step that follows.
    EXPECT_TRUE(animator->IsTriggerSet("Jump"));
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Jump"));
    EXPECT_FALSE(animator->IsTriggerSet("Jump")) << "the transition consumed it";
    Run(0.23f);  // the top of the arc
    // The entering step and 12 more put the clock at 0.26, next to the middle of the 0.5 second
    // jump.
    EXPECT_NEAR(cow->transform().localPosition().y, rest.y + 2, 0.05f);
    Run(0.3f);
    EXPECT_TRUE(animator->IsInState("Idle"));
    // Idle has been bobbing again for a few frames, so the height is close to rest but not equal
    // to it.
    EXPECT_NEAR(cow->transform().localPosition().y, rest.y, 0.02f);
}

TEST_F(Animation, BoolWalksSwingingDiagonalLegsTogetherAndStopsBackAtRest) {
    animator->SetBool("Walk", true);
    EXPECT_TRUE(animator->GetBool("Walk"));
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Walk"));
    Run(0.2f);  // a quarter cycle: the widest swing
    const float fl = SwingDegrees(legs[0]), fr = SwingDegrees(legs[1]);
    const float bl = SwingDegrees(legs[2]), br = SwingDegrees(legs[3]);
    // The clock is at 0.22 and a quarter of the 0.8 second cycle is 0.2, so the swing is slightly
    // past its 30 degrees. The absolute value leaves open which way a leg swings first.
    EXPECT_NEAR(std::abs(fl), 30, 2);
    EXPECT_NEAR(fl, br, 1e-3f);
    EXPECT_NEAR(fr, bl, 1e-3f);
    EXPECT_NEAR(fl, -fr, 1e-3f);
    // Still walking a while later: a bool that keeps holding does not restart the state.
    Run(0.3f);
    // About 0.52 seconds have passed since Walk was entered; a restart on each frame would keep
    // this near 0.02.
    EXPECT_GT(animator->stateTime(), 0.45f);

    animator->SetBool("Walk", false);
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Idle"));
    // Leaving the state puts the legs back in the same step, with no blend out of the walk.
    for (engine::Transform* leg : legs) EXPECT_NEAR(SwingDegrees(leg), 0, 1e-3f);
}

TEST_F(Animation, PosedWhenDrawnItKeepsTimeAndStatesButMovesThePartsOnlyForADrawnFrame) {
    animator->poseWhenDrawn = true;
    animator->SetBool("Walk", true);
    world.Step(0.02f);
    ASSERT_TRUE(animator->IsInState("Walk"));
    Run(0.2f);
    EXPECT_NEAR(SwingDegrees(legs[0]), 0, 1e-3f) << "nothing drew the frames";
    EXPECT_NEAR(animator->stateTime(), 0.22f, 1e-3f);  // the entering step counts too
    // PrepareFrame is what applies the waiting pose, so it stands in for a drawn frame here
    // without any pixels being drawn.
    Renderer::Of(world).PrepareFrame({32, 32});
    EXPECT_NEAR(std::abs(SwingDegrees(legs[0])), 30, 2);
    // A state left before its pose was drawn leaves the parts at rest, not at the stale pose.
    animator->SetBool("Walk", false);
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Idle"));
    for (engine::Transform* leg : legs) EXPECT_NEAR(SwingDegrees(leg), 0, 1e-3f);
    // A disabled animator is not posed by the renderer.
    animator->SetBool("Walk", true);
    Run(0.2f);
    // The legs are still at rest although the walk is at its widest swing by now, so a pose
    // applied by the next PrepareFrame would move them visibly.
    const float held = SwingDegrees(legs[0]);
    animator->SetEnabled(false);
    Renderer::Of(world).PrepareFrame({32, 32});
    EXPECT_EQ(SwingDegrees(legs[0]), held);
}

TEST_F(Animation, ASleepingAnimatorKeepsItsClockAndWakesForWhatChangesIt) {
    animator->poseWhenDrawn = true;
    animator->SetBool("Walk", true);
    Run(0.1f);
    ASSERT_TRUE(animator->IsInState("Walk"));
    // A looping state with nothing to test: the animator leaves the per-frame list.
    EXPECT_EQ(world.afterUpdateListSize(), 0);
    Run(0.1f);
    // Off the list, the animator gets no per-frame call, yet its time must still read 0.2 after
    // ten steps.
    EXPECT_NEAR(animator->stateTime(), 0.2f, 1e-3f);
    Renderer::Of(world).PrepareFrame({32, 32});
    EXPECT_NEAR(std::abs(SwingDegrees(legs[0])), 30, 2) << "a quarter cycle, drawn from the world's clock";

    // Paused time and a changed speed are counted from where they change.
    world.time().SetTimeScale(0);
    Run(0.3f);
    EXPECT_NEAR(animator->stateTime(), 0.2f, 1e-3f);
    world.time().SetTimeScale(1);
    animator->SetSpeed(2);
    Run(0.1f);
    // The 0.1 seconds at speed 2 add 0.2 to the 0.2 from before. Applying the new speed to the
    // whole time since Walk began would give 0.6 instead.
    EXPECT_NEAR(animator->stateTime(), 0.4f, 1e-3f);
    animator->SetSpeed(1);

    // Disabled, the clock stops; enabled again, it goes on from there.
    animator->SetEnabled(false);
    Run(0.5f);
    animator->SetEnabled(true);
    EXPECT_NEAR(animator->stateTime(), 0.4f, 1e-3f);

    // A parameter wakes it in time for this frame's transitions.
    animator->SetTrigger("Roll");
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Roll"));
}

TEST_F(Animation, TriggersWaitUntilATransitionUsesThemOrAreReset) {
    world.Step(0.02f);
    animator->SetTrigger("Roll");  // only walking can roll
    Run(0.1f);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_TRUE(animator->IsTriggerSet("Roll"));
    // Without the reset, the pending trigger would fire as soon as Walk is entered, and the check
    // below would find Roll.
    animator->ResetTrigger("Roll");
    animator->SetBool("Walk", true);
    Run(0.1f);
    EXPECT_TRUE(animator->IsInState("Walk"));

    animator->SetTrigger("Roll");
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Roll"));
    // Roll ends into the default state even though Walk is still true; the bool then walks again.
    Run(0.42f);
    EXPECT_TRUE(animator->IsInState("Idle") || animator->IsInState("Walk"));
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Walk"));
}

TEST_F(Animation, AnyStateTriggerRestartsEvenTheSameState) {
    world.Step(0.02f);
    animator->SetTrigger("Hit");
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Shake"));
    Run(0.1f);
    // About 0.12 seconds into a 0.3 second shake, so the state is still running when it is hit
    // again and a lower time can only mean a restart.
    const float before = animator->stateTime();
    animator->SetTrigger("Hit");
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Shake"));
    EXPECT_LT(animator->stateTime(), before);
}

TEST_F(Animation, FloatConditionsCompareWithTheirThreshold) {
    animator->SetBool("Walk", true);
    // Walk has to be entered first, because Run is reached from Walk and not from Idle.
    world.Step(0.02f);
    animator->SetFloat("Speed", 3);
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 3);
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Run"));
    animator->SetFloat("Speed", 1);
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Walk"));
}

TEST_F(Animation, ZeroTimeScaleFreezesIt) {
    world.Step(0.02f);
    animator->SetTrigger("Jump");
    world.Step(0.02f);
    world.time().SetTimeScale(0);
    const float t = animator->stateTime();
    // A full second is twice the length of the jump, so it would have ended if time had counted.
    // Zero-length steps add nothing, hence the exact comparison below.
    Run(1.0f);
    EXPECT_TRUE(animator->IsInState("Jump"));
    EXPECT_EQ(animator->stateTime(), t);
}

TEST_F(Animation, UnknownOrMistypedParametersWarnAndChangeNothing) {
    // Created before the calls, so that it is there to collect the warnings they log.
    engine::log::MemorySink sink;
    animator->SetTrigger("Fly");
    EXPECT_TRUE(sink.Contains("Animator on 'model': SetTrigger 'Fly': no such parameter"));
    animator->SetBool("Jump", true);
    EXPECT_TRUE(sink.Contains("SetBool 'Jump': it is a trigger, not a bool"));
    EXPECT_FALSE(animator->IsTriggerSet("Jump"));
    // Reading an unknown parameter gives false.
    EXPECT_FALSE(animator->GetBool("Nope"));
}

// The controller is shared by pointer, while the current state and the set triggers belong to each
// animator.
TEST_F(Animation, OneControllerDrivesManyAnimatorsEachWithItsOwnState) {
    engine::GameObject* calf = world.CreateObject("calf");
    Animator* other = calf->AddComponent<Animator>();
    other->SetController(animator->runtimeAnimatorController());
    EXPECT_EQ(other->runtimeAnimatorController(), animator->runtimeAnimatorController());
    world.Step(0.02f);
    animator->SetTrigger("Jump");
    world.Step(0.02f);
    EXPECT_TRUE(animator->IsInState("Jump"));
    EXPECT_TRUE(other->IsInState("Idle"));
}

TEST_F(Animation, AMissingPartIsReportedOnceByName) {
    engine::log::MemorySink sink;
    engine::GameObject* snake = world.CreateObject("snake");
    Animator* a = snake->AddComponent<Animator>();
    // Steps once with no controller set, which an animator has to get through.
    world.Step(0.02f);
    a->SetController(CowController());  // two walking states, no legs
    // Walk and Run both move leg_fl, yet the missing part is reported once for the animator, not
    // once for each state.
    EXPECT_EQ(sink.Count("Animator on 'snake': no part 'leg_fl'"), 1);
    a->SetBool("Walk", true);
    Run(0.2f);
    EXPECT_TRUE(a->IsInState("Walk"));
}

TEST_F(Animation, PlayJumpsToAStateAndUnknownStatesWarn) {
    engine::log::MemorySink sink;
    world.Step(0.02f);
    // Play switches at once, without a step and without a transition from Idle to Roll; an unknown
    // name keeps the current state.
    animator->Play("Roll");
    EXPECT_TRUE(animator->IsInState("Roll"));
    animator->Play("Fly");
    EXPECT_TRUE(sink.Contains("Play 'Fly': no such state"));
    EXPECT_TRUE(animator->IsInState("Roll"));
}

TEST(AnimatorControllerTable, RefusesWhatItCannotRun) {
    engine::log::MemorySink sink;
    AnimatorController c("Sheep");
    EXPECT_TRUE(c.AddParameter("Walk", AnimatorParameterType::Bool));
    // A name can be taken once, even if the second use has another type.
    EXPECT_FALSE(c.AddParameter("Walk", AnimatorParameterType::Trigger));
    EXPECT_TRUE(c.AddParameter("Speed", AnimatorParameterType::Float));
    EXPECT_TRUE(c.AddState({"Idle", AnimatorClip::IdleBob()}));
    EXPECT_FALSE(c.AddState({"Idle", AnimatorClip::Spin()}));
    EXPECT_FALSE(c.AddState({"Bad", AnimatorClip{ClipKind::Spin, 0}}));
    EXPECT_FALSE(c.AddTransition("Idle", "Fly", {}));
    EXPECT_TRUE(sink.Contains("transition Idle -> Fly names an unknown state"));
    // Jump was not added to this controller, so the condition has nothing to test.
    EXPECT_FALSE(c.AddTransition("Idle", "Idle", {{"Jump"}}));
    EXPECT_TRUE(sink.Contains("tests unknown parameter 'Jump'"));
    EXPECT_FALSE(c.AddTransition("Idle", "Idle", {{"Speed", ConditionMode::If}}));
    EXPECT_TRUE(sink.Contains("tests float 'Speed' in a way that does not fit its type"));
    EXPECT_TRUE(c.AddTransition("Idle", "Idle", {{"Walk", ConditionMode::IfNot}}));
    // The first state added is the default, and the refused additions have not changed that.
    EXPECT_EQ(c.defaultState(), 0);
    EXPECT_FALSE(c.SetDefaultState("Fly"));
}

}  // namespace

namespace {

// A looping clip poses by where it is in its cycle: the same a cycle later, however many have passed.
TEST(AnimatorLoop, ALoopingClipPosesTheSameEachCycle) {
    struct Case {
        const char* name;
        float speed;
    };
    // Backwards runs the clock the other way from zero, where the place in the cycle has to come
    // out right too.
    const Case cases[] = {{"forwards", 1}, {"backwards", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World world;
        engine::GameObject* model = world.CreateObject("model");
        auto controller = std::make_shared<AnimatorController>("Roller");
        AnimatorClip roll = AnimatorClip::Roll(0.5f);
        roll.loop = true;  // a roll's eased turn is no periodic function of the time
        controller->AddState({"Roll", roll});
        auto* animator = model->AddComponent<Animator>();
        animator->SetController(controller);
        animator->SetSpeed(c.speed);
        world.Step(0.1f);
        world.Step(0.1f);
        // Two steps of 0.1 are 0.4 of the 0.5 second cycle, well away from rest. Comparing at rest
        // would prove little, since a clip that had stopped could pass.
        const glm::quat first = model->transform().localRotation();
        ASSERT_GT(std::abs(first.x), 0.1f) << "turned away from rest";
        // 35 steps of 0.1 make 3.5 seconds, a whole number of cycles.
        for (int i = 0; i < 5 * 7; ++i) world.Step(0.1f);  // seven cycles more
        const glm::quat later = model->transform().localRotation();
        // A quaternion and its negative are the same rotation, so a dot product of 1 or -1 means
        // equal poses.
        EXPECT_NEAR(std::abs(glm::dot(first, later)), 1, 1e-4f);
    }
}

}  // namespace
