// Ray casts and overlap queries over a small scene of every shape on a ground box.
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "physics_fixture.h"

using namespace physicstest;
using engine::GameObject;
using engine::LayerMask;
using engine::QueryTriggers;

namespace {

// The objects stand ten units apart on the x axis, from -10 to 40, so a ray cast straight down at
// one of those x values meets at most one of them before the ground. The ground box is one unit
// high around y = -0.5, which puts its top at y = 0 and its bottom at y = -1, and it ends at 50 in
// x and z. Moving an object or changing a radius shifts the distances expected by the tests below.
class QueryTest : public PhysicsTest {
protected:
    void SetUp() override {
        physics.layers().SetName(8, "Grass");
        GameObject* ground = Object("ground", {0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>(glm::vec3(100, 1, 100));
        Object("ball", {-10, 1, 0})->AddComponent<engine::SphereCollider>(1.0f);
        // The height of 4 includes the round caps, so the post spans y = 0 to 4 and its lowest
        // point touches the ground's top.
        Object("post", {0, 2, 0})->AddComponent<engine::CapsuleCollider>(0.5f, 4.0f, engine::Axis::Y);
        Object("log", {10, 0.5f, 0})->AddComponent<engine::CapsuleCollider>(0.5f, 4.0f, engine::Axis::X);
        GameObject* crate = Object("crate", {20, 1, 0});
        // Turned by 45 degrees, the crate shows its corners along x and z: they lie √2, about
        // 1.414, from its centre instead of 1.
        crate->transform().SetEulerAngles({0, 45, 0});
        crate->AddComponent<engine::BoxCollider>(glm::vec3(2, 2, 2));
        Object("zone", {30, 1, 0})->AddComponent<engine::SphereCollider>(1.0f)->SetTrigger(true);
        GameObject* grass = Object("grass", {40, 0.5f, 0});
        grass->SetLayer(8);
        grass->AddComponent<engine::SphereCollider>(0.5f);
    }

    // Sorting makes the comparison independent of the order in which a query finds colliders.
    // Duplicates are kept, so a collider reported twice makes the comparison fail.
    std::vector<std::string> Names(const std::vector<engine::Collider*>& found) {
        std::vector<std::string> names;
        for (engine::Collider* c : found) names.push_back(c->gameObject().name());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// One ray and its expected answer. For a miss, the distance and normal are never read, so those
// cases hold placeholders there.
struct RayCase {
    const char* name;
    glm::vec3 origin;
    glm::vec3 direction;
    float maxDistance;
    LayerMask mask;
    QueryTriggers triggers;
    const char* hit;  // "" for a miss
    float distance;
    glm::vec3 normal;
};

constexpr glm::vec3 kDown(0, -1, 0), kUp(0, 1, 0);
const LayerMask kDefault = LayerMask::DefaultRaycastLayers();
constexpr QueryTriggers kGlobal = QueryTriggers::UseGlobal;
constexpr float kInf = engine::kInfinity;

class RaycastTest : public QueryTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastTest, FindsTheNearestSurface) {
    const RayCase& c = GetParam();
    engine::RaycastHit hit;
    const bool found = physics.Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask, c.triggers);
    if (std::string(c.hit).empty()) {
        EXPECT_FALSE(found) << "hit " << (hit.collider ? hit.collider->gameObject().name() : "?");
        return;
    }
    // This has to stop the test on a miss, because the lines after it dereference hit.collider.
    ASSERT_TRUE(found);
    EXPECT_EQ(hit.collider->gameObject().name(), c.hit);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4);
    // The direction is normalized here because a case may give it any length. SlantedOntoGround
    // passes (1, -1, 0) from (-30, 10, 0): the distance is 10 × √2 = 14.142 in world units, and
    // the point is (-20, 0, 0).
    EXPECT_NEAR(glm::distance(hit.point, c.origin + glm::normalize(c.direction) * c.distance), 0, 1e-4);
    EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0, 1e-4)
        << "normal " << hit.normal.x << " " << hit.normal.y << " " << hit.normal.z;
}

// Distances follow from the scene: the ball's top is y = 2, so a ray from y = 10 travels 8. A
// limit of 7.5 misses it, while a limit of exactly 8 still hits. At z = 1.3 a ray is inside the
// crate's 1.414 corner, at 1.5 it is past it and falls 10 to the ground. A ray starting at the
// ball's centre ignores the ball and meets the ground 1 below. The flat ray runs from x = -50 to
// the ball's near side at -11, which gives 39.
INSTANTIATE_TEST_SUITE_P(
    Queries, RaycastTest,
    ::testing::Values(
        RayCase{"DownOntoSphere", {-10, 10, 0}, kDown, kInf, kDefault, kGlobal, "ball", 8, kUp},
        RayCase{"DownBesideSphereOntoGroundBox", {-10, 10, 1.5f}, kDown, kInf, kDefault, kGlobal, "ground", 10, kUp},
        RayCase{"DownOntoCapsuleCap", {0, 10, 0}, kDown, kInf, kDefault, kGlobal, "post", 6, kUp},
        RayCase{"IntoCapsuleSide", {-5, 2, 0}, {1, 0, 0}, kInf, kDefault, kGlobal, "post", 4.5f, {-1, 0, 0}},
        RayCase{"DownOntoLyingCapsule", {10, 10, 0}, kDown, kInf, kDefault, kGlobal, "log", 9, kUp},
        RayCase{"IntoLyingCapsuleEnd", {15, 0.5f, 0}, {-1, 0, 0}, kInf, kDefault, kGlobal, "log", 3, {1, 0, 0}},
        RayCase{"DownOntoTurnedBox", {20, 10, 1.3f}, kDown, kInf, kDefault, kGlobal, "crate", 8, kUp},
        RayCase{"DownPastTurnedBoxCorner", {20, 10, 1.5f}, kDown, kInf, kDefault, kGlobal, "ground", 10, kUp},
        RayCase{"SlantedOntoGround", {-30, 10, 0}, {1, -1, 0}, kInf, kDefault, kGlobal, "ground", 14.142136f, kUp},
        RayCase{"ShortOfTheSurface", {-10, 10, 0}, kDown, 7.5f, kDefault, kGlobal, "", 0, kUp},
        RayCase{"ReachingExactlyTheSurface", {-10, 10, 0}, kDown, 8, kDefault, kGlobal, "ball", 8, kUp},
        RayCase{"TriggerIgnoredByDefault", {30, 10, 0}, kDown, kInf, kDefault, kGlobal, "ground", 10, kUp},
        RayCase{"TriggerSeenWhenAsked", {30, 10, 0}, kDown, kInf, kDefault, QueryTriggers::Collide, "zone", 8, kUp},
        RayCase{"LayerInMask", {40, 10, 0}, kDown, kInf, kDefault, kGlobal, "grass", 9, kUp},
        RayCase{"LayerMaskedOut", {40, 10, 0}, kDown, kInf, ~LayerMask::Of(8), kGlobal, "ground", 10, kUp},
        RayCase{"OnlyThatLayer", {-10, 10, 0}, kDown, kInf, LayerMask::Of(8), kGlobal, "", 0, kUp},
        RayCase{"FromInsideASphereItIsPassedThrough", {-10, 1, 0}, kDown, kInf, kDefault, kGlobal, "ground", 1, kUp},
        RayCase{"UpIntoTheGroundFromBelow", {40, -5, 5}, kUp, kInf, kDefault, kGlobal, "ground", 4, kDown},
        RayCase{
            "LongFlatRayAcrossManyColumns", {-50, 1, 0}, {1, 0, 0}, kInf, kDefault, kGlobal, "ball", 39, {-1, 0, 0}},
        RayCase{"AwayFromEverything", {0, 10, 0}, kUp, kInf, kDefault, kGlobal, "", 0, kUp},
        RayCase{"OffTheGroundEdge", {80, 10, 0}, kDown, kInf, kDefault, kGlobal, "", 0, kUp}),
    [](const ::testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

// The world setting decides only when a call leaves the choice to it. An explicit Ignore in the
// call wins over the setting, so the same ray then passes the zone and reaches the ground.
TEST_F(QueryTest, RaySeesTriggersWhenTheSettingSaysSo) {
    physics.SetQueriesHitTriggers(true);
    engine::RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({30, 10, 0}, kDown, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "zone");
    ASSERT_TRUE(physics.Raycast({30, 10, 0}, kDown, hit, kInf, kDefault, QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider->gameObject().name(), "ground");
}

TEST_F(QueryTest, RayFindsAMovingColliderWhereItIsNow) {
    GameObject* animal = Object("animal", {0, 1, 20});
    animal->AddComponent<engine::SphereCollider>(1.0f);
    animal->AddComponent<engine::KinematicBody>();
    // The step runs with the animal at z = 20, so an answer based on the last step would show up
    // below as a hit at the old place.
    Step();
    animal->transform().SetPosition({0, 1, 25});  // no step since
    engine::RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, 10, 25}, kDown, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "animal");
    ASSERT_TRUE(physics.Raycast({0, 10, 20}, kDown, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "ground");
}

// A zero vector can't be normalized and a negative length describes no ray. Both calls return
// false and log one line each, hence the count of 2.
TEST_F(QueryTest, RayWithoutADirectionIsRefused) {
    engine::log::MemorySink sink;
    engine::RaycastHit hit;
    EXPECT_FALSE(physics.Raycast({0, 10, 0}, glm::vec3(0), hit));
    EXPECT_FALSE(physics.Raycast({0, 10, 0}, kDown, hit, -1.0f));
    EXPECT_EQ(sink.Count("Raycast: no ray"), 2);
}

TEST_F(QueryTest, OverlapsFindEachShapeOnce) {
    std::vector<engine::Collider*> found;
    EXPECT_EQ(physics.OverlapSphere({0, 2, 0}, 0.6f, found), 1);
    EXPECT_EQ(Names(found), Strings{"post"});
    // The vector still holds the post from the previous query, so the expected list also shows
    // that a query replaces the contents. The capsule's underside is at y = 0.7, clear of the
    // ground, and its end at x = 12.3 stops short of the crate.
    physics.OverlapCapsule({-12, 1, 0}, {12, 1, 0}, 0.3f, found);
    EXPECT_EQ(Names(found), (Strings{"ball", "log", "post"}));
    physics.OverlapSphere({0, 0, 0}, 0.2f, found);
    EXPECT_EQ(Names(found), (Strings{"ground", "post"}));
    // The crate is turned 45°: its corner reaches x = 20 + √2.
    physics.OverlapBox({21.3f, 1, 0}, glm::vec3(0.1f), glm::quat(1, 0, 0, 0), found);
    EXPECT_EQ(Names(found), Strings{"crate"});
    // The small box now begins at x = 21.5, just past the corner at 21.414. The one before began
    // at 21.2.
    physics.OverlapBox({21.6f, 1, 0}, glm::vec3(0.1f), glm::quat(1, 0, 0, 0), found);
    EXPECT_EQ(Names(found), Strings{});
}

TEST_F(QueryTest, OverlapsObeyMasksAndTriggers) {
    std::vector<engine::Collider*> found;
    // The swept capsule passes through both the zone and the grass, and its underside at y = 0.4
    // stays above the ground. Only the mask and the trigger option therefore change the answers.
    physics.OverlapCapsule({28, 1, 0}, {42, 1, 0}, 0.6f, found);
    EXPECT_EQ(Names(found), (Strings{"grass"}));
    physics.OverlapCapsule({28, 1, 0}, {42, 1, 0}, 0.6f, found, LayerMask::All(), QueryTriggers::Collide);
    EXPECT_EQ(Names(found), (Strings{"grass", "zone"}));
    // The zone stayed on the default layer while the grass was put on layer 8, so this mask drops
    // the grass alone.
    physics.OverlapCapsule({28, 1, 0}, {42, 1, 0}, 0.6f, found, physics.layers().GetMask("Default"),
                           QueryTriggers::Collide);
    EXPECT_EQ(Names(found), (Strings{"zone"}));
}

TEST_F(QueryTest, OverlapIntoAKeptVectorAllocatesNothing) {
    std::vector<engine::Collider*> found;
    found.reserve(16);
    // The reserved room exceeds the three hits. If the buffer address is unchanged after three
    // queries, the vector was refilled in place; a size of 3 shows that the results did not pile
    // up.
    engine::Collider* const* storage = found.data();
    for (int i = 0; i < 3; ++i) physics.OverlapCapsule({-12, 1, 0}, {12, 1, 0}, 0.3f, found);
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(found.data(), storage);
}

}  // namespace
