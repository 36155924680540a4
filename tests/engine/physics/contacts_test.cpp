// Contact events through a real world: the sequence of a walk through a static, leaving during a
// contact, triggers, layers, bodies against bodies, and what hooks may do during delivery.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/core/log.h"
#include "physics_fixture.h"
#include "tests/support/allocation_counter.h"

using namespace physicstest;
using engine::Contact;
using engine::GameObject;

namespace {

// A ball walking along x through a static ball at the origin, both of radius 0.5: they overlap
// while |x| < 1, and touching (|x| = 1) is not overlapping.
TEST_F(PhysicsTest, WalkThroughStaticReportsEnterStaysExitOncePerStep) {
    GameObject* ball = Ball("ball", {-2, 0, 0}, 0.5f, true);
    Ball("wall", {0, 0, 0}, 0.5f, false);
    const std::vector<std::pair<float, Strings>> walk = {
        {-1.0f, {}},
        {-0.5f, {"ball CollisionEnter wall", "wall CollisionEnter ball"}},
        {0.0f, {"ball CollisionStay wall", "wall CollisionStay ball"}},
        {0.5f, {"ball CollisionStay wall", "wall CollisionStay ball"}},
        {1.0f, {"ball CollisionExit wall", "wall CollisionExit ball"}},
        {1.5f, {}},
    };
    for (const auto& [x, expected] : walk) {
        ball->transform().SetPosition({x, 0, 0});
        EXPECT_EQ(StepAndTake(), expected) << "at x = " << x;
    }
    EXPECT_EQ(physics.contactCount(), 0);
}

TEST_F(PhysicsTest, ContactGivesNormalAwayFromTheOtherAndAPointInTheOverlap) {
    GameObject* ball = Ball("ball", {-0.5f, 0, 0}, 0.5f, true);
    GameObject* wall = Ball("wall", {0, 0, 0}, 0.5f, false);
    Step();
    const Contact& seenByBall = ball->GetComponent<ContactLog>()->last;
    const Contact& seenByWall = wall->GetComponent<ContactLog>()->last;
    EXPECT_EQ(seenByBall.collider, wall->GetComponent<engine::Collider>());
    EXPECT_EQ(seenByBall.thisCollider, ball->GetComponent<engine::Collider>());
    EXPECT_NEAR(seenByBall.normal().x, -1, 1e-5);
    EXPECT_NEAR(seenByWall.normal().x, 1, 1e-5);
    EXPECT_NEAR(seenByBall.point().x, -0.25f, 1e-5);
    EXPECT_NEAR(seenByWall.point().x, -0.25f, 1e-5);
}

// A hook's Contact refers to the geometry the physics keeps; a copy takes it along. So a copy made
// in a stay still reads that stay's point and normal after the next step has moved the body and
// rewritten the contact, and an exit reads the last stay's, also once the other side is destroyed.
struct GeometryCase {
    const char* name;
    std::function<void(GameObject*)> bodyShape, staticShape;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class ContactGeometryTest : public PhysicsTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(ContactGeometryTest, CopiesAndExitsKeepTheValuesTheHookRead) {
    struct Read {
        glm::vec3 point{0}, normal{0};
    };
    std::vector<Read> stays, exits;
    std::vector<Contact> copies;
    GameObject* body = Object("body", {-0.45f, 0.05f, 0.1f});
    GetParam().bodyShape(body);
    body->AddComponent<engine::KinematicBody>();
    body->AddComponent<ContactLog>(&journal, [&](const std::string& hook, const Contact& c) {
        if (hook == "CollisionStay") {
            stays.push_back({c.point(), c.normal()});
            copies.push_back(c);
        } else if (hook == "CollisionExit") {
            exits.push_back({c.point(), c.normal()});
        }
    });
    GameObject* other = Object("other", {0, 0, 0});
    GetParam().staticShape(other);
    Step();  // the enter
    for (int s = 1; s <= 3; ++s) {
        body->transform().SetPosition({-0.45f + 0.1f * s, 0.05f, 0.1f - 0.05f * s});
        Step();
    }
    ASSERT_EQ(stays.size(), 3u);
    for (size_t i = 0; i < stays.size(); ++i) {
        EXPECT_LT(glm::length(copies[i].point() - stays[i].point), 1e-5f) << "stay " << i;
        EXPECT_LT(glm::length(copies[i].normal() - stays[i].normal), 1e-5f) << "stay " << i;
        EXPECT_NEAR(glm::length(stays[i].normal), 1, 1e-5f) << "stay " << i;
    }
    EXPECT_GT(glm::length(stays[0].point - stays[2].point), 1e-3f);  // the stays did move
    world.DestroyImmediate(other);
    Step();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_LT(glm::length(exits[0].point - stays.back().point), 1e-5f);
    EXPECT_LT(glm::length(exits[0].normal - stays.back().normal), 1e-5f);
    EXPECT_EQ(journal.back(), "body CollisionExit -");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ContactGeometryTest,
    ::testing::Values(
        GeometryCase{"SphereOnSphere", [](GameObject* o) { o->AddComponent<engine::SphereCollider>(0.5f); },
                     [](GameObject* o) { o->AddComponent<engine::SphereCollider>(0.1f); }},
        GeometryCase{"CapsuleOnSphere",
                     [](GameObject* o) { o->AddComponent<engine::CapsuleCollider>(0.4f, 1.6f, engine::Axis::Z); },
                     [](GameObject* o) { o->AddComponent<engine::SphereCollider>(0.1f); }},
        GeometryCase{"CapsuleOnCapsule",
                     [](GameObject* o) { o->AddComponent<engine::CapsuleCollider>(0.4f, 1.6f, engine::Axis::Z); },
                     [](GameObject* o) { o->AddComponent<engine::CapsuleCollider>(0.1f, 0.8f, engine::Axis::Y); }},
        GeometryCase{"SphereOnBox", [](GameObject* o) { o->AddComponent<engine::SphereCollider>(0.5f); },
                     [](GameObject* o) { o->AddComponent<engine::BoxCollider>(glm::vec3(0.3f, 0.2f, 0.4f)); }},
        GeometryCase{"BoxOnSphere",
                     [](GameObject* o) { o->AddComponent<engine::BoxCollider>(glm::vec3(0.9f, 0.4f, 0.6f)); },
                     [](GameObject* o) { o->AddComponent<engine::SphereCollider>(0.1f); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, TwoStaticsNeverTouch) {
    Ball("a", {0, 0, 0}, 0.5f, false);
    Ball("b", {0.2f, 0, 0}, 0.5f, false);
    EXPECT_EQ(StepAndTake(), Strings{});
}

// ---------------------------------------------------------------- leaving during a contact

enum class Leave { DisableCollider, Deactivate, Destroy, DestroyImmediate };

struct LeaveCase {
    const char* name;
    Leave how;
    bool movingSideLeaves;
    Strings nextStep;  // what the step after the leave delivers
};

void DoLeave(engine::World& world, GameObject* o, Leave how) {
    switch (how) {
        case Leave::DisableCollider: o->GetComponent<engine::Collider>()->SetEnabled(false); break;
        case Leave::Deactivate: o->SetActive(false); break;
        case Leave::Destroy: world.Destroy(o); break;
        case Leave::DestroyImmediate: world.DestroyImmediate(o); break;
    }
}

class LeavingTest : public PhysicsTest, public ::testing::WithParamInterface<LeaveCase> {};

// Leaving between steps: the survivor hears one exit at the next step, the side that left nothing.
TEST_P(LeavingTest, SurvivorHearsOneExitAndTheLeaverNothing) {
    const LeaveCase& c = GetParam();
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f, true);
    GameObject* wall = Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    Step(2);
    GameObject* leaver = c.movingSideLeaves ? ball : wall;
    DoLeave(world, leaver, c.how);
    // A deferred destroy takes effect at the end of this frame's updates, after its fixed step.
    if (c.how == Leave::Destroy) {
        EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionStay wall", "wall CollisionStay ball"}));
    }
    EXPECT_EQ(StepAndTake(), c.nextStep);
    EXPECT_EQ(StepAndTake(), Strings{});
    EXPECT_EQ(physics.contactCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, LeavingTest,
    ::testing::Values(LeaveCase{"StaticDisabled", Leave::DisableCollider, false, {"ball CollisionExit wall"}},
                      LeaveCase{"StaticDeactivated", Leave::Deactivate, false, {"ball CollisionExit wall"}},
                      LeaveCase{"StaticDestroyed", Leave::Destroy, false, {"ball CollisionExit -"}},
                      LeaveCase{"StaticDestroyedNow", Leave::DestroyImmediate, false, {"ball CollisionExit -"}},
                      LeaveCase{"BodyDisabled", Leave::DisableCollider, true, {"wall CollisionExit ball"}},
                      LeaveCase{"BodyDeactivated", Leave::Deactivate, true, {"wall CollisionExit ball"}},
                      LeaveCase{"BodyDestroyed", Leave::Destroy, true, {"wall CollisionExit -"}},
                      LeaveCase{"BodyDestroyedNow", Leave::DestroyImmediate, true, {"wall CollisionExit -"}}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ExitNamesTheOtherColliderWhileItLives) {
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f, true);
    GameObject* wall = Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    Step();
    wall->GetComponent<engine::Collider>()->SetEnabled(false);
    Step();
    const Contact& exit = ball->GetComponent<ContactLog>()->last;
    EXPECT_EQ(exit.collider, wall->GetComponent<engine::Collider>());
    EXPECT_EQ(exit.gameObject, wall);
}

TEST_F(PhysicsTest, ReEnabledColliderBeginsAgainAfterItsExit) {
    Ball("ball", {0, 0, 0}, 0.5f, true);
    GameObject* wall = Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    Step();
    auto* collider = wall->GetComponent<engine::Collider>();
    collider->SetEnabled(false);
    collider->SetEnabled(true);
    EXPECT_EQ(StepAndTake(),
              (Strings{"ball CollisionExit wall", "ball CollisionEnter wall", "wall CollisionEnter ball"}));
}

// Leaving inside a hook: the contact ends in the same delivery.
TEST_F(PhysicsTest, HookDisablingTheOtherEndsTheContactInTheSameDelivery) {
    GameObject* wall = nullptr;
    Ball("ball", {0, 0, 0}, 0.5f, true, false, [&](const std::string& hook, const Contact&) {
        if (hook == "CollisionStay") wall->GetComponent<engine::Collider>()->SetEnabled(false);
    });
    wall = Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    Step();
    // The wall left before its turn: it hears neither its stay nor the exit.
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionStay wall", "ball CollisionExit wall"}));
    EXPECT_EQ(StepAndTake(), Strings{});
}

TEST_F(PhysicsTest, HookDestroyingTheOtherNowStopsItsEventsAndEndsTheContact) {
    Ball("ball", {0, 0, 0}, 0.5f, true, false, [&](const std::string& hook, const Contact& c) {
        if (hook == "CollisionEnter") world.DestroyImmediate(c.gameObject);
    });
    Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    Ball("rock", {-0.5f, 0, 0}, 0.5f, false);
    Journal got = StepAndTake();
    // Both statics are destroyed by the ball's enters; neither hears anything; the ball hears both
    // exits, naming nobody, in the same delivery.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Strings{"ball CollisionEnter rock", "ball CollisionEnter wall", "ball CollisionExit -",
                            "ball CollisionExit -"}));
    EXPECT_EQ(StepAndTake(), Strings{});
    EXPECT_EQ(physics.contactCount(), 0);
}

// The exit was queued by the search and the static leaves before its turn: the exit names it while
// it lives (disabled, deactivated) and nobody once destroyed, whose side is never read again.
struct WaitingExitCase {
    const char* name;
    Leave how;
    const char* named;  // in the ball's exit
};

class WaitingExitTest : public PhysicsTest, public ::testing::WithParamInterface<WaitingExitCase> {};

TEST_P(WaitingExitTest, StaticLeavingWhileItsExitWaitsIsNamedWhileItLives) {
    const WaitingExitCase& c = GetParam();
    GameObject* ball = nullptr;
    GameObject* wall = nullptr;
    ball = Ball("ball", {0, 0, 0}, 0.5f, true, false, [&](const std::string& hook, const Contact& contact) {
        if (hook == "CollisionStay" && wall && contact.gameObject != wall) {
            DoLeave(world, wall, c.how);
            wall = nullptr;
        }
    });
    wall = Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    Ball("rock", {-0.5f, 0, 0}, 0.5f, false);
    Step();
    // Off the wall, still on the rock: the rock's stay comes before the wall's exit.
    ball->transform().SetPosition({-0.6f, 0, 0});
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionStay rock", "rock CollisionStay ball",
                                      std::string("ball CollisionExit ") + c.named}));
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionStay rock", "rock CollisionStay ball"}));
    EXPECT_EQ(physics.contactCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Contacts, WaitingExitTest,
                         ::testing::Values(WaitingExitCase{"Disabled", Leave::DisableCollider, "wall"},
                                           WaitingExitCase{"Deactivated", Leave::Deactivate, "wall"},
                                           WaitingExitCase{"DestroyedNow", Leave::DestroyImmediate, "-"}),
                         [](const ::testing::TestParamInfo<WaitingExitCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PhysicsTest, HookDestroyingTheOtherLaterLetsItHearThisStep) {
    Ball("ball", {0, 0, 0}, 0.5f, true, false, [&](const std::string& hook, const Contact& c) {
        if (hook == "CollisionEnter") world.Destroy(c.gameObject);
    });
    Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionEnter wall", "wall CollisionEnter ball"}));
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionExit -"}));
}

TEST_F(PhysicsTest, HookDestroyingItsOwnObjectStopsItsOtherComponents) {
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f, true, false, [&](const std::string& hook, const Contact&) {
        if (hook == "CollisionEnter") world.DestroyImmediate(world.FindObjectByName("ball"));
    });
    ball->AddComponent<ContactLog>(&journal);  // a second listener, after the one that destroys
    Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    // The wall never heard the contact begin, so it hears no end either.
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionEnter wall"}));
    EXPECT_EQ(StepAndTake(), Strings{});
}

TEST_F(PhysicsTest, HookMovingTheBodyAwayEndsTheContactNextStep) {
    GameObject* ball = nullptr;
    ball = Ball("ball", {0, 0, 0}, 0.5f, true, false, [&](const std::string& hook, const Contact&) {
        if (hook == "CollisionEnter") ball->transform().SetPosition({10, 0, 0});
    });
    Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionEnter wall", "wall CollisionEnter ball"}));
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionExit wall", "wall CollisionExit ball"}));
}

TEST_F(PhysicsTest, HookCreatingCollidersMidDeliveryTheyBeginNextStep) {
    int made = 0;
    Ball("ball", {0, 0, 0}, 0.5f, true, false, [&](const std::string& hook, const Contact&) {
        if (hook != "CollisionEnter" || made > 0) return;
        // Enough new colliders that the physics world's tables grow under the delivery.
        for (; made < 300; ++made) {
            GameObject* o = world.CreateObject("pebble");
            o->transform().SetPosition({0, 0.2f + static_cast<float>(made) * 1e-3f, 0});
            o->AddComponent<engine::SphereCollider>(0.1f);
        }
    });
    Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionEnter wall", "wall CollisionEnter ball"}));
    Step();
    EXPECT_EQ(physics.contactCount(), 301);
}

TEST_F(PhysicsTest, StepFromInsideAHookIsRefused) {
    engine::log::MemorySink sink;
    Ball("ball", {0, 0, 0}, 0.5f, true, false, [&](const std::string&, const Contact&) { physics.Step(); });
    Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionEnter wall", "wall CollisionEnter ball"}));
    EXPECT_EQ(sink.Count("called from inside a step"), 1);
}

// ---------------------------------------------------------------- re-parenting

// The way a blade is eaten: taken under the animal while touching it. It becomes part of the
// animal's body, so the contact ends although they still overlap; put back on its row (and moved
// under the ground) it is a static again, filed where it now is.
TEST_F(PhysicsTest, StaticReparentedUnderTheBodyDuringAContactJoinsIt) {
    GameObject* row = Object("row", {0, 0, 0});
    GameObject* blade = Object("blade", {0.5f, 0, 0}, &row->transform());
    blade->AddComponent<engine::SphereCollider>(0.5f);
    blade->AddComponent<ContactLog>(&journal);
    GameObject* animal = Ball("animal", {0, 0, 0}, 0.5f, true, false, [&](const std::string& hook, const Contact& c) {
        if (hook == "CollisionStay" && c.gameObject == blade)
            blade->transform().SetParent(&world.FindObjectByName("animal")->transform());
    });
    auto* bladeCollider = blade->GetComponent<engine::Collider>();
    EXPECT_EQ(StepAndTake(), (Strings{"animal CollisionEnter blade", "blade CollisionEnter animal"}));
    EXPECT_EQ(StepAndTake(), (Strings{"animal CollisionStay blade", "blade CollisionStay animal"}));
    EXPECT_FALSE(bladeCollider->moving());
    EXPECT_EQ(StepAndTake(), (Strings{"animal CollisionExit blade", "blade CollisionExit animal"}));
    EXPECT_TRUE(bladeCollider->moving());
    EXPECT_EQ(StepAndTake(), Strings{});

    // Moves with the animal, untold.
    animal->transform().SetPosition({30, 0, 0});
    std::vector<engine::Collider*> found;
    EXPECT_EQ(physics.OverlapSphere({30.5f, 0, 0}, 0.1f, found), 2);

    blade->transform().SetParent(&row->transform());
    blade->transform().SetPosition({0.5f, -10000, 0});
    Step();
    EXPECT_FALSE(bladeCollider->moving());
    EXPECT_TRUE(physics.InGrid(*bladeCollider));
    EXPECT_EQ(physics.OverlapSphere({0.5f, -10000, 0}, 0.1f, found), 1);
    EXPECT_EQ(physics.OverlapSphere({30.5f, 0, 0}, 0.1f, found), 1);  // the animal alone
}

TEST_F(PhysicsTest, ReparentingTheBodyKeepsItsContact) {
    GameObject* holder = Object("holder", {5, 0, 0});
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f, true);
    Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    Step();
    ball->transform().SetParent(&holder->transform());
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionStay wall", "wall CollisionStay ball"}));
    holder->transform().SetPosition({10, 0, 0});  // the parent carries it away
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionExit wall", "wall CollisionExit ball"}));
}

TEST_F(PhysicsTest, DisablingTheBodyMakesItsCollidersStatic) {
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f, true);
    Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    Step();
    ball->GetComponent<engine::KinematicBody>()->SetEnabled(false);
    EXPECT_FALSE(ball->GetComponent<engine::Collider>()->moving());
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionExit wall", "wall CollisionExit ball"}));
    ball->GetComponent<engine::KinematicBody>()->SetEnabled(true);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionEnter wall", "wall CollisionEnter ball"}));
}

// A row of blades is re-filed after every move without searching its ancestors for a body; a body
// enabled above it, or the row taken under one, must still be seen.
TEST_F(PhysicsTest, RowReFiledAgainAndAgainStillJoinsABodyAboveIt) {
    GameObject* field = Object("field", {0, 0, 0});
    GameObject* row = Object("row", {0, 0, 0}, &field->transform());
    GameObject* blade = Object("blade", {0, 0, 0}, &row->transform());
    auto* collider = blade->AddComponent<engine::SphereCollider>(0.1f);
    GameObject* carrier = Object("carrier", {50, 0, 0});
    carrier->AddComponent<engine::KinematicBody>();
    for (int z = 1; z <= 3; ++z) {
        row->transform().SetPosition({0, 0, 10.0f * z});
        physics.MarkMoved(row->transform());
        Step();
        EXPECT_FALSE(collider->moving());
        EXPECT_TRUE(physics.InGrid(*collider));
    }
    auto* body = field->AddComponent<engine::KinematicBody>();
    EXPECT_TRUE(collider->moving());
    body->SetEnabled(false);
    row->transform().SetPosition({0, 0, 40});
    physics.MarkMoved(row->transform());
    Step();
    EXPECT_FALSE(collider->moving());
    row->transform().SetParent(&carrier->transform(), false);
    physics.MarkMoved(row->transform());
    Step();
    EXPECT_TRUE(collider->moving());
    EXPECT_FALSE(physics.InGrid(*collider));
}

// ---------------------------------------------------------------- triggers

struct TriggerCase {
    const char* name;
    bool movingIsTrigger;
    bool staticIsTrigger;
    const char* kind;  // "Collision" or "Trigger"
};

class TriggerTest : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerTest, PairWithATriggerReportsTriggerHooksOnly) {
    const TriggerCase& c = GetParam();
    GameObject* ball = Ball("ball", {-0.5f, 0, 0}, 0.5f, true, c.movingIsTrigger);
    Ball("zone", {0, 0, 0}, 0.5f, false, c.staticIsTrigger);
    const std::string k = c.kind;
    EXPECT_EQ(StepAndTake(), (Strings{"ball " + k + "Enter zone", "zone " + k + "Enter ball"}));
    EXPECT_EQ(StepAndTake(), (Strings{"ball " + k + "Stay zone", "zone " + k + "Stay ball"}));
    EXPECT_EQ(StepAndTake(), (Strings{"ball " + k + "Stay zone", "zone " + k + "Stay ball"}));
    ball->transform().SetPosition({3, 0, 0});
    EXPECT_EQ(StepAndTake(), (Strings{"ball " + k + "Exit zone", "zone " + k + "Exit ball"}));
}

INSTANTIATE_TEST_SUITE_P(Contacts, TriggerTest,
                         ::testing::Values(TriggerCase{"SolidAndSolid", false, false, "Collision"},
                                           TriggerCase{"SolidIntoTrigger", false, true, "Trigger"},
                                           TriggerCase{"TriggerIntoSolid", true, false, "Trigger"},
                                           TriggerCase{"TriggerIntoTrigger", true, true, "Trigger"}),
                         [](const ::testing::TestParamInfo<TriggerCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PhysicsTest, BecomingATriggerMidContactEndsTheCollisionAndBeginsATrigger) {
    Ball("ball", {0, 0, 0}, 0.5f, true);
    GameObject* zone = Ball("zone", {0.5f, 0, 0}, 0.5f, false);
    Step();
    zone->GetComponent<engine::Collider>()->SetTrigger(true);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionExit zone", "zone CollisionExit ball", "ball TriggerEnter zone",
                                      "zone TriggerEnter ball"}));
    EXPECT_EQ(StepAndTake(), (Strings{"ball TriggerStay zone", "zone TriggerStay ball"}));
}

// ---------------------------------------------------------------- layers and bodies

TEST_F(PhysicsTest, IgnoredLayerPairsNeverTouchAndALayerChangeEndsAContact) {
    physics.layers().SetName(8, "Player");
    physics.layers().SetName(9, "Grass");
    physics.layers().IgnoreLayerCollision(8, 9);
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f, true);
    GameObject* wall = Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    ball->SetLayer(8);
    wall->SetLayer(9);
    EXPECT_EQ(StepAndTake(), Strings{});
    wall->SetLayer(0);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionEnter wall", "wall CollisionEnter ball"}));
    wall->SetLayer(9);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionExit wall", "wall CollisionExit ball"}));
}

TEST_F(PhysicsTest, TwoBodiesMeetOncePerStep) {
    GameObject* a = Ball("a", {0, 0, 0}, 0.5f, true);
    Ball("b", {0.5f, 0, 0}, 0.5f, true);
    EXPECT_EQ(StepAndTake(), (Strings{"a CollisionEnter b", "b CollisionEnter a"}));
    EXPECT_EQ(StepAndTake(), (Strings{"a CollisionStay b", "b CollisionStay a"}));
    a->transform().SetPosition({-5, 0, 0});
    EXPECT_EQ(StepAndTake(), (Strings{"a CollisionExit b", "b CollisionExit a"}));
}

TEST_F(PhysicsTest, CollidersOfOneBodyNeverTouchEachOther) {
    GameObject* animal = Ball("animal", {0, 0, 0}, 0.5f, true);
    GameObject* part = Object("part", {0.3f, 0, 0}, &animal->transform());
    part->AddComponent<engine::SphereCollider>(0.5f);
    part->AddComponent<ContactLog>(&journal);
    EXPECT_TRUE(part->GetComponent<engine::Collider>()->moving());
    EXPECT_EQ(StepAndTake(), Strings{});
    Ball("wall", {1.2f, 0, 0}, 0.5f, false);  // touches the part, not the animal's own ball
    EXPECT_EQ(StepAndTake(), (Strings{"part CollisionEnter wall", "wall CollisionEnter part"}));
}

TEST_F(PhysicsTest, BodyRadiusChangingEveryStepIsFollowedUntold) {
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.2f, true);
    Ball("wall", {1, 0, 0}, 0.5f, false);
    auto* sphere = ball->GetComponent<engine::SphereCollider>();
    EXPECT_EQ(StepAndTake(), Strings{});
    sphere->SetRadius(0.6f);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionEnter wall", "wall CollisionEnter ball"}));
    sphere->SetRadius(0.4f);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionExit wall", "wall CollisionExit ball"}));
}

TEST_F(PhysicsTest, StaticShapeSetterNeedsNoMarkMoved) {
    Ball("ball", {0, 0, 0}, 0.5f, true);
    GameObject* wall = Ball("wall", {3, 0, 0}, 0.5f, false);
    EXPECT_EQ(StepAndTake(), Strings{});
    wall->GetComponent<engine::SphereCollider>()->SetRadius(2.6f);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionEnter wall", "wall CollisionEnter ball"}));
}

TEST_F(PhysicsTest, StaticMovedIntoReachWithMarkMovedBeginsAContact) {
    Ball("ball", {0, 0, 0}, 0.5f, true);
    GameObject* wall = Ball("wall", {0, 0, 160}, 0.5f, false);
    EXPECT_EQ(StepAndTake(), Strings{});
    wall->transform().SetPosition({0.5f, 0, 0});
    physics.MarkMoved(wall->transform());
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionEnter wall", "wall CollisionEnter ball"}));
}

TEST_F(PhysicsTest, DisabledComponentsStillHearContacts) {
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f, true);
    Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    ball->GetComponent<ContactLog>()->SetEnabled(false);
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionEnter wall", "wall CollisionEnter ball"}));
}

// ---------------------------------------------------------------- sweeps against the exact answer

// A body sweeping a field of sphere blades mixed with capsule blades, along paths that cross
// column borders, run diagonally, turn back and jump more than a column a step: after every step
// the set it touches is exactly the blades whose volumes overlap its own.
TEST_F(PhysicsTest, SweepTouchesExactlyWhatOverlapsFromAnyDirectionAndAtAnySpeed) {
    std::vector<engine::Collider*> blades;
    for (int i = 0; i < 48; ++i)
        for (int j = 0; j < 48; ++j) {
            GameObject* blade = Object("blade", {i * 0.25f - 6, 0.3f, j * 0.25f - 6});
            if ((i * 7 + j * 3) % 5 == 0)
                blades.push_back(blade->AddComponent<engine::CapsuleCollider>(0.1f, 0.6f, engine::Axis::Y));
            else
                blades.push_back(blade->AddComponent<engine::SphereCollider>(0.1f));
        }
    GameObject* animal = Object("animal", {0, 0.8f, 0});
    auto* shape = animal->AddComponent<engine::CapsuleCollider>(0.9f, 2.6f, engine::Axis::Z);
    animal->AddComponent<engine::KinematicBody>();
    auto* touches = animal->AddComponent<Touches>();

    struct Leg {
        const char* name;
        glm::vec3 from, to;
        float yawDegrees;
        int steps;
    };
    const Leg legs[] = {
        {"along +z over column borders", {0.5f, 0.8f, -4}, {0.5f, 0.8f, 4}, 0, 40},
        {"back along -z", {0.5f, 0.8f, 4}, {0.5f, 0.8f, -4}, 180, 40},
        {"along +x exactly on a border", {-4, 0.8f, 1}, {4, 0.8f, 1}, 90, 32},
        {"diagonally", {-4, 0.7f, -4}, {4, 0.9f, 4}, 45, 30},
        {"two columns a step", {3, 0.8f, -4}, {-3, 0.8f, 4}, 315, 5},
        {"turning on the spot", {0, 0.8f, 0}, {0, 0.8f, 0}, 720, 24},
    };
    for (const Leg& leg : legs)
        for (int s = 0; s <= leg.steps; ++s) {
            const float f = static_cast<float>(s) / static_cast<float>(leg.steps);
            const float yaw = leg.name[0] == 't' ? leg.yawDegrees * f : leg.yawDegrees;
            animal->transform().SetLocalPositionAndRotation(glm::mix(leg.from, leg.to, f),
                                                            glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
            touches->heard = 0;
            Step();
            std::set<const engine::Collider*> want;
            for (engine::Collider* b : blades)
                if (engine::ShapesOverlap(shape->worldShape(), b->worldShape())) want.insert(b);
            ASSERT_EQ(touches->touching, want) << leg.name << ", step " << s;
            ASSERT_EQ(touches->heard, static_cast<int>(want.size())) << leg.name << ", step " << s;
        }
}

// A blade that grows, moves, shrinks, is disabled or destroyed while it touches is seen at once.
TEST_F(PhysicsTest, ABladeChangedWhileTouchingIsSeenTheNextStep) {
    GameObject* animal = Object("animal", {0, 0.5f, 0});
    animal->AddComponent<engine::SphereCollider>(1.0f);
    animal->AddComponent<engine::KinematicBody>();
    auto* touches = animal->AddComponent<Touches>();
    GameObject* blade = Object("blade", {1.05f, 0.5f, 0});
    auto* sphere = blade->AddComponent<engine::SphereCollider>(0.1f);
    const auto touching = [&] {
        touches->heard = 0;
        Step();
        return touches->touching.count(sphere) == 1;
    };
    EXPECT_TRUE(touching());
    sphere->SetRadius(0.04f);  // shrinks out of reach
    EXPECT_FALSE(touching());
    sphere->SetRadius(0.3f);  // grows back in
    EXPECT_TRUE(touching());
    blade->transform().SetPosition({5, 0.5f, 0});  // moved away untold while touching
    EXPECT_FALSE(touching());
    blade->transform().SetPosition({0.9f, 0.5f, 0.5f});
    physics.MarkMoved(blade->transform());
    EXPECT_TRUE(touching());
    sphere->SetEnabled(false);
    EXPECT_FALSE(touching());
    sphere->SetEnabled(true);
    EXPECT_TRUE(touching());
    world.DestroyImmediate(blade);
    touches->heard = 0;
    Step();
    EXPECT_EQ(touches->heard, 0);
    EXPECT_EQ(touches->lost, 1);
}

// The body's own KinematicBody is passed over in delivery (it has no contact hooks); every other
// component of the body's object still hears, however its bodies come and go.
TEST_F(PhysicsTest, BodysListenersHearThroughItsKinematicBodiesComingAndGoing) {
    GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f, true);
    Ball("wall", {0.5f, 0, 0}, 0.5f, false);
    auto* second = ball->AddComponent<engine::KinematicBody>();
    auto* late = ball->AddComponent<ContactLog>(&journal);
    EXPECT_EQ(StepAndTake(),
              (Strings{"ball CollisionEnter wall", "ball CollisionEnter wall", "wall CollisionEnter ball"}));
    world.Destroy(ball->GetComponent<engine::KinematicBody>());  // the first; the second still moves it
    Step();
    second->SetEnabled(false);  // now static: a static never touches a static
    EXPECT_EQ(StepAndTake(),
              (Strings{"ball CollisionExit wall", "ball CollisionExit wall", "wall CollisionExit ball"}));
    ball->AddComponent<engine::KinematicBody>();
    EXPECT_EQ(StepAndTake(),
              (Strings{"ball CollisionEnter wall", "ball CollisionEnter wall", "wall CollisionEnter ball"}));
    world.Destroy(late);
    Step();
    EXPECT_EQ(StepAndTake(), (Strings{"ball CollisionStay wall", "wall CollisionStay ball"}));
}

// ---------------------------------------------------------------- steady state

// Counts without writing anything down: a journal would allocate.
class StayCounter final : public engine::Component {
public:
    int stays = 0;

protected:
    void OnCollisionStay(const Contact&) override { ++stays; }
};

// A body sweeping a field of blades keeps finding, keeping and dropping contacts: once the
// buffers have grown, a step allocates nothing.
TEST_F(PhysicsTest, SweepingAFieldAllocatesNothingOnceWarm) {
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 200; ++j) {
            GameObject* blade = Object("blade", {i * 0.25f - 5, 0.3f, j * 0.25f});
            blade->AddComponent<engine::SphereCollider>(0.1f);
        }
    GameObject* animal = Object("animal", {0, 0.5f, 0});
    animal->AddComponent<engine::CapsuleCollider>(1.5f, 4.0f, engine::Axis::Z);
    animal->AddComponent<engine::KinematicBody>();
    auto* counter = animal->AddComponent<StayCounter>();
    auto walk = [&](int from, int to) {
        for (int s = from; s < to; ++s) {
            animal->transform().SetPosition({0.3f * std::sin(static_cast<float>(s) * 0.1f), 0.5f, 2 + s * 0.1f});
            Step();
        }
    };
    walk(0, 100);
    const uint64_t before = graze::testing::AllocationCount();
    counter->stays = 0;
    walk(100, 200);
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
    EXPECT_GT(counter->stays, 100 * 50);  // it did walk through grass
}

// The first move of a whole field of statics in play, told with MarkMoved, finds the queue of
// moved statics already big enough: each static waits in it at most once.
TEST_F(PhysicsTest, TellingEveryStaticMovedAllocatesNothingTheFirstTime) {
    GameObject* row = Object("row", {0, 0, 0});
    for (int i = 0; i < 3000; ++i) {
        GameObject* blade = Object("blade", {i * 0.25f, 0.3f, 0});
        blade->transform().SetParent(&row->transform(), true);
        blade->AddComponent<engine::SphereCollider>(0.1f);
    }
    Step();
    row->transform().SetPosition({0, 0, 40});
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world);
    const uint64_t before = graze::testing::AllocationCount();
    physics.MarkMoved(row->transform());
    physics.MarkMoved(row->transform());  // a second word changes nothing
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
}

}  // namespace
