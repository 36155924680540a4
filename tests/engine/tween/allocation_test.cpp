// A steady frame of tweens allocates nothing, as counted by the test allocation counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_manager.h"
#include "tests/support/allocation_counter.h"

namespace tw = engine::tween;

namespace {

constexpr float kFrame = 1.0f / 60;

// The count is read on both sides of the loop, so the difference covers whatever allocates inside
// World::Step.
uint64_t AllocationsOver(engine::World& world, int frames) {
    const uint64_t before = graze::testing::AllocationCount();
    for (int i = 0; i < frames; ++i) world.Step(kFrame);
    return graze::testing::AllocationCount() - before;
}

}  // namespace

TEST(TweenAllocations, TenThousandLiveTweensStepWithoutAllocating) {
    engine::World world;
    int updates = 0;
    for (int i = 0; i < 10000; ++i) {
        engine::Transform& t = world.CreateObject("o")->transform();
        switch (i % 4) {
            case 0: tw::Move(t, {1, 2, 3}, 1.0f).SetLoops(-1, tw::LoopType::Yoyo); break;
            case 1: tw::Scale(t, 2.0f, 0.5f).SetLoops(-1).SetEase(tw::Ease::OutBounce); break;
            case 2: tw::LocalRotate(t, {0, 720, 0}, 2.0f, tw::RotateMode::LocalAxisAdd).SetLoops(-1); break;
            case 3:
                tw::Jump(t, {0, 0, 4}, 1.0f, 2, 0.75f).SetLoops(-1, tw::LoopType::Incremental).OnUpdate([&updates] {
                    ++updates;
                });
                break;
        }
    }
    // One step runs outside the measured window, so what the tweens set up on their first step
    // does not count against the steady frames.
    world.Step(kFrame);
    EXPECT_EQ(AllocationsOver(world, 120), 0u);
    EXPECT_EQ(world.Get<tw::TweenManager>()->activeCount(), 10000);
    // A quarter of the 10000 objects jump, and each calls back once per step: the unmeasured one
    // plus 120 makes 121.
    EXPECT_EQ(updates, 2500 * 121);
}

// Tweens that finish and are replaced every frame reuse their slots.
TEST(TweenAllocations, ChurnReusesThePool) {
    engine::World world;
    std::vector<engine::Transform*> targets;
    for (int i = 0; i < 1000; ++i) targets.push_back(&world.CreateObject("o")->transform());
    auto churn = [&](int frame) {
        // Frame 3 takes targets 3, 13, up to 993, a hundred per frame. The half frame in the
        // duration keeps rounding from deciding which step ends a tween: it is the tenth, just
        // before the target's turn comes round again.
        for (int i = frame % 10; i < 1000; i += 10) tw::MoveX(*targets[static_cast<size_t>(i)], 1, kFrame * 9.5f);
    };
    // Thirty frames are three rounds over all targets, so the pool has reached its working size
    // before counting starts.
    for (int frame = 0; frame < 30; ++frame) {
        churn(frame);
        world.Step(kFrame);
    }
    const uint64_t before = graze::testing::AllocationCount();
    for (int frame = 30; frame < 90; ++frame) {
        churn(frame);
        world.Step(kFrame);
    }
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
    EXPECT_EQ(world.Get<tw::TweenManager>()->activeCount(), 900);  // each lives nine and a half frames
}
