/*
 * Checks that one Step of a small world counts as one frame.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"

TEST(Smoke, WorldSteps) {
    engine::World w;
    w.CreateObject("a");
    w.Step(1.0f / 60);
    EXPECT_EQ(w.time().frameCount(), 1u);
}
