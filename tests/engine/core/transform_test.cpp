/*
 * Checks poses, parenting and change tracking of transforms against values worked out by hand or
 * composed with glm. World matrices are cached and refreshed on demand, so many tests read a
 * matrix first, change something above or on the transform, and read again; without the first read
 * there would be no stale value to catch. worldVersion and watchedMoves are tested beside the
 * poses, since they tell other systems that something moved. Several tests repeat this with
 * inactive objects, which a parent's move does not walk into.
 */
#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/world.h"

namespace {

// The tolerance is absolute and applies to each axis. The checks do not abort, so one call can
// report all three axes.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(Transform, ChildFollowsParentPoseAndScale) {
    engine::World w;
    auto& p = w.CreateObject("p")->transform();
    auto& c = w.CreateObject("c", &p)->transform();
    c.SetLocalPosition({1, 0, 0});
    p.SetPosition({10, 0, 0});
    p.SetEulerAngles({0, 90, 0});
    p.SetLocalScale(2);
    // The local offset (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees about y to (0, 0,
    // -2), then moved by 10 along x.
    ExpectNear(c.position(), {10, 0, -2});
    ExpectNear(c.lossyScale(), {2, 2, 2});
    // Forward is +z in local space, and a yaw of 90 degrees turns it to +x.
    ExpectNear(c.forward(), {1, 0, 0});
    // Undoes all three steps, the scale of 2 included, so the child's local position comes back.
    ExpectNear(p.InverseTransformPoint(c.position()), {1, 0, 0});
}

// Position and scale set together reach a child whose world matrix was built since, and raise the
// version like any move.
TEST(Transform, PositionAndScaleTogetherMoveTheSubtree) {
    engine::World w;
    auto& p = w.CreateObject("p")->transform();
    auto& c = w.CreateObject("c", &p)->transform();
    c.SetLocalPosition({1, 0, 0});
    ExpectNear(glm::vec3(c.localToWorldMatrix()[3]), {1, 0, 0});
    const uint64_t version = c.worldVersion();
    p.SetLocalPositionAndScale({0, 5, 0}, {3, 1, 1});
    EXPECT_GT(c.worldVersion(), version);
    // The offset of 1 along x is stretched by 3, and the parent's new position adds 5 along y.
    ExpectNear(glm::vec3(c.localToWorldMatrix()[3]), {3, 5, 0});
    ExpectNear(p.localScale(), {3, 1, 1});
}

TEST(Transform, SetParentKeepsWorldPoseUnlessAskedNot) {
    engine::World w;
    auto& p = w.CreateObject("p")->transform();
    p.SetPosition({5, 0, 0});
    p.SetEulerAngles({0, 45, 0});
    auto& c = w.CreateObject("c")->transform();
    c.SetPosition({1, 2, 3});
    // Keeps the world pose by default, so the local pose is worked out anew against the moved and
    // turned parent.
    c.SetParent(&p);
    ExpectNear(c.position(), {1, 2, 3});
    auto& d = w.CreateObject("d")->transform();
    d.SetPosition({1, 2, 3});
    // With false the local values stay as they are, so the object jumps in world space instead.
    d.SetParent(&p, false);
    ExpectNear(d.localPosition(), {1, 2, 3});
    EXPECT_EQ(p.childCount(), 2);
    // A new child goes to the end of the list: c is 0, d is 1.
    EXPECT_EQ(p.GetChild(1), &d);
}

TEST(Transform, WorldVersionRisesOnOwnParentAndReparentChanges) {
    engine::World w;
    auto& p = w.CreateObject("p")->transform();
    auto& c = w.CreateObject("c", &p)->transform();
    (void)c.localToWorldMatrix();
    uint64_t v = c.worldVersion();
    p.SetPosition({1, 0, 0});
    EXPECT_GT(c.worldVersion(), v);
    (void)c.localToWorldMatrix();
    v = c.worldVersion();
    auto& q = w.CreateObject("q")->transform();
    // Both parents are roots, so the version has to rise for the change of parent itself; neither
    // parent is moved here.
    c.SetParent(&q);
    EXPECT_GT(c.worldVersion(), v);
    v = c.worldVersion();
    (void)c.position();
    EXPECT_EQ(c.worldVersion(), v) << "reading does not count as a change";
}

// A watched transform's version changes count in its world, whatever changed it; an unwatched
// one's do not, nor do reads.
TEST(Transform, WatchedMovesCountEveryChangeOfAWatchedVersion) {
    engine::World w;
    auto& p = w.CreateObject("p")->transform();
    auto& c = w.CreateObject("c", &p)->transform();
    auto& other = w.CreateObject("other")->transform();
    uint64_t moves = w.watchedMoves();
    // Watches are counted: each Watch needs its own Unwatch, as the end of this test shows.
    c.Watch();
    EXPECT_GT(w.watchedMoves(), moves) << "watching counts, so what was read before is looked at again";
    // Runs one action and tells whether the world's counter rose. The matrices are read first so
    // both transforms are up to date and the action has something to make stale; the counter is
    // taken after those reads, so they cannot be mistaken for the action's effect.
    const auto changes = [&](const char* what, auto&& act, bool counts) {
        (void)c.localToWorldMatrix();
        (void)p.localToWorldMatrix();
        moves = w.watchedMoves();
        act();
        EXPECT_EQ(w.watchedMoves() > moves, counts) << what;
    };
    changes(
        "its own move",
        [&] {
            c.SetLocalPosition({1, 0, 0});
        },
        true);
    changes(
        "its parent's move",
        [&] {
            p.SetPosition({0, 2, 0});
        },
        true);
    // From here on c hangs under `other`, so moving p no longer touches it. The unwatched move
    // below relies on that.
    changes(
        "a re-parent", [&] { c.SetParent(&other); }, true);
    changes(
        "its parent active again",
        [&] {
            // Switching off and on leaves the pose as it was, but moves are not passed on to
            // sleeping children, so waking has to count as a possible change.
            other.gameObject().SetActive(false);
            other.gameObject().SetActive(true);
        },
        true);
    changes(
        "a read", [&] { (void)c.position(); }, false);
    changes(
        "an unwatched move",
        [&] {
            p.SetPosition({5, 0, 0});
        },
        false);
    // A second watch on top of the first; the single Unwatch after it leaves one in place.
    c.Watch();
    c.Unwatch();
    changes(
        "still watched once",
        [&] {
            c.SetLocalPosition({2, 0, 0});
        },
        true);
    c.Unwatch();
    changes(
        "watched no more",
        [&] {
            c.SetLocalPosition({3, 0, 0});
        },
        false);
}

TEST(Transform, InactiveSubtreesReadTheirTrueWorldPoseAndWakeWithIt) {
    // A move does not walk into inactive children; they must still read right, before and after waking.
    engine::World w;
    auto& root = w.CreateObject("root")->transform();
    engine::GameObject* model = w.CreateObject("model", &root);
    auto& part = w.CreateObject("part", &model->transform())->transform();
    part.SetLocalPosition({0, 1, 0});
    ExpectNear(part.position(), {0, 1, 0});
    // Turns off the object between root and part, so the moves of root below stop before they
    // reach part.
    model->SetActive(false);
    root.SetPosition({5, 0, 0});
    ExpectNear(part.position(), {5, 1, 0});
    root.SetEulerAngles({0, 0, 90});
    // A quarter turn about z takes the offset (0, 1, 0) to (-1, 0, 0), and root stands at x = 5,
    // which gives 4.
    ExpectNear(part.position(), {4, 0, 0});
    const uint64_t asleep = part.worldVersion();
    model->SetActive(true);
    EXPECT_GT(part.worldVersion(), asleep) << "systems that track moves see the woken part as moved";
    ExpectNear(part.position(), {4, 0, 0});
    // Part is awake again, so this move must reach it in the usual way: the turned offset from the
    // origin is (-1, 0, 0).
    root.SetPosition({0, 0, 0});
    ExpectNear(part.position(), {-1, 0, 0});
    // Woken by a new parent too.
    engine::GameObject* sleeper = w.CreateObject("sleeper");
    sleeper->SetActive(false);
    // Part keeps its local (0, 1, 0) and falls asleep under the new parent, so the 7 along y set
    // next gives 8 when read.
    part.SetParent(&sleeper->transform(), false);
    sleeper->transform().SetPosition({0, 7, 0});
    ExpectNear(part.position(), {0, 8, 0});
    // Back under root, which is active and still turned by 90 degrees, so the same local offset
    // reads as (-1, 0, 0) again.
    part.SetParent(&root, false);
    ExpectNear(part.position(), {-1, 0, 0});
}

TEST(Transform, MovesReachEveryActiveChildThroughSiblingChurn) {
    // A move walks only the children active in the hierarchy; siblings that leave, sleep, wake and
    // die around a child must never drop it from what a move reaches.
    engine::World w;
    auto& p = w.CreateObject("p")->transform();
    engine::GameObject* a = w.CreateObject("a", &p);
    engine::GameObject* b = w.CreateObject("b", &p);
    engine::GameObject* c = w.CreateObject("c", &p);
    auto& q = w.CreateObject("q")->transform();
    for (engine::GameObject* o : {a, b, c}) o->transform().SetLocalPosition({0, 1, 0});
    // Moves p and expects the child to follow. Callers pass a different x each time, so a position
    // left over from an earlier move cannot pass.
    const auto followsP = [&](engine::GameObject* o, float x) {
        (void)o->transform().localToWorldMatrix();  // cached, so only a mark can refresh it
        p.SetPosition({x, 0, 0});
        ExpectNear(o->transform().position(), {x, 1, 0});
    };
    a->SetActive(false);
    followsP(c, 1);
    a->SetActive(true);
    // Both the sibling that slept and the one that stayed awake are tested, as waking a puts it
    // back among the children a move visits.
    followsP(a, 2);
    followsP(c, 3);
    // Re-parented while the old parent is dirty and the new one clean.
    p.SetPosition({4, 0, 0});
    (void)q.localToWorldMatrix();
    // Local (0, 1, 0) is kept, so after q moves to z = 9 the object stands at (0, 1, 9), with
    // nothing left of p's x = 4.
    b->transform().SetParent(&q, false);
    q.SetPosition({0, 0, 9});
    ExpectNear(b->transform().position(), {0, 1, 9});
    followsP(a, 5);
    ExpectNear(b->transform().position(), {0, 1, 9});  // the old parent's move no longer reaches it
    b->transform().SetParent(&p, false);
    followsP(b, 6);
    // Removes a at once, without waiting for the end of a frame, so the moves below run over the
    // changed list of children.
    w.DestroyImmediate(a);
    followsP(c, 7);
    followsP(b, 8);
    // Asleep under a sleeping parent, then both wake.
    engine::GameObject* middle = w.CreateObject("middle", &p);
    auto& leaf = w.CreateObject("leaf", &middle->transform())->transform();
    leaf.SetLocalPosition({0, 2, 0});
    // Parent and child are switched off separately, so waking the parent alone leaves the leaf
    // asleep; it wakes with its own SetActive below.
    middle->SetActive(false);
    leaf.gameObject().SetActive(false);
    p.SetPosition({9, 0, 0});
    middle->SetActive(true);
    leaf.gameObject().SetActive(true);
    (void)leaf.localToWorldMatrix();
    // The leaf's matrix was just built for x = 9, so it reads 10 only if this move reaches it
    // through both woken objects.
    p.SetPosition({10, 0, 0});
    ExpectNear(leaf.position(), {10, 2, 0});
}

// A moved transform's place is read without building its own matrix; it must be the matrix's last
// column to the bit, whichever is asked first, through rotated and scaled parents and while asleep.
TEST(Transform, APlaceIsExactlyTheWorldMatrixsLastColumnWhicheverIsAskedFirst) {
    engine::World w;
    auto& root = w.CreateObject("root")->transform();
    auto& middle = w.CreateObject("middle", &root)->transform();
    auto& leaf = w.CreateObject("leaf", &middle)->transform();
    root.SetPosition({3.1f, -0.7f, 12.9f});
    root.SetEulerAngles({0, 33.3f, 0});
    middle.SetLocalScale({1.3f, 0.9f, 2.1f});
    middle.SetLocalEulerAngles({11, 47, 5});
    // The uneven periods below vary which links have changed when the leaf is read: in step 1 the
    // leaf alone, in step 3 the middle too, in step 5 the root, in step 15 all three. The divisors
    // add 3 or 7, so step 0 does not divide by zero.
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE(step);
        const float f = static_cast<float>(step);
        leaf.SetLocalPosition({0.37f * f, 1.0f / (f + 3), -0.11f * f});
        if (step % 3 == 0) middle.SetLocalPosition({0.1f * f, 0.7f, 1.0f / (f + 7)});
        if (step % 5 == 0) root.SetEulerAngles({0, 7.7f * f, 0});
        // Steps 20 to 29 run with the leaf asleep under an inactive middle, while the links go on
        // moving.
        if (step == 20) middle.gameObject().SetActive(false);
        if (step == 30) middle.gameObject().SetActive(true);
        glm::vec3 place, column;
        // Even steps ask for the place first, odd steps for the matrix first, so each order meets
        // freshly changed links.
        if (step % 2 == 0) {
            place = leaf.position();
            column = glm::vec3(leaf.localToWorldMatrix()[3]);
        } else {
            column = glm::vec3(leaf.localToWorldMatrix()[3]);
            place = leaf.position();
        }
        // Compared for exact equality, so both ways must do the same float arithmetic in the same
        // order; a sum grouped differently could differ in the last bit.
        EXPECT_EQ(place.x, column.x);
        EXPECT_EQ(place.y, column.y);
        EXPECT_EQ(place.z, column.z);
        EXPECT_EQ(middle.position().x, glm::vec3(middle.localToWorldMatrix()[3]).x);
    }
}

TEST(Transform, InverseTransformPointFollowsEveryChangeAbove) {
    engine::World w;
    auto& p = w.CreateObject("p")->transform();
    auto& c = w.CreateObject("c", &p)->transform();
    c.SetLocalPosition({1, 0, 0});
    c.SetLocalScale(2);
    const glm::vec3 world(3, 4, 5);
    // Going to local space and back returns the point only if the inverse belongs to the same
    // world matrix. The check is repeated after the parent's move and turn and after the child's
    // own scale, so an inverse kept from before any of them would show.
    ExpectNear(c.TransformPoint(c.InverseTransformPoint(world)), world);
    p.SetPosition({-2, 1, 0});
    ExpectNear(c.TransformPoint(c.InverseTransformPoint(world)), world);
    p.SetEulerAngles({30, 60, 0});
    ExpectNear(c.TransformPoint(c.InverseTransformPoint(world)), world);
    c.SetLocalScale({1, 0.5f, 4});
    ExpectNear(c.TransformPoint(c.InverseTransformPoint(world)), world);
    // A transform's own position is the origin of its local space, whatever its turn and scale.
    ExpectNear(c.InverseTransformPoint(c.position()), {0, 0, 0});
}

TEST(Transform, CycleIsRefused) {
    engine::World w;
    auto& a = w.CreateObject("a")->transform();
    auto& b = w.CreateObject("b", &a)->transform();
    // b is already a child of a, so this would close a loop. The call leaves both links as they
    // were, which keeps walks up or down the hierarchy finite.
    a.SetParent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
}

TEST(Transform, FindWalksNamesAndPaths) {
    engine::World w;
    auto& root = w.CreateObject("root")->transform();
    auto& body = w.CreateObject("body", &root)->transform();
    auto& seat = w.CreateObject("seat", &body)->transform();
    EXPECT_EQ(root.Find("body"), &body);
    // A slash goes one level down: "body" is looked up under root, then "seat" under body.
    EXPECT_EQ(root.Find("body/seat"), &seat);
    EXPECT_EQ(root.Find("seat"), nullptr) << "only direct children by name";
    EXPECT_EQ(root.Find("body/none"), nullptr);
}

struct EulerCase {
    glm::vec3 degrees;
};

// Sets angles and reads them back through the stored rotation. Inputs lie from 0 up to 360, and
// their pitch stays within 90 degrees of level (350 is 10 the other way); beyond that, a second
// set of angles describes the same rotation.
class EulerRoundTrip : public testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, AnglesReadBackAsSet) {
    engine::World w;
    auto& t = w.CreateObject("t")->transform();
    t.SetLocalEulerAngles(GetParam().degrees);
    // A looser tolerance than the default, in degrees, since the trip to a rotation and back loses
    // some float precision.
    ExpectNear(t.localEulerAngles(), GetParam().degrees, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         testing::Values(EulerCase{{0, 0, 0}}, EulerCase{{0, 90, 0}}, EulerCase{{30, 0, 0}},
                                         EulerCase{{0, 0, 45}}, EulerCase{{10, 200, 300}}, EulerCase{{350, 10, 20}}));

TEST(Transform, NegativeAnglesWrapToPositive) {
    engine::World w;
    auto& t = w.CreateObject("t")->transform();
    t.SetEulerAngles({0, -90, 0});
    // -90 and 270 degrees are the same turn; the getter gives the one that is not negative.
    ExpectNear(t.eulerAngles(), {0, 270, 0}, 1e-2f);
}

TEST(Transform, LookAtPointsForwardAtTheTarget) {
    engine::World w;
    auto& t = w.CreateObject("t")->transform();
    t.SetPosition({0, 0, 0});
    t.LookAt({10, 0, 0});
    // The target is 10 away, yet forward has length 1: distance does not enter into it.
    ExpectNear(t.forward(), {1, 0, 0});
    // Turns from +x to -z, so the result must depend on the target and not on the earlier facing.
    t.LookAt({0, 0, -5});
    ExpectNear(t.forward(), {0, 0, -1});
}

// A world matrix against T * R * S composed down the chain, for unturned and turned links alike,
// with scales that differ per axis so a column scaled by the wrong factor shows.
TEST(Transform, WorldMatrixIsTheChainOfLocalPoses) {
    // glm takes w first here, so this is the identity rotation.
    const glm::quat none(1, 0, 0, 0);
    const glm::quat turned = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, -0.5f)));
    struct Case {
        glm::quat root, middle, leaf;
    };
    const Case cases[] = {{none, none, none},   {turned, none, none},   {none, turned, none},
                          {none, none, turned}, {turned, none, turned}, {turned, turned, turned}};
    // glm multiplies column vectors, so the rightmost factor acts first: scale, then rotation,
    // then translation.
    auto local = [](const engine::Transform& t) {
        return glm::translate(glm::mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
               glm::scale(glm::mat4(1), t.localScale());
    };
    for (const Case& c : cases) {
        engine::World w;
        auto& root = w.CreateObject("root")->transform();
        auto& middle = w.CreateObject("middle", &root)->transform();
        auto& leaf = w.CreateObject("leaf", &middle)->transform();
        root.SetLocalPosition({3, -1, 2});
        // The uneven scale shears any turned link below it, and the negative z mirrors it. Such a
        // result cannot be split back into one position, rotation and scale, so whole matrices are
        // compared.
        root.SetLocalScale(glm::vec3(2, 0.5f, -1.5f));
        middle.SetLocalPosition({0.5f, 1, -2});
        middle.SetLocalScale(glm::vec3(1.25f, 3, 0.75f));
        leaf.SetLocalPosition({-1, 0.25f, 4});
        leaf.SetLocalScale(glm::vec3(0.5f, 2, 1));
        // First the other way round (turned where the case is not, and back), then a look: a matrix
        // built before must not stay.
        auto other = [&](const glm::quat& q) { return q == none ? turned : none; };
        // The exact comparison in `other` works because the rotations in a case are copies of
        // `none` or `turned`. All three links get the opposite of what the case asks, then the
        // read below builds their matrices.
        root.SetLocalRotation(other(c.root));
        middle.SetLocalRotation(other(c.middle));
        leaf.SetLocalRotation(other(c.leaf));
        (void)leaf.localToWorldMatrix();
        root.SetLocalRotation(c.root);
        middle.SetLocalRotation(c.middle);
        leaf.SetLocalRotation(c.leaf);
        // Parents stand on the left, so a point in the leaf's space passes through the leaf's pose
        // first and the root's last.
        const glm::mat4 expected[] = {local(root), local(root) * local(middle),
                                      local(root) * local(middle) * local(leaf)};
        const engine::Transform* chain[] = {&root, &middle, &leaf};
        for (int i = 0; i < 3; ++i)
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row)
                    EXPECT_NEAR(chain[i]->localToWorldMatrix()[col][row], expected[i][col][row], 1e-4f)
                        << "link " << i << " [" << col << "][" << row << "]";
    }
}
