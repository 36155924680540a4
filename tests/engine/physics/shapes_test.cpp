// Overlap tests between world shapes, and the world shape a collider takes from its transform.
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/physics/contacts.h"
#include "physics_fixture.h"

using engine::WorldShape;

namespace {

WorldShape S(glm::vec3 c, float r) { return WorldShape::Sphere(c, r); }
WorldShape C(glm::vec3 p0, glm::vec3 p1, float r) { return WorldShape::Capsule(p0, p1, r); }
// Builds a cube from half its edge length. The angles are given in degrees and become a rotation
// matrix whose columns are the box's axes.
WorldShape B(glm::vec3 c, float half, glm::vec3 eulerDegrees = glm::vec3(0)) {
    const glm::quat q = glm::quat(glm::radians(eulerDegrees));
    return WorldShape::Box(c, glm::vec3(half), glm::mat3_cast(q));
}

struct OverlapCase {
    const char* name;
    WorldShape a, b;
    bool overlap;
};

class OverlapTest : public ::testing::TestWithParam<OverlapCase> {};

// Each pair is tested both ways round, since the two shapes often differ in kind and the answer
// must not depend on which comes first.
TEST_P(OverlapTest, BothOrdersAgree) {
    const OverlapCase& c = GetParam();
    EXPECT_EQ(engine::ShapesOverlap(c.a, c.b), c.overlap);
    EXPECT_EQ(engine::ShapesOverlap(c.b, c.a), c.overlap);
}

// A cube with a half size of 1, turned 45 degrees about one axis, reaches √2 from its centre along
// the two other axes.
const float kRoot2 = std::sqrt(2.0f);

INSTANTIATE_TEST_SUITE_P(
    Shapes, OverlapTest,
    ::testing::Values(
        OverlapCase{"SpheresApart", S({0, 0, 0}, 1), S({2.5f, 0, 0}, 1), false},
        OverlapCase{"SpheresTouchingOnly", S({0, 0, 0}, 1), S({2, 0, 0}, 1), false},
        OverlapCase{"SpheresOverlapping", S({0, 0, 0}, 1), S({1.9f, 0, 0}, 1), true},
        OverlapCase{"SphereAtCapsuleSide", S({1.4f, 1, 0}, 0.5f), C({0, 0, 0}, {0, 2, 0}, 1), true},
        OverlapCase{"SpherePastCapsuleEnd", S({0, 3.6f, 0}, 0.5f), C({0, 0, 0}, {0, 2, 0}, 1), false},
        OverlapCase{"CapsulesCrossingClose", C({-2, 0, 0}, {2, 0, 0}, 0.2f), C({0, -2, 0.3f}, {0, 2, 0.3f}, 0.2f),
                    true},
        OverlapCase{"CapsulesCrossingApart", C({-2, 0, 0}, {2, 0, 0}, 0.2f), C({0, -2, 0.5f}, {0, 2, 0.5f}, 0.2f),
                    false},
        OverlapCase{"ParallelCapsulesClose", C({0, 0, 0}, {0, 5, 0}, 0.5f), C({0.9f, 1, 0}, {0.9f, 7, 0}, 0.5f), true},
        OverlapCase{"ParallelCapsulesApart", C({0, 0, 0}, {0, 5, 0}, 0.5f), C({1.1f, 1, 0}, {1.1f, 7, 0}, 0.5f), false},
        OverlapCase{"SphereOnBoxFace", S({0, 1.4f, 0}, 0.5f), B({0, 0, 0}, 1), true},
        OverlapCase{"SphereOffBoxCorner", S({1.3f, 1.3f, 1.3f}, 0.5f), B({0, 0, 0}, 1), false},
        OverlapCase{"SphereByTurnedBoxCorner", S({1.8f, 0, 0}, 0.5f), B({0, 0, 0}, 1, {0, 45, 0}), true},
        OverlapCase{"SphereByUnturnedBoxFace", S({1.8f, 0, 0}, 0.5f), B({0, 0, 0}, 1), false},
        OverlapCase{"SphereInsideBox", S({0.2f, 0, 0}, 0.1f), B({0, 0, 0}, 1), true},
        OverlapCase{"CapsuleAcrossBoxTop", C({-3, 1.3f, 0}, {3, 1.3f, 0}, 0.5f), B({0, 0, 0}, 1), true},
        OverlapCase{"CapsuleAboveBoxTop", C({-3, 1.6f, 0}, {3, 1.6f, 0}, 0.5f), B({0, 0, 0}, 1), false},
        OverlapCase{"CapsuleThroughBox", C({-3, 0, 0}, {3, 0, 0}, 0.1f), B({0, 0, 0}, 1), true},
        OverlapCase{"CapsuleEndByBoxEdge", C({1.3f, 1.3f, 0}, {3, 3, 0}, 0.5f), B({0, 0, 0}, 1), true},
        OverlapCase{"CapsuleEndPastBoxEdge", C({1.4f, 1.4f, 0}, {3, 3, 0}, 0.5f), B({0, 0, 0}, 1), false},
        OverlapCase{"CapsulePassingTurnedBoxCorner", C({1.5f, -3, 0}, {1.5f, 3, 0}, 0.2f), B({0, 0, 0}, 1, {0, 45, 0}),
                    true},
        OverlapCase{"BoxesOverlapping", B({0, 0, 0}, 1), B({1.9f, 0, 0}, 1), true},
        OverlapCase{"BoxesApart", B({0, 0, 0}, 1), B({2.1f, 0, 0}, 1), false},
        // Ridges crossing at right angles: only the edge-by-edge axis (world y) separates them.
        OverlapCase{"TurnedBoxesApartOnAnEdgeAxis", B({0, 0, 0}, 1, {0, 0, 45}), B({0, 3.0f, 0}, 1, {45, 0, 0}), false},
        OverlapCase{"TurnedBoxesRidgesMeeting", B({0, 0, 0}, 1, {0, 0, 45}),
                    B({0, 2 * kRoot2 - 0.1f, 0}, 1, {45, 0, 0}), true}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

// The normal shows the way the first shape would move to get clear of the second, so swapping the
// arguments flips its sign.
TEST(Shapes, ContactNormalPointsFromBTowardAInEitherOrder) {
    engine::ContactGeometry g;
    ASSERT_TRUE(engine::ShapesOverlap(S({0, 1.4f, 0}, 0.5f), B({0, 0, 0}, 1), &g));
    EXPECT_NEAR(glm::distance(g.Normal(), glm::vec3(0, 1, 0)), 0, 1e-5);
    EXPECT_NEAR(g.Point().y, 0.95f, 1e-5);  // halfway between the sphere's bottom and the box top
    ASSERT_TRUE(engine::ShapesOverlap(B({0, 0, 0}, 1), S({0, 1.4f, 0}, 0.5f), &g));
    EXPECT_NEAR(glm::distance(g.Normal(), glm::vec3(0, -1, 0)), 0, 1e-5);
    // Deep inside: out through the nearest face.
    ASSERT_TRUE(engine::ShapesOverlap(S({0.1f, 0, 0.8f}, 0.1f), B({0, 0, 0}, 1), &g));
    // The sphere's centre is 0.2 from the +z face and 0.9 from the +x face, so +z is the shortest
    // way out.
    EXPECT_NEAR(glm::distance(g.Normal(), glm::vec3(0, 0, 1)), 0, 1e-5);
    ASSERT_TRUE(engine::ShapesOverlap(B({0, 0, 0}, 1), B({1.5f, 0.2f, 0}, 1), &g));
    // The boxes overlap by 0.5 along x but by 1.8 along y and 2 along z. The axis of least overlap
    // gives the normal, pointing from the second box back to the first.
    EXPECT_NEAR(glm::distance(g.Normal(), glm::vec3(-1, 0, 0)), 0, 1e-5);
}

// The two results are fractions along the first and second segment, from 0 to 1. In the first call
// the segments are parallel and don't face each other, so the nearest points are the end of one
// and the start of the other. In the second, the nearest point lies at x = 1 of a segment 4 long,
// giving 0.25, and halfway along the other.
TEST(Shapes, ClosestSegmentPointsClampToTheEnds) {
    float s, t;
    engine::ClosestSegmentPoints({0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, s, t);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(t, 0);
    engine::ClosestSegmentPoints({0, 0, 0}, {4, 0, 0}, {1, -1, 1}, {1, 1, 1}, s, t);
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_FLOAT_EQ(t, 0.5f);
}

// ---------------------------------------------------------------- shapes from transforms

class ColliderShapeTest : public physicstest::PhysicsTest {};

TEST_F(ColliderShapeTest, SphereScalesWithTheLargestAxis) {
    engine::GameObject* o = Object("o", {1, 2, 3});
    o->transform().SetLocalScale({1, 3, 2});
    auto* c = o->AddComponent<engine::SphereCollider>(0.5f);
    c->SetCenter({0, 1, 0});
    const WorldShape s = c->worldShape();
    // A sphere can't stretch, so the largest scale, 3, applies to the whole radius: 0.5 × 3 = 1.5.
    EXPECT_FLOAT_EQ(s.radius, 1.5f);
    // Unlike the radius, the centre offset is scaled axis by axis: 1 × 3 along y, added to the
    // object's y of 2, gives 5.
    EXPECT_NEAR(glm::distance(s.a, glm::vec3(1, 5, 3)), 0, 1e-5);
}

TEST_F(ColliderShapeTest, CapsuleRunsAlongItsAxisTurnedAndScaled) {
    engine::GameObject* o = Object("o", {0, 0, 0});
    o->transform().SetEulerAngles({0, 90, 0});  // local x becomes world −z
    o->transform().SetLocalScale({2, 1, 1});
    auto* c = o->AddComponent<engine::CapsuleCollider>(0.5f, 4.0f, engine::Axis::X);
    WorldShape s = c->worldShape();
    // Only the scale across the capsule's axis changes its radius. Here y and z have scale 1, so
    // the 2 along x lengthens the capsule without thickening it.
    EXPECT_FLOAT_EQ(s.radius, 0.5f);
    EXPECT_NEAR(glm::distance(s.a, glm::vec3(0, 0, 3.5f)), 0, 1e-5);  // half = 4 / 2 × 2 − 0.5
    EXPECT_NEAR(glm::distance(s.b, glm::vec3(0, 0, -3.5f)), 0, 1e-5);
    c->SetHeight(0.4f);  // scaled to 0.8, shorter than its two caps: a sphere
    s = c->worldShape();
    EXPECT_NEAR(glm::distance(s.a, s.b), 0, 1e-6);
    const engine::Bounds b = s.bounds();
    // With both end points in one place, the bounds are those of a sphere, twice the radius of 0.5
    // wide.
    EXPECT_NEAR(b.max.x - b.min.x, 1.0f, 1e-5);
}

TEST_F(ColliderShapeTest, BoxTakesScaleAndRotationAndItsBoundsEnclose) {
    engine::GameObject* o = Object("o", {0, 0, 0});
    o->transform().SetEulerAngles({0, 45, 0});
    o->transform().SetLocalScale({2, 1, 1});
    auto* c = o->AddComponent<engine::BoxCollider>(glm::vec3(1, 2, 1));
    const WorldShape s = c->worldShape();
    // The size (1, 2, 1) times the scale (2, 1, 1) is (2, 2, 1), and half of that is stored. The
    // rotation goes into the axes, not into the extents.
    EXPECT_NEAR(glm::distance(s.halfExtents, glm::vec3(1, 1, 0.5f)), 0, 1e-5);
    EXPECT_NEAR(std::abs(s.axes[0].x), std::sqrt(0.5f), 1e-5);
    const engine::Bounds b = s.bounds();
    // The half width of the bounds along x adds what each turned axis contributes: 1 × √0.5 from
    // the long side and 0.5 × √0.5 from the short one, about 1.06.
    EXPECT_NEAR(b.max.x, 1.5f * std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(b.max.y, 1.0f, 1e-5);
}

}  // namespace

// GetComponent asks a component's kind before it casts: a subclass of a kind is still told from its
// siblings, and components of other kinds, or of none, are passed over.
TEST_F(ColliderShapeTest, GetComponentTellsCollidersApartByClassAmongOtherKinds) {
    engine::GameObject* o = Object("o", {0, 0, 0});
    // The log comes first and the body sits between the two colliders, so each collider lookup has
    // to pass over a component of another kind.
    o->AddComponent<physicstest::ContactLog>(&journal);
    auto* box = o->AddComponent<engine::BoxCollider>();
    auto* body = o->AddComponent<engine::KinematicBody>();
    auto* sphere = o->AddComponent<engine::SphereCollider>(0.5f);
    // Asking for the base class gives the first collider that was added. Adding the sphere before
    // the box would change this answer.
    EXPECT_EQ(o->GetComponent<engine::Collider>(), box);
    EXPECT_EQ(o->GetComponent<engine::SphereCollider>(), sphere);
    EXPECT_EQ(o->GetComponent<engine::BoxCollider>(), box);
    EXPECT_EQ(o->GetComponent<engine::CapsuleCollider>(), nullptr);
    EXPECT_EQ(o->GetComponent<engine::KinematicBody>(), body);
    EXPECT_NE(o->GetComponent<physicstest::ContactLog>(), nullptr);
    std::vector<engine::Collider*> colliders;
    o->GetComponents(colliders);
    // The list holds the colliders in the order they were added and leaves out the log and the
    // body.
    EXPECT_EQ(colliders, (std::vector<engine::Collider*>{box, sphere}));
}
