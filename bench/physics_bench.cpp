// Contacts of a moving animal in a field of grass: a capsule (radius 1.5) sweeping a square field of
// small blades (spheres of radius 0.1, or capsules of radius 0.1, spaced 0.25 like grass) twice
// round a circle of radius 5, 600 fixed steps a lap pair. One iteration is one fixed step.
//
// Ours: PhysicsWorld::Step, the physics of a fixed step, contacts found and delivered to the
// components of both objects. Bullet, the peers, with the blades as sleeping static objects:
// btCollisionWorld::contactTest; a btPairCachingGhostObject kept up by a btGhostPairCallback; and
// the cheapest, the broadphase's aabbTest with the exact capsule-sphere test in its callback. Before
// timing, each Bullet variant is stepped along the same path beside ours and must find the same
// blades at every step (a blade may differ only where it touches the animal to within 1e-4).
//
// Figures, each ratio from laps of the two sides interleaved, the fastest of each segment of a lap
// (20,000 sphere blades unless said): contacts.vs_bullet_best (aabbTest over ours), contacts.vs_bullet
// (contactTest over ours), contacts.vs_bullet_capsule_blades (the same with capsule blades),
// contacts.flat_80k_vs_5k (ours at 80,000 blades over ours at 5,000), contacts.step_ns (ours per
// step, in those laps), contacts.delivered_per_step; contacts.ours_20k_ns (the mean of the sweep
// benchmark), contacts.allocs_per_step.
#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "alloc_counter.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "figures.h"

#if GRAZE_BENCH_BULLET
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletCollisionCommon.h>
#endif

namespace {

constexpr int kPathSteps = 600;
constexpr float kSpacing = 0.25f;
constexpr float kBladeRadius = 0.1f;
constexpr float kBladeHeight = 0.8f;  // capsule blades, end to end
constexpr float kBladeY = 0.4f;
constexpr float kAnimalRadius = 1.5f;
constexpr float kAnimalHeight = 4.0f;  // end to end, along its local z
constexpr float kAnimalY = 1.2f;
constexpr double kTieTolerance = 1e-4;

enum BladeKind : int64_t { kSphereBlades = 0, kCapsuleBlades = 1 };

struct Pose {
    glm::vec3 position;
    float yaw;  // radians about y; the animal's local z follows the circle
};

// Twice round a circle of radius 5 about the field's centre, facing along the way.
Pose PoseAt(int step) {
    const float a = 2.0f * 3.14159265f * 2.0f * static_cast<float>(step % kPathSteps) / kPathSteps;
    return {glm::vec3(5 * std::cos(a) + 0.013f, kAnimalY, 5 * std::sin(a) + 0.007f), -a};
}

int SideFor(int blades) { return static_cast<int>(std::lround(std::sqrt(static_cast<double>(blades)))); }

glm::vec3 BladeAt(int side, int i, int j) {
    const float offset = (side - 1) * kSpacing * 0.5f;
    return {i * kSpacing - offset, kBladeY, j * kSpacing - offset};
}

// ---------------------------------------------------------------- ours

// Counts the blades the animal touches each step (enters and stays); when asked, keeps their set.
class Eater final : public engine::Component {
public:
    int64_t touches = 0;
    bool track = false;
    std::unordered_set<const engine::Collider*> touching;

protected:
    void OnCollisionEnter(const engine::Contact& c) override {
        ++touches;
        if (track) touching.insert(c.collider);
    }
    void OnCollisionStay(const engine::Contact&) override { ++touches; }
    void OnCollisionExit(const engine::Contact& c) override {
        if (track) touching.erase(c.collider);
    }
};

struct OurField {
    engine::World world;
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world);
    engine::GameObject* animal = nullptr;
    Eater* eater = nullptr;
    std::unordered_map<const engine::Collider*, int> index;  // blade collider → blade number

    OurField(int side, BladeKind kind) {
        // Rows of blades under one object each, as the game lays out its fields.
        for (int i = 0; i < side; ++i) {
            engine::GameObject* row = world.CreateObject("row");
            for (int j = 0; j < side; ++j) {
                engine::GameObject* blade = world.CreateObject("blade", &row->transform());
                blade->transform().SetPosition(BladeAt(side, i, j));
                engine::Collider* c;
                if (kind == kSphereBlades)
                    c = blade->AddComponent<engine::SphereCollider>(kBladeRadius);
                else
                    c = blade->AddComponent<engine::CapsuleCollider>(kBladeRadius, kBladeHeight, engine::Axis::Y);
                index[c] = i * side + j;
            }
        }
        animal = world.CreateObject("animal");
        animal->AddComponent<engine::CapsuleCollider>(kAnimalRadius, kAnimalHeight, engine::Axis::Z);
        animal->AddComponent<engine::KinematicBody>();
        eater = animal->AddComponent<Eater>();
    }

    void Step(int step) {
        const Pose p = PoseAt(step);
        animal->transform().SetLocalPositionAndRotation(p.position, glm::angleAxis(p.yaw, glm::vec3(0, 1, 0)));
        physics.Step();
    }

    std::vector<int> Touching() const {
        std::vector<int> out;
        for (const engine::Collider* c : eater->touching) out.push_back(index.at(c));
        std::sort(out.begin(), out.end());
        return out;
    }
};

void BM_PhysicsSweepOurs(benchmark::State& state) {
    const int side = SideFor(static_cast<int>(state.range(0)));
    const auto kind = static_cast<BladeKind>(state.range(1));
    OurField field(side, kind);
    int step = 0;
    for (; step < kPathSteps; ++step) field.Step(step);  // a first lap grows every buffer
    const uint64_t allocsBefore = bench::AllocationCount();
    const int64_t touchesBefore = field.eater->touches;
    for (int i = 0; i < kPathSteps; ++i, ++step) field.Step(step);
    const double allocs = static_cast<double>(bench::AllocationCount() - allocsBefore) / kPathSteps;
    const double contacts = static_cast<double>(field.eater->touches - touchesBefore) / kPathSteps;
    state.counters["blades"] = side * side;
    state.counters["contacts/step"] = contacts;
    state.counters["allocs/step"] = allocs;
    if (contacts < 50) {
        state.SkipWithError("the animal touched almost no grass: the field or the path is wrong");
        return;
    }
    if (state.range(0) == 20000 && kind == kSphereBlades) {
        bench::Report("contacts.allocs_per_step", allocs, "allocs");
        bench::Report("contacts.per_step_20k", contacts, "contacts");
    }
    for (auto _ : state) field.Step(step++);
}
BENCHMARK(BM_PhysicsSweepOurs)
    ->ArgNames({"blades", "capsules"})
    ->Args({5000, kSphereBlades})
    ->Args({20000, kSphereBlades})
    ->Args({80000, kSphereBlades})
    ->Args({20000, kCapsuleBlades})
    ->Unit(benchmark::kNanosecond);

// ---------------------------------------------------------------- ratios, fairly

constexpr int kRepetitions = 15;
constexpr int kSegments = 12;  // of a lap, each timed alone
constexpr int kSegmentSteps = kPathSteps / kSegments;

// Laps of both sides, interleaved a segment at a time, kRepetitions laps each; each side's time per
// step is the sum over the segments of its fastest run of that segment. Both sides cover the same
// segment of the path one after the other, under the same machine, and the fastest run of a short
// segment drops what a busy neighbour disturbed, so noise does not land in the ratio.
template <class A, class B>
void Interleaved(A&& a, B&& b, double& nsA, double& nsB) {
    double bestA[kSegments], bestB[kSegments];
    std::fill(std::begin(bestA), std::end(bestA), 1e300);
    std::fill(std::begin(bestB), std::end(bestB), 1e300);
    int stepA = kPathSteps, stepB = kPathSteps;  // both are one lap in already
    const auto run = [](auto& side, int& step) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSegmentSteps; ++i) benchmark::DoNotOptimize(side(step++));
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    };
    for (int r = 0; r < kRepetitions; ++r)
        for (int s = 0; s < kSegments; ++s) {
            bestA[s] = std::min(bestA[s], run(a, stepA));
            bestB[s] = std::min(bestB[s], run(b, stepB));
        }
    nsA = nsB = 0;
    for (int s = 0; s < kSegments; ++s) {
        nsA += bestA[s] / kPathSteps;
        nsB += bestB[s] / kPathSteps;
    }
}

void BM_PhysicsFlatRatio(benchmark::State& state) {
    for (auto _ : state) {
        // The same sweep over 80,000 blades and over 5,000.
        OurField large(SideFor(80000), kSphereBlades), small(SideFor(5000), kSphereBlades);
        for (int step = 0; step < kPathSteps; ++step) large.Step(step), small.Step(step);
        double largeNs = 0, smallNs = 0;
        Interleaved([&](int step) { return large.Step(step), 0; }, [&](int step) { return small.Step(step), 0; },
                    largeNs, smallNs);
        bench::Report("contacts.flat_80k_vs_5k", largeNs / smallNs, "x");
    }
}
// One pass measures the ratio; its own time says nothing.
BENCHMARK(BM_PhysicsFlatRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- Bullet

std::string Name(const char* benchmark, int64_t blades, int64_t kind) {
    return std::string(benchmark) + "/blades:" + std::to_string(blades) + "/capsules:" + std::to_string(kind);
}

#if GRAZE_BENCH_BULLET

// Closest distance between segments [p0,p1] and [q0,q1], in double precision.
double SegmentDistance(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& q0, const glm::dvec3& q1) {
    const glm::dvec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const double a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    double s = 0, t = 0;
    if (e <= 1e-300) {
        s = a > 1e-300 ? std::clamp(-glm::dot(d1, r) / a, 0.0, 1.0) : 0.0;
    } else {
        const double c = glm::dot(d1, r), b = glm::dot(d1, d2), denom = a * e - b * b;
        s = denom > 1e-300 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
        t = (b * s + f) / e;
        if (t < 0) {
            t = 0;
            s = a > 1e-300 ? std::clamp(-c / a, 0.0, 1.0) : 0.0;
        } else if (t > 1) {
            t = 1;
            s = a > 1e-300 ? std::clamp((b - c) / a, 0.0, 1.0) : 0.0;
        }
    }
    return glm::length((p0 + d1 * s) - (q0 + d2 * t));
}

// The distance between the animal's surface and a blade's, in double precision, for telling a
// near-tie from a real disagreement.
double Gap(int side, int blade, BladeKind kind, int step) {
    const Pose p = PoseAt(step);
    const glm::dvec3 c(p.position);
    const double yaw = p.yaw;
    const glm::dvec3 axis(std::sin(yaw), 0, std::cos(yaw));
    const double half = kAnimalHeight * 0.5 - kAnimalRadius;
    const glm::dvec3 b(BladeAt(side, blade / side, blade % side));
    const double bladeHalf = kind == kSphereBlades ? 0 : kBladeHeight * 0.5 - kBladeRadius;
    return SegmentDistance(c - axis * half, c + axis * half, b - glm::dvec3(0, bladeHalf, 0),
                           b + glm::dvec3(0, bladeHalf, 0)) -
           (kAnimalRadius + kBladeRadius);
}

struct BulletField {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btGhostPairCallback ghostPairs;
    std::unique_ptr<btCollisionShape> bladeShape;
    btCapsuleShapeZ animalShape{kAnimalRadius, kAnimalHeight - 2 * kAnimalRadius};
    std::vector<std::unique_ptr<btCollisionObject>> blades;
    btCollisionObject probe;  // contactTest's query object, outside the world
    btPairCachingGhostObject ghost;
    btManifoldArray manifolds;
    bool ghostInWorld = false;

    BulletField(int side, BladeKind kind) {
        if (kind == kSphereBlades)
            bladeShape = std::make_unique<btSphereShape>(kBladeRadius);
        else
            bladeShape = std::make_unique<btCapsuleShape>(kBladeRadius, kBladeHeight - 2 * kBladeRadius);
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                auto o = std::make_unique<btCollisionObject>();
                o->setCollisionShape(bladeShape.get());
                const glm::vec3 at = BladeAt(side, i, j);
                btTransform t;
                t.setIdentity();
                t.setOrigin(btVector3(at.x, at.y, at.z));
                o->setWorldTransform(t);
                o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
                o->setActivationState(ISLAND_SLEEPING);
                o->setUserIndex(i * side + j);
                world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                         btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
                blades.push_back(std::move(o));
            }
        world.setForceUpdateAllAabbs(false);
        probe.setCollisionShape(&animalShape);
        ghost.setCollisionShape(&animalShape);
        ghost.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Let the broadphase settle the blades into its static tree, and give it its best shape.
        for (int i = 0; i < 4; ++i) broadphase.calculateOverlappingPairs(&dispatcher);
        broadphase.optimize();
    }
    ~BulletField() {
        if (ghostInWorld) world.removeCollisionObject(&ghost);
        for (auto& o : blades) world.removeCollisionObject(o.get());
    }

    static btTransform TransformAt(int step) {
        const Pose p = PoseAt(step);
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(p.position.x, p.position.y, p.position.z));
        t.setRotation(btQuaternion(btVector3(0, 1, 0), p.yaw));
        return t;
    }

    struct Touches final : btCollisionWorld::ContactResultCallback {
        int count = 0;
        std::vector<int>* blades = nullptr;  // filled when given
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            if (point.getDistance() < 0) {
                ++count;
                if (blades) {
                    const btCollisionObject* blade = a->getCollisionObject()->getUserIndex() >= 0
                                                         ? a->getCollisionObject()
                                                         : b->getCollisionObject();
                    blades->push_back(blade->getUserIndex());
                }
            }
            return 0;
        }
    };

    int ContactTestStep(int step, std::vector<int>* touching) {
        probe.setUserIndex(-1);
        probe.setWorldTransform(TransformAt(step));
        Touches touches;
        touches.blades = touching;
        world.contactTest(&probe, touches);
        return touches.count;
    }

    // The broadphase's box query, with the exact test in its callback: no collision algorithm and no
    // manifold per pair, the least Bullet can do for the same answer. Sphere blades only.
    struct Overlaps final : btBroadphaseAabbCallback {
        btVector3 p0, p1;  // the animal's core segment
        btVector3 axis;
        btScalar inverse = 0;  // 1 / |p1 - p0|²
        int count = 0;
        std::vector<int>* blades = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const auto* sphere = static_cast<const btSphereShape*>(o->getCollisionShape());
            const btVector3& c = o->getWorldTransform().getOrigin();
            const btScalar t = btMax(btScalar(0), btMin(btScalar(1), (c - p0).dot(axis) * inverse));
            const btScalar r = kAnimalRadius + sphere->getRadius();
            if ((p0 + axis * t - c).length2() < r * r) {
                ++count;
                if (blades) blades->push_back(o->getUserIndex());
            }
            return true;
        }
    };

    int AabbTestStep(int step, std::vector<int>* touching) {
        const btTransform t = TransformAt(step);
        btVector3 lo, hi;
        animalShape.getAabb(t, lo, hi);
        const btVector3 half = t.getBasis().getColumn(2) * animalShape.getHalfHeight();
        Overlaps overlaps;
        overlaps.p0 = t.getOrigin() - half;
        overlaps.p1 = t.getOrigin() + half;
        overlaps.axis = overlaps.p1 - overlaps.p0;
        const btScalar length2 = overlaps.axis.length2();
        overlaps.inverse = length2 > 0 ? 1 / length2 : 0;
        overlaps.blades = touching;
        broadphase.aabbTest(lo, hi, overlaps);
        return overlaps.count;
    }

    int GhostStep(int step, std::vector<int>* touching) {
        if (!ghostInWorld) {
            ghost.setUserIndex(-1);
            ghost.setWorldTransform(TransformAt(step));
            world.addCollisionObject(&ghost, btBroadphaseProxy::SensorTrigger,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::SensorTrigger);
            ghostInWorld = true;
        }
        ghost.setWorldTransform(TransformAt(step));
        world.updateSingleAabb(&ghost);
        broadphase.calculateOverlappingPairs(&dispatcher);
        btHashedOverlappingPairCache* pairs = ghost.getOverlappingPairCache();
        dispatcher.dispatchAllCollisionPairs(pairs, world.getDispatchInfo(), &dispatcher);
        int count = 0;
        btBroadphasePairArray& array = pairs->getOverlappingPairArray();
        for (int i = 0; i < array.size(); ++i) {
            const btBroadphasePair& pair = array[i];
            if (!pair.m_algorithm) continue;
            manifolds.resize(0);
            pair.m_algorithm->getAllContactManifolds(manifolds);
            bool touchingBlade = false;
            for (int m = 0; m < manifolds.size() && !touchingBlade; ++m)
                for (int k = 0; k < manifolds[m]->getNumContacts(); ++k)
                    if (manifolds[m]->getContactPoint(k).getDistance() < 0) touchingBlade = true;
            if (!touchingBlade) continue;
            ++count;
            if (touching) {
                const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
                const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
                touching->push_back(o0 == &ghost ? o1->getUserIndex() : o0->getUserIndex());
            }
        }
        return count;
    }
};

using BulletStep = int (BulletField::*)(int, std::vector<int>*);

// Steps ours and the peer side by side along the whole path; an error message on disagreement.
std::string Agree(OurField& ours, BulletField& peer, BulletStep bulletStep, int side, BladeKind kind, int& ties) {
    ours.eater->track = true;
    ties = 0;
    std::vector<int> theirs;
    for (int step = 0; step < kPathSteps; ++step) {
        ours.Step(step);
        theirs.clear();
        (peer.*bulletStep)(step, &theirs);
        std::sort(theirs.begin(), theirs.end());
        theirs.erase(std::unique(theirs.begin(), theirs.end()), theirs.end());
        const std::vector<int> mine = ours.Touching();
        std::vector<int> differ;
        std::set_symmetric_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                                      std::back_inserter(differ));
        for (int blade : differ) {
            const double gap = Gap(side, blade, kind, step);
            if (std::abs(gap) <= kTieTolerance) {
                ++ties;
                continue;
            }
            const bool mineHas = std::binary_search(mine.begin(), mine.end(), blade);
            return "step " + std::to_string(step) + ": blade " + std::to_string(blade) + " found by " +
                   (mineHas ? "ours only" : "Bullet only") + ", surfaces " + std::to_string(gap) + " apart (of " +
                   std::to_string(mine.size()) + " / " + std::to_string(theirs.size()) + " touching)";
        }
    }
    ours.eater->track = false;
    ours.eater->touching.clear();
    return {};
}

void RunBullet(benchmark::State& state, const char* benchmark, BulletStep bulletStep) {
    const int64_t blades = state.range(0);
    const auto kind = static_cast<BladeKind>(state.range(1));
    const int side = SideFor(static_cast<int>(blades));
    BulletField peer(side, kind);
    {
        OurField ours(side, kind);
        int ties = 0;
        const std::string disagreement = Agree(ours, peer, bulletStep, side, kind, ties);
        if (!disagreement.empty()) {
            std::fprintf(stderr, "%s: ours and Bullet disagree at %s\n", benchmark, disagreement.c_str());
            state.SkipWithError(("ours and Bullet disagree at " + disagreement).c_str());
            return;
        }
        state.counters["near_ties"] = ties;
    }
    int step = 0;
    int64_t contacts = 0;
    for (; step < kPathSteps; ++step) (peer.*bulletStep)(step, nullptr);
    for (auto _ : state) contacts += (peer.*bulletStep)(step++, nullptr);
    const auto iterations = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["contacts/step"] = static_cast<double>(contacts) / iterations;
}

void BM_PhysicsSweepBulletContactTest(benchmark::State& state) {
    RunBullet(state, "BM_PhysicsSweepBulletContactTest", &BulletField::ContactTestStep);
}
void BM_PhysicsSweepBulletGhost(benchmark::State& state) {
    RunBullet(state, "BM_PhysicsSweepBulletGhost", &BulletField::GhostStep);
}
void BM_PhysicsSweepBulletAabbTest(benchmark::State& state) {
    RunBullet(state, "BM_PhysicsSweepBulletAabbTest", &BulletField::AabbTestStep);
}

// Ours against one peer on the same field, both checked to agree first; false (and the error set)
// if they do not.
bool PeerRatio(benchmark::State& state, BulletStep bulletStep, BladeKind kind, const char* figure) {
    const int side = SideFor(20000);
    BulletField peer(side, kind);
    OurField ours(side, kind);
    int ties = 0;
    const std::string disagreement = Agree(ours, peer, bulletStep, side, kind, ties);
    if (!disagreement.empty()) {
        state.SkipWithError((std::string(figure) + ": ours and Bullet disagree at " + disagreement).c_str());
        return false;
    }
    for (int step = 0; step < kPathSteps; ++step) (peer.*bulletStep)(step, nullptr);
    const int64_t touchesBefore = ours.eater->touches;
    double oursNs = 0, peerNs = 0;
    Interleaved([&](int step) { return ours.Step(step), 0; },
                [&](int step) { return (peer.*bulletStep)(step, nullptr); }, oursNs, peerNs);
    bench::Report(figure, peerNs / oursNs, "x");
    if (kind == kSphereBlades && bulletStep == &BulletField::AabbTestStep) {
        bench::Report("contacts.step_ns", oursNs, "ns");
        bench::Report("contacts.delivered_per_step",
                      static_cast<double>(ours.eater->touches - touchesBefore) / (kRepetitions * kPathSteps),
                      "contacts");
        bench::Report("contacts.bullet_best_ns", peerNs, "ns");
    }
    return true;
}

void BM_PhysicsFairRatios(benchmark::State& state) {
    for (auto _ : state) {
        if (!PeerRatio(state, &BulletField::AabbTestStep, kSphereBlades, "contacts.vs_bullet_best")) return;
        if (!PeerRatio(state, &BulletField::ContactTestStep, kSphereBlades, "contacts.vs_bullet")) return;
        if (!PeerRatio(state, &BulletField::ContactTestStep, kCapsuleBlades, "contacts.vs_bullet_capsule_blades"))
            return;
    }
}

#else

void BM_PhysicsSweepBulletContactTest(benchmark::State& state) {
    state.SkipWithError("Bullet is not linked: include bench/physics_peers.cmake from bench/CMakeLists.txt");
}
void BM_PhysicsSweepBulletGhost(benchmark::State& state) {
    state.SkipWithError("Bullet is not linked: include bench/physics_peers.cmake from bench/CMakeLists.txt");
}
void BM_PhysicsSweepBulletAabbTest(benchmark::State& state) {
    state.SkipWithError("Bullet is not linked: include bench/physics_peers.cmake from bench/CMakeLists.txt");
}
void BM_PhysicsFairRatios(benchmark::State& state) {
    state.SkipWithError("Bullet is not linked: include bench/physics_peers.cmake from bench/CMakeLists.txt");
}

#endif

BENCHMARK(BM_PhysicsSweepBulletContactTest)
    ->ArgNames({"blades", "capsules"})
    ->Args({20000, kSphereBlades})
    ->Args({20000, kCapsuleBlades})
    ->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PhysicsSweepBulletGhost)
    ->ArgNames({"blades", "capsules"})
    ->Args({20000, kSphereBlades})
    ->Args({20000, kCapsuleBlades})
    ->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PhysicsSweepBulletAabbTest)
    ->ArgNames({"blades", "capsules"})
    ->Args({20000, kSphereBlades})
    ->Unit(benchmark::kNanosecond);
// One pass measures every ratio; its own time says nothing.
BENCHMARK(BM_PhysicsFairRatios)->Iterations(1)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool kFigures = [] {
    bench::TimeOf("contacts.ours_20k_ns", Name("BM_PhysicsSweepOurs", 20000, kSphereBlades), "ns");
    bench::TimeOf("contacts.bullet_contact_test_20k_ns", Name("BM_PhysicsSweepBulletContactTest", 20000, kSphereBlades),
                  "ns");
    bench::TimeOf("contacts.bullet_ghost_20k_ns", Name("BM_PhysicsSweepBulletGhost", 20000, kSphereBlades), "ns");
    bench::TimeOf("contacts.bullet_aabb_test_20k_ns", Name("BM_PhysicsSweepBulletAabbTest", 20000, kSphereBlades),
                  "ns");
    return true;
}();

}  // namespace
