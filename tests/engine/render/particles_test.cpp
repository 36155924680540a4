/*
 * Steps a particle system through simulated time and checks how many particles live, where they
 * are and when the system sleeps. The fixture puts one system in the scene with its steady
 * emission switched off, so a test turns on just the source it studies: a rate, bursts or a direct
 * Emit. Settings come first, then Play or Emit, then world steps of fixed length, after which the
 * counts are read back. One test also prepares a frame, but none draws.
 */
#include "engine/render/particles.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "render_fixture.h"

using namespace rendertest;

namespace {

class Particles : public SceneTest {
protected:
    ParticleSystem* ps = nullptr;
    void SetUp() override {
        SceneTest::SetUp();
        engine::GameObject* o = world.CreateObject("dust");
        ps = o->AddComponent<ParticleSystem>();
        ps->rateOverTime = 0;
        ps->startLifetime = 1;
    }
    void Run(float seconds, float dt = 0.05f) {
        // The small margin absorbs the rounding of the summed steps: 0.3 seconds at 0.05 is six
        // steps, not a stray seventh.
        for (float t = 0; t < seconds - 1e-4f; t += dt) world.Step(dt);
    }
};

TEST_F(Particles, PlaysOnAwakeAndEmitsBurstsAtTheirTimes) {
    EXPECT_TRUE(ps->isPlaying());
    ps->duration = 2;
    ps->bursts = {{0, 5}, {0.5f, 7}};
    ps->Play();
    world.Step(0.1f);
    EXPECT_EQ(ps->particleCount(), 5);
    Run(0.3f);
    EXPECT_EQ(ps->particleCount(), 5);
    Run(0.2f);
    EXPECT_EQ(ps->particleCount(), 12);
    // The first burst's particles die at one second.
    Run(0.6f);
    // The clock stands at 1.2 seconds: the five born at 0 are dead, the seven born at 0.5 live
    // until 1.5.
    EXPECT_EQ(ps->particleCount(), 7);
}

TEST_F(Particles, RateEmitsThatManyPerSecond) {
    ps->rateOverTime = 20;
    // The long lifetime keeps deaths out of the count, so it equals what was emitted.
    ps->startLifetime = 10;
    ps->duration = 5;
    ps->Play();
    // At 0.01 a step is worth 0.2 of a particle, so fractions must carry over from step to step.
    // The coarse steps below are worth two each.
    Run(1.0f, 0.01f);
    EXPECT_NEAR(ps->particleCount(), 20, 1);
    Run(1.0f, 0.1f);
    EXPECT_NEAR(ps->particleCount(), 40, 1);
}

TEST_F(Particles, StopEndsEmissionAndLetsTheLivingFinish) {
    ps->rateOverTime = 50;
    ps->Play();
    Run(0.5f);
    const int alive = ps->particleCount();
    ASSERT_GT(alive, 20);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isAlive());
    Run(0.2f);
    EXPECT_LE(ps->particleCount(), alive);
    Run(1.0f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isAlive());
    ps->Play();
    Run(0.2f);
    EXPECT_GT(ps->particleCount(), 0);
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Particles, ANonLoopingCycleStopsByItself) {
    ps->looping = false;
    ps->duration = 0.5f;
    ps->rateOverTime = 10;
    ps->Play();
    Run(0.4f);
    EXPECT_TRUE(ps->isPlaying());
    Run(0.2f);
    EXPECT_FALSE(ps->isPlaying());
    const int count = ps->particleCount();
    Run(0.3f);
    EXPECT_LE(ps->particleCount(), count) << "nothing more is emitted";
}

TEST_F(Particles, LoopingRepeatsTheBursts) {
    ps->duration = 0.5f;
    // Nothing dies within the run, so three rounds of three add up to nine.
    ps->startLifetime = 10;
    ps->bursts = {{0.1f, 3}};
    ps->Play();
    Run(1.5f);  // bursts at 0.1, 0.6 and 1.1
    EXPECT_EQ(ps->particleCount(), 9);
}

TEST_F(Particles, ThePoolCapsTheCount) {
    ps->SetMaxParticles(8);
    ps->startLifetime = 10;
    ps->Emit(5);
    // Only three places are left of the eight, so the count ends at 8 and not 10.
    ps->Emit(5);
    EXPECT_EQ(ps->particleCount(), 8);
    EXPECT_EQ(ps->maxParticles(), 8);
}

TEST_F(Particles, GravityAndSpeedMoveThem) {
    ps->startSpeed = 2;
    ps->spreadAngle = 0;
    ps->gravityModifier = 1;
    ps->startLifetime = 10;
    ps->Emit(1);
    world.Step(0.25f);
    const ParticleSystem::Particle& p = ps->particles()[0];
    // Up at 2 m/s against gravity, one Euler step.
    EXPECT_NEAR(p.velocity.y, 2 - 9.81f * 0.25f, 1e-4f);
    // The position uses the velocity already slowed by gravity: -0.4525 * 0.25, about -0.113.
    // Moving before accelerating would give 0.5.
    EXPECT_NEAR(p.position.y, (2 - 9.81f * 0.25f) * 0.25f, 1e-4f);
}

TEST_F(Particles, SpreadKeepsDirectionsInTheCone) {
    ps->startSpeed = 1;
    ps->spreadAngle = 30;
    ps->startLifetime = 10;
    ps->SetMaxParticles(200);
    ps->Emit(200);
    const float cosLimit = std::cos(glm::radians(30.0f));
    // At speed 1 and before any step, the upward velocity is the cosine of the angle from the
    // axis.
    for (int i = 0; i < ps->particleCount(); ++i) EXPECT_GE(ps->particles()[i].velocity.y, cosLimit - 1e-4f);
}

TEST_F(Particles, LocalSpaceParticlesFollowTheEmitterWorldSpaceOnesStay) {
    ps->startSpeed = 0;
    ps->startLifetime = 10;
    ps->simulationSpace = SimulationSpace::Local;
    ps->Emit(1);
    engine::GameObject* o2 = world.CreateObject("smoke");
    auto* worldPs = o2->AddComponent<ParticleSystem>();
    worldPs->rateOverTime = 0;
    worldPs->startSpeed = 0;
    worldPs->startLifetime = 10;
    worldPs->Emit(1);
    ps->transform().SetPosition({5, 0, 0});
    o2->transform().SetPosition({5, 0, 0});
    world.Step(0.1f);
    EXPECT_EQ(ps->particles()[0].position, glm::vec3(0)) << "local: stored relative to the emitter";
    EXPECT_EQ(worldPs->particles()[0].position, glm::vec3(0)) << "world: left where it was born";
    // What the camera sees: the local one moved with the emitter.
    camera->transform().SetPosition({0, 0, -10});
    // At distance 10 the view reaches about 5.77 to each side, so both x = 0 and x = 5 are inside
    // it.
    renderer.PrepareFrame(viewport);
    EXPECT_EQ(renderer.stats().particles, 2);
}

TEST_F(Particles, SteadyPlayMakesNoNewPool) {
    // A hundred births a second with one-second lives would need 100 places, so the pool of 50
    // stays full while particles come and go.
    ps->rateOverTime = 100;
    ps->SetMaxParticles(50);
    ps->Play();
    Run(2.0f);
    const ParticleSystem::Particle* pool = ps->particles();
    Run(2.0f);
    EXPECT_EQ(ps->particles(), pool);
    EXPECT_EQ(ps->particleCount(), 50);
}

// An idle system sleeps, and whatever gives it work wakes it: a burst emitted from outside ages and
// dies as before, and Play starts its cycle again.
TEST_F(Particles, IdleSystemSleepsAndEmitOrPlayWakesIt) {
    ps->duration = 0.2f;
    ps->looping = false;
    ps->Play();
    Run(0.3f);
    EXPECT_FALSE(ps->isAlive());
    world.Step(0.05f);
    EXPECT_FALSE(ps->frameHooksAwake());

    ps->Emit(3);
    EXPECT_TRUE(ps->frameHooksAwake());
    world.Step(0.05f);
    ASSERT_EQ(ps->particleCount(), 3);
    // Exactly one step of age: the time spent asleep is not charged to the new particles.
    const float age = ps->particles()[0].age;
    EXPECT_NEAR(age, 0.05f, 1e-5f) << "a woken system ages its particles from the next frame";
    Run(1.0f);
    EXPECT_EQ(ps->particleCount(), 0);
    world.Step(0.05f);
    EXPECT_FALSE(ps->frameHooksAwake());

    ps->rateOverTime = 20;
    ps->Play();
    Run(0.1f, 0.01f);
    EXPECT_NEAR(ps->particleCount(), 2, 1);
}

}  // namespace
