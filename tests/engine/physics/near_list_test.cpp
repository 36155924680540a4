// A round body's contacts come from its near list, the statics within a margin of it, built again
// only when the body has moved that far or the grid changed near it. These runs move, turn, grow
// and teleport a body through a field, and change the field around it, checking after every step
// that it touches exactly what overlaps it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "physics_fixture.h"

using namespace physicstest;
using engine::Contact;
using engine::GameObject;

namespace {

class NearListTest : public PhysicsTest {
protected:
    std::vector<engine::Collider*> blades;

    // Blades every `spacing` over [-half, half]², on the grid's column borders (cell size 1)
    // among others; one in seven is a capsule, and a box lies in the middle, so shapes the lanes
    // do not test take part too.
    void Field(float half, float spacing) {
        const int n = static_cast<int>(std::lround(2 * half / spacing));
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                GameObject* blade = Object("blade", {i * spacing - half, 0.3f, j * spacing - half});
                if ((i * 5 + j * 3) % 7 == 0)
                    blades.push_back(blade->AddComponent<engine::CapsuleCollider>(0.1f, 0.6f, engine::Axis::Y));
                else
                    blades.push_back(blade->AddComponent<engine::SphereCollider>(0.1f));
            }
        GameObject* box = Object("box", {0.25f, 0.2f, -0.25f});
        blades.push_back(box->AddComponent<engine::BoxCollider>(glm::vec3(0.6f, 0.4f, 0.3f)));
    }

    std::set<const engine::Collider*> Overlapping(const engine::Collider& body) const {
        std::set<const engine::Collider*> out;
        for (engine::Collider* b : blades)
            if (b->simulated() && engine::ShapesOverlap(body.worldShape(), b->worldShape())) out.insert(b);
        return out;
    }
};

struct Pose {
    glm::vec3 at;
    float yawDegrees;
    float radius;
};

struct MoveCase {
    const char* name;
    int steps;
    std::function<Pose(int)> pose;
    bool sphere = false;  // a sphere body instead of the capsule
};

class NearListMoves : public NearListTest, public ::testing::WithParamInterface<MoveCase> {};

// A capsule whose end points lead its motion: every kind of move must rebuild the list before
// anything outside it can touch.
TEST_P(NearListMoves, TouchesExactlyWhatOverlapsAfterEveryStep) {
    const MoveCase& c = GetParam();
    Field(6, 0.5f);
    GameObject* animal = Object("animal", c.pose(0).at);
    engine::Collider* shape;
    if (c.sphere)
        shape = animal->AddComponent<engine::SphereCollider>(c.pose(0).radius);
    else
        shape = animal->AddComponent<engine::CapsuleCollider>(c.pose(0).radius, 3.0f, engine::Axis::Z);
    animal->AddComponent<engine::KinematicBody>();
    auto* touches = animal->AddComponent<Touches>();
    int touched = 0;
    for (int s = 0; s <= c.steps; ++s) {
        const Pose p = c.pose(s);
        animal->transform().SetLocalPositionAndRotation(p.at,
                                                        glm::angleAxis(glm::radians(p.yawDegrees), glm::vec3(0, 1, 0)));
        if (auto* sphere = dynamic_cast<engine::SphereCollider*>(shape)) {
            if (sphere->radius() != p.radius) sphere->SetRadius(p.radius);
        } else if (auto* capsule = static_cast<engine::CapsuleCollider*>(shape); capsule->radius() != p.radius) {
            capsule->SetRadius(p.radius);
        }
        touches->heard = 0;
        Step();
        const auto want = Overlapping(*shape);
        ASSERT_EQ(touches->touching, want) << c.name << ", step " << s;
        ASSERT_EQ(touches->heard, static_cast<int>(want.size())) << c.name << ", step " << s;
        touched += static_cast<int>(want.size());
    }
    EXPECT_GT(touched, c.steps) << "the body went through grass";
}

// Eight ways onto the blade at (1, 0.3, 1), which lies where four columns meet, and on past it.
std::vector<MoveCase> MoveCases() {
    std::vector<MoveCase> cases = {
        {"teleporting", 12,
         [](int s) {
             const glm::vec3 spots[] = {{-3, 0.5f, -3}, {3, 0.5f, 2}, {-2.5f, 0.5f, 3}, {0.1f, 0.5f, 0.1f}};
             return Pose{spots[s % 4], 30.0f * s, 0.6f};
         }},
        {"turning on the spot", 60,
         [](int s) {
             return Pose{{0.5f, 0.5f, 0.5f}, 9.0f * s, 0.6f};
         }},
        {"turning faster than the margin a step", 20,
         [](int s) {
             return Pose{{-1, 0.5f, 1}, 50.0f * s, 0.6f};
         }},
        // The centre stays put while the ends sweep: the list is built again by the ends' travel.
        {"a long body turning slowly on the spot", 90,
         [](int s) {
             return Pose{{0.2f, 0.5f, -0.3f}, 2.5f * s, 0.25f};
         }},
        {"growing a little each step", 50,
         [](int s) {
             return Pose{{0, 0.5f, 0}, 0, 0.3f + 0.04f * s};
         }},
        {"growing at once", 3,
         [](int s) {
             return Pose{{0, 0.5f, 0}, 0, s < 2 ? 0.3f : 2.5f};
         }},
        {"shrinking and growing while moving", 40,
         [](int s) {
             return Pose{{-3 + 0.15f * s, 0.5f, 0.5f}, 90, 0.4f + 0.3f * std::abs(std::sin(0.3f * s))};
         }},
        // A body going along its axis reaches ahead; each of these leaves that way after a build.
        {"going back the way it came", 40,
         [](int s) {
             const float along = s < 15 ? 0.2f * s : 0.2f * (30 - s);
             return Pose{{-3 + along, 0.5f, 0.7f}, 90, 0.5f};
         }},
        {"turning aside after a straight run", 40,
         [](int s) {
             const float along = 0.2f * std::min(s, 12), aside = 0.2f * std::max(0, s - 12);
             return Pose{{-3 + along, 0.5f, 0.7f + aside}, 90, 0.5f};
         }},
        {"sliding sideways", 40,
         [](int s) {
             return Pose{{-3 + 0.2f * s, 0.5f, 0.7f}, 0, 0.5f};
         }},
        {"stopping after a straight run", 40,
         [](int s) {
             return Pose{{-3 + 0.25f * std::min(s, 14), 0.5f, 0.7f}, 90, 0.5f};
         }},
        {"a ball rolling straight", 40,
         [](int s) {
             return Pose{{-3 + 0.2f * s, 0.4f, 0.3f}, 0, 0.7f};
         },
         true},
        {"a ball rolling round a corner", 40,
         [](int s) {
             const float along = 0.2f * std::min(s, 14), aside = 0.2f * std::max(0, s - 14);
             return Pose{{-3 + along, 0.4f, -2 + aside}, 0, 0.7f};
         },
         true},
        {"a ball speeding up", 30,
         [](int s) {
             return Pose{{-4 + 0.01f * s * s, 0.4f, 1.1f}, 0, 0.7f};
         },
         true},
    };
    const char* directions[] = {"from -x", "from -x -z", "from -z", "from +x -z",
                                "from +x", "from +x +z", "from +z", "from -x +z"};
    for (int d = 0; d < 8; ++d) {
        const float a = glm::radians(45.0f * d);
        const glm::vec3 way(std::cos(a), 0, std::sin(a));
        cases.push_back({directions[d], 40, [way, d](int s) {
                             // From 4 away to 4 past the blade, 0.2 a step, facing the way it goes.
                             return Pose{glm::vec3(1, 0.5f, 1) + way * (-4 + 0.2f * s), 90.0f - 45.0f * d, 0.5f};
                         }});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, NearListMoves, ::testing::ValuesIn(MoveCases()), [](const ::testing::TestParamInfo<MoveCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += *p == '-' ? 'N' : *p == '+' ? 'P' : std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Contacts no list owns end among those the lists let go: a box body (tested against the grid each
// step) and two round bodies that cross each other and the box, all in the same field. Each must
// touch exactly what overlaps it after every step, the others' bodies included.
TEST_F(NearListTest, BodiesWithAndWithoutListsTouchExactlyWhatOverlapsTogether) {
    Field(6, 0.5f);
    struct Mover {
        GameObject* object;
        engine::Collider* shape;
        Touches* touches;
        std::function<glm::vec3(int)> at;
    };
    std::vector<Mover> movers;
    const auto add = [&](const char* name, std::function<glm::vec3(int)> at, auto make) {
        GameObject* o = Object(name, at(0));
        engine::Collider* shape = make(o);
        o->AddComponent<engine::KinematicBody>();
        movers.push_back({o, shape, o->AddComponent<Touches>(), std::move(at)});
    };
    add(
        "capsule", [](int s) { return glm::vec3(-4 + 0.2f * s, 0.5f, 0.4f); },
        [](GameObject* o) { return o->AddComponent<engine::CapsuleCollider>(0.5f, 2.0f, engine::Axis::X); });
    add(
        "ball", [](int s) { return glm::vec3(4 - 0.2f * s, 0.4f, 0.6f); },
        [](GameObject* o) { return o->AddComponent<engine::SphereCollider>(0.6f); });
    add(
        "cart", [](int s) { return glm::vec3(0.3f, 0.4f, -4 + 0.2f * s); },
        [](GameObject* o) { return o->AddComponent<engine::BoxCollider>(glm::vec3(0.8f, 0.5f, 0.8f)); });
    int touched = 0, bodiesMet = 0;
    for (int s = 0; s <= 40; ++s) {
        for (Mover& m : movers) {
            m.object->transform().SetPosition(m.at(s));
            m.touches->heard = 0;
        }
        Step();
        for (Mover& m : movers) {
            auto want = Overlapping(*m.shape);
            for (Mover& other : movers)
                if (&other != &m && engine::ShapesOverlap(m.shape->worldShape(), other.shape->worldShape())) {
                    want.insert(other.shape);
                    ++bodiesMet;
                }
            ASSERT_EQ(m.touches->touching, want) << m.object->name() << ", step " << s;
            ASSERT_EQ(m.touches->heard, static_cast<int>(want.size())) << m.object->name() << ", step " << s;
            touched += static_cast<int>(want.size());
        }
    }
    EXPECT_GT(touched, 40) << "the bodies went through grass";
    EXPECT_GT(bodiesMet, 0) << "the bodies met";
}

// A stay's point and normal follow the body as it slides past a blade, turning as it goes.
TEST_F(NearListTest, StaysGiveThePointAndNormalOfWhereTheBodyIsNow) {
    GameObject* animal = Object("animal", {-1, 0.5f, 0});
    auto* shape = animal->AddComponent<engine::CapsuleCollider>(0.5f, 2.0f, engine::Axis::X);
    animal->AddComponent<engine::KinematicBody>();
    auto* log = animal->AddComponent<ContactLog>(&journal);
    GameObject* blade = Ball("blade", {0, 0.3f, 0.4f}, 0.1f, false);
    for (int s = 0; s <= 10; ++s) {
        animal->transform().SetLocalPositionAndRotation({-0.6f + 0.12f * s, 0.5f, 0},
                                                        glm::angleAxis(glm::radians(4.0f * s), glm::vec3(0, 1, 0)));
        const Strings heard = StepAndTake();
        ASSERT_FALSE(heard.empty()) << "step " << s;
        engine::ContactGeometry want;
        ASSERT_TRUE(
            engine::ShapesOverlap(shape->worldShape(), blade->GetComponent<engine::Collider>()->worldShape(), &want));
        const glm::vec3 normal = log->last.normal(), point = log->last.point();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(normal[k], want.Normal()[k], 1e-4) << "step " << s;
            EXPECT_NEAR(point[k], want.Point()[k], 1e-4) << "step " << s;
        }
    }
}

// What each side of a blade's contact reads: point and normal at every stay and at the exit.
struct Reading {
    glm::vec3 point{0}, normal{0};
};

// Notes what a hook reads and what the shapes say where they are at the call.
class GeometryCheck final : public engine::Component {
public:
    std::map<const engine::Collider*, Reading> lastStay;  // per other collider
    int stays = 0, exits = 0;
    float worst = 0;  // the largest miss of a stay's point or normal, or of an exit's from its last stay

protected:
    void OnCollisionStay(const Contact& c) override {
        ++stays;
        engine::ContactGeometry want;
        ASSERT_TRUE(engine::ShapesOverlap(c.thisCollider->worldShape(), c.collider->worldShape(), &want));
        const Reading read{c.point(), c.normal()};
        Miss(read.point, want.Point());
        Miss(read.normal, want.Normal());
        const Contact copy = c;
        Miss(copy.point(), read.point);
        Miss(copy.normal(), read.normal);
        lastStay[c.collider] = read;
    }
    void OnCollisionExit(const Contact& c) override {
        const auto it = lastStay.find(c.collider);
        if (it == lastStay.end()) return;  // ended after its enter alone
        ++exits;
        Miss(c.point(), it->second.point);
        Miss(c.normal(), it->second.normal);
        lastStay.erase(it);
    }

private:
    void Miss(const glm::vec3& got, const glm::vec3& want) { worst = std::max(worst, glm::length(got - want)); }
};

struct OnDemandCase {
    const char* name;
    float radius, height;  // height 0: a sphere
    engine::Axis axis;
    std::function<glm::vec3(int)> at;
    std::function<float(int)> yawDegrees;
};

void PrintTo(const OnDemandCase& c, std::ostream* os) { *os << c.name; }

class NearListOnDemand : public NearListTest, public ::testing::WithParamInterface<OnDemandCase> {};

// The stays of a near list leave the body's side of their geometry to be worked out when a hook
// asks: what both sides read equals the shapes' overlap where they are, a copy reads the same, and
// an exit gives the values of the last stay.
TEST_P(NearListOnDemand, PointAndNormalAreThoseOfTheShapesWhereTheyAre) {
    const OnDemandCase& c = GetParam();
    GameObject* animal = Object("animal", c.at(0));
    if (c.height > 0)
        animal->AddComponent<engine::CapsuleCollider>(c.radius, c.height, c.axis);
    else
        animal->AddComponent<engine::SphereCollider>(c.radius);
    animal->AddComponent<engine::KinematicBody>();
    auto* body = animal->AddComponent<GeometryCheck>();
    std::vector<GeometryCheck*> listening;
    for (int i = 0; i <= 24; ++i)
        for (int j = 0; j <= 24; ++j) {
            GameObject* blade = Object("blade", {i * 0.25f - 3, 0.3f, j * 0.25f - 3});
            blade->AddComponent<engine::SphereCollider>(0.1f);
            if ((i + j) % 3 == 0) listening.push_back(blade->AddComponent<GeometryCheck>());
        }
    for (int s = 0; s <= 40; ++s) {
        animal->transform().SetLocalPositionAndRotation(
            c.at(s), glm::angleAxis(glm::radians(c.yawDegrees(s)), glm::vec3(0, 1, 0)));
        Step();
    }
    int bladeStays = 0, bladeExits = 0;
    float worst = body->worst;
    for (const GeometryCheck* l : listening) {
        bladeStays += l->stays;
        bladeExits += l->exits;
        worst = std::max(worst, l->worst);
    }
    EXPECT_GT(body->stays, 100);
    EXPECT_GT(body->exits, 5);
    EXPECT_GT(bladeStays, 30);
    EXPECT_GT(bladeExits, 2);
    EXPECT_LT(worst, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, NearListOnDemand,
    ::testing::Values(
        OnDemandCase{"SphereSliding", 0.6f, 0, engine::Axis::Y,
                     [](int s) { return glm::vec3(-2 + 0.1f * s, 0.5f, 0.3f); }, [](int) { return 0.0f; }},
        OnDemandCase{"CapsuleAlongZTurningAsItGoes", 0.5f, 2.5f, engine::Axis::Z,
                     [](int s) { return glm::vec3(-1.5f + 0.08f * s, 0.6f, -1 + 0.05f * s); },
                     [](int s) { return 7.0f * s; }},
        OnDemandCase{"CapsuleAlongXTurningOnTheSpot", 0.4f, 3.0f, engine::Axis::X,
                     [](int) { return glm::vec3(0.1f, 0.4f, -0.2f); }, [](int s) { return 11.0f * s; }},
        OnDemandCase{"UprightCapsuleDrifting", 0.7f, 2.0f, engine::Axis::Y,
                     [](int s) { return glm::vec3(1.03f - 0.06f * s, 0.2f + 0.01f * s, 1.46f - 0.07f * s); },
                     [](int) { return 0.0f; }}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeldCase {
    const char* name;
    glm::vec3 to;  // where a hook moves the deep blade, untold
    Strings third;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class NearListHeld : public NearListTest, public ::testing::WithParamInterface<HeldCase> {};

// A blade deep inside the body, moved by a hook without MarkMoved, is still seen where it is at the
// next step, as any touching static is.
TEST_P(NearListHeld, BladeDeepInsideMovedUntoldByAHookIsSeenWhereItIsNextStep) {
    const HeldCase& c = GetParam();
    GameObject* deep = nullptr;
    bool moved = false;
    Ball("animal", {0, 0, 0}, 1.0f, true, false, [&](const std::string& hook, const Contact& contact) {
        if (moved || hook != "CollisionStay" || contact.gameObject != deep) return;
        moved = true;
        deep->transform().SetPosition(c.to);
    });
    deep = Object("deep", {0.1f, 0, 0});
    deep->AddComponent<engine::SphereCollider>(0.1f);
    Object("edge", {0.95f, 0, 0})->AddComponent<engine::SphereCollider>(0.1f);
    EXPECT_EQ(StepAndTake().size(), 2u);
    EXPECT_EQ(StepAndTake(), (Strings{"animal CollisionStay deep", "animal CollisionStay edge"}));
    ASSERT_TRUE(moved);
    EXPECT_EQ(StepAndTake(), c.third);
    EXPECT_EQ(physics.ReportUnmarkedMoves(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, NearListHeld,
    ::testing::Values(
        HeldCase{"FarAway", {9, 0, 9}, {"animal CollisionStay edge", "animal CollisionExit deep"}},
        HeldCase{"ElsewhereInside", {-0.4f, 0, 0.2f}, {"animal CollisionStay edge", "animal CollisionStay deep"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the field changing near a body

struct UntoldCase {
    const char* name;
    glm::vec3 from;  // where the blade starts: beside the body (within its margin) or far away
    bool told;
};

class NearListUntold : public NearListTest, public ::testing::WithParamInterface<UntoldCase> {};

// A static moved onto the body is seen once MarkMoved tells it, wherever it came from; untold it
// stays where it was filed (the documented limit), and ReportUnmarkedMoves names it.
TEST_P(NearListUntold, StaticMovedOntoTheBodyIsSeenOnceTold) {
    const UntoldCase& c = GetParam();
    Ball("animal", {0, 0, 0}, 0.5f, true);
    GameObject* blade = Ball("blade", c.from, 0.1f, false);
    EXPECT_EQ(StepAndTake(), Strings{});
    blade->transform().SetPosition({0.45f, 0, 0});
    if (c.told) physics.MarkMoved(blade->transform());
    const Strings enter = {"animal CollisionEnter blade", "blade CollisionEnter animal"};
    if (c.told) {
        EXPECT_EQ(StepAndTake(), enter);
        return;
    }
    EXPECT_EQ(StepAndTake(), Strings{});
    EXPECT_EQ(physics.ReportUnmarkedMoves(), 1);
    physics.MarkMoved(blade->transform());
    EXPECT_EQ(StepAndTake(), enter);
}

INSTANTIATE_TEST_SUITE_P(Contacts, NearListUntold,
                         ::testing::Values(UntoldCase{"BesideToldMarkMoved", {0.75f, 0, 0}, true},
                                           UntoldCase{"FarToldMarkMoved", {40, 0, 0}, true},
                                           UntoldCase{"BesideUntold", {0.75f, 0, 0}, false},
                                           UntoldCase{"FarUntold", {40, 0, 0}, false}),
                         [](const ::testing::TestParamInfo<UntoldCase>& info) { return std::string(info.param.name); });

struct ChangeCase {
    const char* name;
    std::function<void(engine::World&, GameObject& blade)> change;
    Strings next;  // the step after the change
};

class NearListChanges : public NearListTest, public ::testing::WithParamInterface<ChangeCase> {};

// A blade on a capsule body's near list changed while they touch: the next step sees the change.
TEST_P(NearListChanges, BladeChangedWhileTouchingIsSeenTheNextStep) {
    const ChangeCase& c = GetParam();
    GameObject* animal = Object("animal", {0, 0.5f, 0});
    animal->AddComponent<engine::CapsuleCollider>(0.5f, 3.0f, engine::Axis::Z);
    animal->AddComponent<engine::KinematicBody>();
    animal->AddComponent<ContactLog>(&journal);
    Ball("grass", {0.3f, 0.3f, -0.8f}, 0.1f, false);  // touches throughout
    GameObject* blade = Ball("blade", {0.5f, 0.3f, 0.5f}, 0.1f, false);
    EXPECT_EQ(StepAndTake(), (Strings{"animal CollisionEnter grass", "grass CollisionEnter animal",
                                      "animal CollisionEnter blade", "blade CollisionEnter animal"}));
    c.change(world, *blade);
    EXPECT_EQ(StepAndTake(), c.next);
}

// A contact ended by the leaving side is heard first, with the exits ended since the last step;
// one that ends because the search no longer finds it comes after this step's finds.
const Strings kGrassStays = {"animal CollisionStay grass", "grass CollisionStay animal"};
Strings Then(Strings first, const Strings& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
const Strings kBothExit = Then(kGrassStays, {"animal CollisionExit blade", "blade CollisionExit animal"});

INSTANTIATE_TEST_SUITE_P(
    Contacts, NearListChanges,
    ::testing::Values(
        ChangeCase{"Disabled",
                   [](engine::World&, GameObject& b) { b.GetComponent<engine::Collider>()->SetEnabled(false); },
                   Then({"animal CollisionExit blade"}, kGrassStays)},
        ChangeCase{"Deactivated", [](engine::World&, GameObject& b) { b.SetActive(false); },
                   Then({"animal CollisionExit blade"}, kGrassStays)},
        ChangeCase{"Destroyed", [](engine::World& w, GameObject& b) { w.DestroyImmediate(&b); },
                   Then({"animal CollisionExit -"}, kGrassStays)},
        ChangeCase{"Shrunk",
                   [](engine::World&, GameObject& b) { b.GetComponent<engine::SphereCollider>()->SetRadius(0.01f); },
                   kBothExit},
        ChangeCase{"MovedAwayUntold",
                   [](engine::World&, GameObject& b) {
                       b.transform().SetPosition({9, 0.3f, 9});
                   },
                   kBothExit},
        ChangeCase{"MadeTrigger",
                   [](engine::World&, GameObject& b) { b.GetComponent<engine::Collider>()->SetTrigger(true); },
                   Then(kGrassStays, {"animal CollisionExit blade", "blade CollisionExit animal",
                                      "animal TriggerEnter blade", "blade TriggerEnter animal"})},
        ChangeCase{"ListenerRemoved",
                   [](engine::World& w, GameObject& b) { w.DestroyImmediate(b.GetComponent<ContactLog>()); },
                   Then(kGrassStays, {"animal CollisionStay blade"})}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// A blade eaten (its collider disabled) is struck off the near list; one enabled again, or a new
// one made where the eaten stood (taking its freed place in the physics world), begins a contact.
TEST_F(NearListTest, BladeTakenOffAndPutBackBetweenTwoStepsBeginsAgain) {
    GameObject* animal = Object("animal", {0, 0.5f, 0});
    animal->AddComponent<engine::CapsuleCollider>(0.5f, 3.0f, engine::Axis::Z);
    animal->AddComponent<engine::KinematicBody>();
    animal->AddComponent<ContactLog>(&journal);
    GameObject* blade = Ball("blade", {0.5f, 0.3f, 0.5f}, 0.1f, false);
    auto* collider = blade->GetComponent<engine::Collider>();
    Step();
    collider->SetEnabled(false);
    collider->SetEnabled(true);
    EXPECT_EQ(StepAndTake(),
              (Strings{"animal CollisionExit blade", "animal CollisionEnter blade", "blade CollisionEnter animal"}));
    collider->SetEnabled(false);
    Ball("sprout", {0.4f, 0.3f, 0.5f}, 0.1f, false);
    EXPECT_EQ(StepAndTake(),
              (Strings{"animal CollisionExit blade", "animal CollisionEnter sprout", "sprout CollisionEnter animal"}));
    EXPECT_EQ(StepAndTake(), (Strings{"animal CollisionStay sprout", "sprout CollisionStay animal"}));
}

// A blade of grass has nobody listening, so delivery passes it by; a listener added to it while it
// touches hears its next event, also when a hook adds it in the middle of a delivery.
TEST_F(NearListTest, ListenerAddedToABladeWhileTouchingHearsItsNextEvent) {
    std::vector<GameObject*> silent;
    bool adding = false;
    Ball("animal", {0, 0, 0}, 0.6f, true, false, [&](const std::string& hook, const Contact&) {
        if (!adding || hook != "CollisionStay") return;
        adding = false;
        for (GameObject* b : silent) b->AddComponent<ContactLog>(&journal);
    });
    const auto blade = [&](const char* name, const glm::vec3& at) {
        GameObject* b = Object(name, at);
        b->AddComponent<engine::SphereCollider>(0.1f);
        return b;
    };
    GameObject* between = blade("between", {0.5f, 0, 0});
    EXPECT_EQ(StepAndTake(), Strings{"animal CollisionEnter between"});
    between->AddComponent<ContactLog>(&journal);
    EXPECT_EQ(StepAndTake(), (Strings{"animal CollisionStay between", "between CollisionStay animal"}));

    // Two more, on either side: the hook hears whichever comes first and gives both a listener.
    silent = {blade("west", {-0.6f, 0, 0}), blade("east", {0, 0, 0.6f})};
    Step();
    adding = true;
    const Strings heard = StepAndTake();
    for (const char* expected : {"west CollisionStay animal", "east CollisionStay animal"})
        EXPECT_EQ(std::count(heard.begin(), heard.end(), expected), 1) << expected;
}

// A blade heard as a lone one keeps its contact when the body moves far enough for its list to be
// built again; given a listener just before, it is heard in that very step.
TEST_F(NearListTest, ListenerGivenToABladeJustBeforeTheListIsBuiltAgainHearsItsStay) {
    GameObject* animal = Ball("animal", {0, 0, 0}, 0.6f, true);
    GameObject* blade = Object("blade", {0.5f, 0, 0});
    blade->AddComponent<engine::SphereCollider>(0.1f);
    EXPECT_EQ(StepAndTake(), Strings{"animal CollisionEnter blade"});
    EXPECT_EQ(StepAndTake(), Strings{"animal CollisionStay blade"});
    blade->AddComponent<ContactLog>(&journal);
    // Further than any margin the list keeps, still over the blade.
    animal->transform().SetPosition({0.9f, 0, 0});
    EXPECT_EQ(StepAndTake(), (Strings{"animal CollisionStay blade", "blade CollisionStay animal"}));
}

// The body's listeners are kept from one delivery to the next; one that is destroyed and another
// added in its place (the same count of components) is heard, the old one never again.
TEST_F(NearListTest, BodysListenerReplacedBetweenStepsIsTheOneThatHears) {
    GameObject* animal = Ball("animal", {0, 0, 0}, 0.6f, true);
    Ball("blade", {0.5f, 0, 0}, 0.1f, false);
    EXPECT_EQ(StepAndTake(), (Strings{"animal CollisionEnter blade", "blade CollisionEnter animal"}));
    world.DestroyImmediate(animal->GetComponent<ContactLog>());
    EXPECT_EQ(StepAndTake(), Strings{"blade CollisionStay animal"});  // the destroyed log is gone at frame end
    Journal other;
    animal->AddComponent<ContactLog>(&other);
    EXPECT_EQ(StepAndTake(), Strings{"blade CollisionStay animal"});
    EXPECT_EQ(other, Strings{"animal CollisionStay blade"});
}

// ---------------------------------------------------------------- bodies coming and going

TEST_F(NearListTest, BodyDisabledMovedAndEnabledAgainTouchesWhereItIsNow) {
    Field(6, 0.5f);
    GameObject* animal = Object("animal", {-2, 0.5f, -2});
    auto* shape = animal->AddComponent<engine::CapsuleCollider>(0.7f, 3.0f, engine::Axis::Z);
    auto* body = animal->AddComponent<engine::KinematicBody>();
    auto* touches = animal->AddComponent<Touches>();
    Step();
    ASSERT_FALSE(touches->touching.empty());
    body->SetEnabled(false);
    Step();
    EXPECT_TRUE(touches->touching.empty());
    animal->transform().SetPosition({2.2f, 0.5f, 1.7f});
    body->SetEnabled(true);
    for (int s = 0; s < 5; ++s) {
        animal->transform().SetPosition({2.2f - 0.3f * s, 0.5f, 1.7f});
        touches->heard = 0;
        Step();
        const auto want = Overlapping(*shape);
        ASSERT_EQ(touches->touching, want) << "step " << s;
        ASSERT_EQ(touches->heard, static_cast<int>(want.size())) << "step " << s;
    }
    // The collider itself leaving hears no exits (the side that left hears nothing more).
    shape->SetEnabled(false);
    Step();
    touches->touching.clear();
    animal->transform().SetPosition({-1, 0.5f, 3});
    shape->SetEnabled(true);
    Step();
    EXPECT_EQ(touches->touching, Overlapping(*shape));
}

// Two bodies in one field, one of them leaving and coming back: the other's contacts go on as
// stays, never begun twice, and both touch exactly what overlaps them.
TEST_F(NearListTest, TwoBodiesKeepTheirOwnContactsWhileTheOtherComesAndGoes) {
    Field(6, 0.5f);
    const auto make = [&](const char* name, const glm::vec3& at) {
        GameObject* a = Object(name, at);
        a->AddComponent<engine::CapsuleCollider>(0.6f, 2.5f, engine::Axis::Z);
        a->AddComponent<engine::KinematicBody>();
        a->AddComponent<Touches>();
        return a;
    };
    // Their paths never meet: a body touching the other would be no blade.
    GameObject* first = make("first", {-5, 0.5f, -3});
    GameObject* second = make("second", {3, 0.5f, 4});
    for (int s = 0; s < 30; ++s) {
        first->transform().SetPosition({-5 + 0.2f * s, 0.5f, -3});
        second->transform().SetPosition({3, 0.5f, 4 - 0.2f * s});
        if (s == 10) first->GetComponent<engine::KinematicBody>()->SetEnabled(false);
        if (s == 20) first->GetComponent<engine::KinematicBody>()->SetEnabled(true);
        for (GameObject* a : {first, second}) a->GetComponent<Touches>()->heard = 0;
        Step();
        for (GameObject* a : {first, second}) {
            const bool moving = a != first || s < 10 || s >= 20;
            const auto want =
                moving ? Overlapping(*a->GetComponent<engine::Collider>()) : std::set<const engine::Collider*>{};
            ASSERT_EQ(a->GetComponent<Touches>()->touching, want) << a->name() << ", step " << s;
            ASSERT_EQ(a->GetComponent<Touches>()->heard, static_cast<int>(want.size())) << a->name() << ", step " << s;
        }
    }
}

// ---------------------------------------------------------------- a hook acting mid-delivery

// A body touching a row of lone blades, whose stays are delivered one after the other; at the
// first, second or fourth stay of the second step a hook acts on the body or on the blade whose
// stay comes last.
struct MidDeliveryCase {
    const char* name;
    std::function<void(engine::World&, GameObject* animal, GameObject* last, Journal*)> act;
    // What the second step and the third deliver; "*" stands for the stays of the blades before
    // the last, in their order, "heard" for the stays up to the one whose hook acted, "last" for
    // the last blade's name, "rest twice" for each stay after the one whose hook acted heard by
    // two listeners, "all twice" for every stay so.
    Strings second, third;
};

void PrintTo(const MidDeliveryCase& c, std::ostream* os) { *os << c.name; }

class NearListMidDelivery : public NearListTest,
                            public ::testing::WithParamInterface<std::tuple<MidDeliveryCase, int>> {};

TEST_P(NearListMidDelivery, LaterStaysOfTheStepFollowWhatTheHookDid) {
    const MidDeliveryCase& param = std::get<0>(GetParam());
    const int actAt = std::get<1>(GetParam());
    int armed = -1;  // stays to hear before acting; -1 when done
    GameObject* last = nullptr;
    GameObject* animal = nullptr;
    animal = Ball("animal", {0, 0, 0}, 0.6f, true, false, [&](const std::string& hook, const Contact&) {
        if (armed < 0 || hook != "CollisionStay" || armed-- > 0) return;
        param.act(world, animal, last, &journal);
    });
    for (int i = 0; i < 5; ++i)
        Object(fmt::format("b{}", i), {-0.4f + 0.2f * i, 0, 0.1f * (i % 2)})
            ->AddComponent<engine::SphereCollider>(0.1f);
    const Strings first = StepAndTake();
    ASSERT_EQ(first.size(), 5u);
    std::vector<std::string> order;
    for (const std::string& line : first) order.push_back(line.substr(line.rfind(' ') + 1));
    last = world.FindObjectByName(order.back());

    const auto expand = [&](const Strings& pattern) {
        Strings out;
        for (const std::string& line : pattern) {
            if (line == "*" || line == "heard") {
                const size_t n = line == "*" ? order.size() - 1 : static_cast<size_t>(actAt) + 1;
                for (size_t i = 0; i < n; ++i) out.push_back("animal CollisionStay " + order[i]);
                continue;
            }
            if (line == "rest twice" || line == "all twice") {
                for (size_t i = line == "all twice" ? 0 : static_cast<size_t>(actAt) + 1; i < order.size(); ++i)
                    out.insert(out.end(), 2, "animal CollisionStay " + order[i]);
                continue;
            }
            std::string l = line;
            if (const size_t at = l.find("last"); at != std::string::npos) l.replace(at, 4, order.back());
            out.push_back(l);
        }
        return out;
    };
    armed = actAt;
    EXPECT_EQ(StepAndTake(), expand(param.second));
    EXPECT_EQ(StepAndTake(), expand(param.third));
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, NearListMidDelivery,
    ::testing::Combine(
        ::testing::Values(
            MidDeliveryCase{"DestroyingTheLastBladeNow",
                            [](engine::World& w, GameObject*, GameObject* last, Journal*) { w.DestroyImmediate(last); },
                            {"*", "animal CollisionExit -"},
                            {"*"}},
            MidDeliveryCase{"DisablingTheLastBlade",
                            [](engine::World&, GameObject*, GameObject* last, Journal*) {
                                last->GetComponent<engine::Collider>()->SetEnabled(false);
                            },
                            {"*", "animal CollisionExit last"},
                            {"*"}},
            MidDeliveryCase{"MovingTheLastBladeAwayAndTellingIt",
                            [](engine::World& w, GameObject*, GameObject* last, Journal*) {
                                last->transform().SetPosition({9, 0, 9});
                                engine::PhysicsWorld::Of(w).MarkMoved(last->transform());
                            },
                            {"*", "animal CollisionStay last"},
                            {"*", "animal CollisionExit last"}},
            MidDeliveryCase{"GivingTheLastBladeAListener",
                            [](engine::World&, GameObject*, GameObject* last, Journal* journal) {
                                last->AddComponent<ContactLog>(journal);
                            },
                            {"*", "animal CollisionStay last", "last CollisionStay animal"},
                            {"*", "animal CollisionStay last", "last CollisionStay animal"}},
            MidDeliveryCase{"DestroyingTheBodysListenerNow",
                            [](engine::World& w, GameObject* animal, GameObject*, Journal*) {
                                w.DestroyImmediate(animal->GetComponent<ContactLog>());
                            },
                            {"heard"},
                            {}},
            MidDeliveryCase{"GivingTheBodyASecondListener",
                            [](engine::World&, GameObject* animal, GameObject*, Journal* journal) {
                                animal->AddComponent<ContactLog>(journal);
                            },
                            {"heard", "rest twice"},
                            {"all twice"}},
            MidDeliveryCase{"DisablingTheBodysCollider",
                            [](engine::World&, GameObject* animal, GameObject*,
                               Journal*) { animal->GetComponent<engine::Collider>()->SetEnabled(false); },
                            {"heard"},
                            {}},
            MidDeliveryCase{"DeactivatingTheBody",
                            [](engine::World&, GameObject* animal, GameObject*, Journal*) { animal->SetActive(false); },
                            {"heard"},
                            {}},
            MidDeliveryCase{
                "DestroyingTheBodyNow",
                [](engine::World& w, GameObject* animal, GameObject*, Journal*) { w.DestroyImmediate(animal); },
                {"heard"},
                {}}),
        ::testing::Values(0, 1, 3)),
    [](const auto& info) { return fmt::format("{}AtStay{}", std::get<0>(info.param).name, std::get<1>(info.param)); });

}  // namespace
