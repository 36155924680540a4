// The follow view over a growing herd: the rider stays in sight over the towers behind it.
#include "game/player/herd_view_lift.h"

#include <gtest/gtest.h>

#include "game/player/herd.h"

namespace {

using Tarvek::HerdViewLift;

struct HerdView : testing::Test {
    engine::World world;
    HerdViewLift* lift = world.CreateObject("View")->AddComponent<HerdViewLift>();
};

TEST_F(HerdView, WalkingBabiesLeaveTheBaseView) {
    for (int babies : {0, 1, 10, 20}) EXPECT_EQ(lift->OffsetFor(babies), lift->baseOffset) << babies << " babies";
}

TEST_F(HerdView, TheLineOfSightToTheRiderPassesOverEveryTower) {
    for (int babies : {30, 56, 90, 150, 300, 1000}) {
        const glm::vec3 at = lift->OffsetFor(babies);
        // The sight line from the view down to the rider's head, where the towers stand; a view
        // already in front of them looks down past them.
        const float back = -at.z;
        ASSERT_GT(back, 0.0f) << babies;
        if (back > HerdViewLift::kTowerDistance) {
            const float over =
                HerdViewLift::kRiderHead + (at.y - HerdViewLift::kRiderHead) * HerdViewLift::kTowerDistance / back;
            EXPECT_GT(over, HerdViewLift::TowerTop(babies)) << babies << " babies";
        }
        EXPECT_LE(glm::length(at - glm::vec3(0, HerdViewLift::kRiderHead, 0)), HerdViewLift::kMaxDistance + 1e-3f);
    }
}

TEST_F(HerdView, TowersGrowOneStepForEveryTenBabies) {
    EXPECT_EQ(HerdViewLift::TowerTop(0), 0.0f);
    EXPECT_FLOAT_EQ(HerdViewLift::TowerTop(10) + Tarvek::Herd::kStackStep, HerdViewLift::TowerTop(11));
    EXPECT_FLOAT_EQ(HerdViewLift::TowerTop(20), HerdViewLift::TowerTop(11));
    EXPECT_LT(lift->OffsetFor(100).y, lift->OffsetFor(200).y) << "higher as the towers grow";
}

}  // namespace
