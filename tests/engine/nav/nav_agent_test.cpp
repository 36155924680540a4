// NavAgent in a real World driven by World::Step.
#include "engine/nav/nav_agent.h"

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_grid.h"
#include "tests/support/allocation_counter.h"

namespace {

using engine::NavAgent;
using engine::NavBox;
using engine::NavGrid;
using engine::NavGridSettings;

constexpr float kFrame = 1.0f / 60.0f;

glm::vec2 Ground(const glm::vec3& p) { return {p.x, p.z}; }

float YawDegrees(const engine::Transform& t) {
    const glm::vec3 f = t.rotation() * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}

bool InsideBox(const NavBox& b, glm::vec2 p) {
    const float yaw = glm::radians(b.yawDegrees);
    const glm::vec2 ax{std::cos(yaw), -std::sin(yaw)}, az{std::sin(yaw), std::cos(yaw)};
    const glm::vec2 d = p - glm::vec2(b.center.x, b.center.z);
    return std::fabs(glm::dot(d, ax)) < b.size.x * 0.5f - 1e-3f && std::fabs(glm::dot(d, az)) < b.size.z * 0.5f - 1e-3f;
}

class NavAgentTest : public ::testing::Test {
protected:
    explicit NavAgentTest(NavGridSettings s = Settings()) : grid(world.Emplace<NavGrid>(world, s)) {}

    static NavGridSettings Settings() {
        NavGridSettings s;
        s.groundMinX = -30;
        s.groundMaxX = 30;
        s.groundMinZ = -30;
        return s;
    }

    NavAgent* Agent(glm::vec3 at, const char* name = "agent") {
        engine::GameObject* o = world.CreateObject(name);
        o->transform().SetPosition(at);
        return o->AddComponent<NavAgent>();
    }

    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) world.Step(kFrame);
    }

    engine::World world;
    NavGrid& grid;
};

TEST_F(NavAgentTest, WalksAroundAnObstacleWithoutEnteringIt) {
    const NavBox box{{0, 0, 0}, {6, 3, 6}, 25};
    grid.AddObstacle(box);
    NavAgent* agent = Agent({-10, 0, 0.3f});
    agent->speed = 6;
    ASSERT_TRUE(agent->SetDestination({10, 0, -0.3f}));
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(agent->pathStatus(), engine::NavPathStatus::Complete);
    EXPECT_GT(agent->remainingDistance(), 20.0f);
    for (int frame = 0; frame < 600 && agent->hasPath(); ++frame) {
        world.Step(kFrame);
        ASSERT_FALSE(InsideBox(box, Ground(agent->transform().position()))) << "frame " << frame;
    }
    EXPECT_FALSE(agent->hasPath());
    EXPECT_LT(glm::distance(Ground(agent->transform().position()), glm::vec2(10, -0.3f)), 1e-3f);
    EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
}

TEST_F(NavAgentTest, AcceleratesThenBrakesToRestAtItsStoppingDistance) {
    for (float stopping : {0.0f, 1.0f, 2.5f}) {
        SCOPED_TRACE(stopping);
        NavAgent* agent = Agent({0, 0, -10});
        agent->speed = 5;
        agent->acceleration = 10;
        agent->stoppingDistance = stopping;
        agent->SetDestination({0, 0, 10});
        world.Step(kFrame);
        EXPECT_NEAR(glm::length(agent->velocity()), 10 * kFrame, 1e-4f);
        float fastest = 0, lastSpeed = 0;
        bool slowedBeforeTheEnd = false;
        for (int frame = 0; frame < 600 && agent->hasPath(); ++frame) {
            world.Step(kFrame);
            const float v = glm::length(agent->velocity());
            EXPECT_LE(v, 5.0f + 1e-4f);
            fastest = std::max(fastest, v);
            if (v < lastSpeed - 1e-3f && agent->hasPath()) slowedBeforeTheEnd = true;
            lastSpeed = v;
        }
        EXPECT_FLOAT_EQ(fastest, 5.0f);
        EXPECT_TRUE(slowedBeforeTheEnd);
        EXPECT_FALSE(agent->hasPath());
        const float left = glm::distance(Ground(agent->transform().position()), glm::vec2(0, 10));
        EXPECT_NEAR(left, stopping, 1e-3f);
        EXPECT_NEAR(agent->remainingDistance(), stopping, 1e-3f);
        world.Destroy(&agent->gameObject());
        world.Step(kFrame);
    }
}

// Steered toward a point kept one unit ahead, as a joystick steers it: braking for that point would
// hold it near sqrt(2 x acceleration x 1) whatever its speed.
TEST_F(NavAgentTest, WithoutAutoBrakingItKeepsItsSpeedTowardAPointKeptAhead) {
    for (bool braking : {true, false}) {
        SCOPED_TRACE(braking);
        NavAgent* agent = Agent({0, 0, -20});
        agent->speed = 12;
        agent->acceleration = 8;
        agent->autoBraking = braking;
        const float startZ = agent->transform().position().z;
        for (int frame = 0; frame < 120; ++frame) {
            agent->SetDestination(agent->transform().position() + glm::vec3(0, 0, 1));
            world.Step(kFrame);
        }
        const float v = glm::length(agent->velocity());
        if (braking) {
            EXPECT_LE(v, std::sqrt(2 * 8.0f * 1.0f) + 1e-3f);
        } else {
            EXPECT_NEAR(v, 12.0f, 1e-4f);
            // 1.5 s to reach 12 at 8 u/s2 (9 units), then 0.5 s at 12.
            EXPECT_NEAR(agent->transform().position().z - startZ, 9.0f + 6.0f, 0.3f);
        }
        world.Destroy(&agent->gameObject());
        world.Step(kFrame);
    }
}

// Without braking it still stops on the end of a path that is not renewed.
TEST_F(NavAgentTest, WithoutAutoBrakingItStopsOnTheEndItWasGiven) {
    NavAgent* agent = Agent({0, 0, -10});
    agent->speed = 6;
    agent->autoBraking = false;
    agent->SetDestination({0, 0, -5});
    Run(3);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_LT(glm::distance(Ground(agent->transform().position()), glm::vec2(0, -5)), 1e-3f);
    EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
}

TEST_F(NavAgentTest, TurnsTowardWhereItWalksAtItsAngularSpeed) {
    NavAgent* agent = Agent({0, 0, 0});
    agent->angularSpeed = 90;
    agent->speed = 1;
    ASSERT_NEAR(YawDegrees(agent->transform()), 0.0f, 1e-4f);
    agent->SetDestination({20, 0, 0});  // due +x: a quarter turn
    Run(0.5f);
    EXPECT_NEAR(YawDegrees(agent->transform()), 45.0f, 0.05f);
    Run(0.25f);
    EXPECT_NEAR(YawDegrees(agent->transform()), 67.5f, 0.05f);
    Run(0.5f);
    EXPECT_NEAR(YawDegrees(agent->transform()), 90.0f, 0.05f);
    agent->SetDestination({20, 0, -20});  // now toward -z: another quarter turn
    Run(0.5f);
    EXPECT_NEAR(YawDegrees(agent->transform()), 135.0f, 0.5f);
}

// The short way round, whichever side of the half turn the difference falls: facing 170 degrees,
// a way at -170 is 20 degrees on through 180, not 340 back.
TEST_F(NavAgentTest, TurnsTheShortWayRound) {
    struct Case {
        float from, towards, after;  // yaws in degrees, `after` a quarter second at 90 degrees a second
    };
    const Case cases[] = {
        {170, -170, 190},      // across the seam, forward
        {-170, 170, -190},     // across the seam, backward
        {10, 60, 32.5f},       // well inside half a turn
        {-100, 100, -122.5f},  // 160 degrees back is shorter than 200 on
    };
    for (const Case& c : cases) {
        NavAgent* agent = Agent({0, 0, 0});
        agent->angularSpeed = 90;
        agent->speed = 1;
        agent->transform().SetRotation(glm::angleAxis(glm::radians(c.from), glm::vec3(0, 1, 0)));
        const float way = glm::radians(c.towards);
        agent->SetDestination({20 * std::sin(way), 0, 20 * std::cos(way)});
        Run(0.25f);
        const glm::vec3 f = agent->transform().rotation() * glm::vec3(0, 0, 1);
        const float e = glm::radians(c.after);
        EXPECT_GT(glm::dot(glm::vec2(f.x, f.z), glm::vec2(std::sin(e), std::cos(e))), 0.9999f)
            << c.from << " towards " << c.towards << " faces " << YawDegrees(agent->transform());
        world.Destroy(&agent->gameObject());
        world.Step(kFrame);
    }
}

TEST_F(NavAgentTest, DisabledAgentNeitherMovesNorTurns) {
    NavAgent* agent = Agent({0, 0, 0});
    agent->SetDestination({10, 0, 0});
    world.Step(kFrame);
    agent->SetEnabled(false);
    const glm::vec3 at = agent->transform().position();
    const glm::quat facing = agent->transform().rotation();
    Run(1.0f);
    EXPECT_EQ(agent->transform().position(), at);
    EXPECT_EQ(agent->transform().rotation(), facing);
    EXPECT_EQ(grid.agentCount(), 0);
    agent->SetEnabled(true);
    EXPECT_EQ(grid.agentCount(), 1);
    Run(1.0f);
    EXPECT_GT(agent->transform().position().x, at.x + 1.0f);
}

TEST_F(NavAgentTest, IsStoppedHoldsItOnItsPath) {
    NavAgent* agent = Agent({0, 0, 0});
    agent->SetDestination({10, 0, 0});
    Run(0.5f);
    agent->isStopped = true;
    Run(1.0f);  // long enough to brake fully
    const glm::vec3 at = agent->transform().position();
    Run(1.0f);
    EXPECT_EQ(agent->transform().position(), at);
    EXPECT_TRUE(agent->hasPath());
    agent->isStopped = false;
    Run(5.0f);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_NEAR(agent->transform().position().x, 10.0f, 1e-3f);
}

TEST_F(NavAgentTest, WarpJumpsToTheNearestWalkablePointAndClearsThePath) {
    grid.AddObstacle({{10, 0, 10}, {4, 1, 4}});
    NavAgent* agent = Agent({0, 0, 0});
    agent->SetDestination({-10, 0, 0});
    Run(0.2f);
    ASSERT_TRUE(agent->Warp({5, 1.5f, 5}));
    EXPECT_EQ(agent->transform().position(), glm::vec3(5, 1.5f, 5));  // keeps the height it was given
    EXPECT_FALSE(agent->hasPath());
    // Just inside the obstacle's edge: lands on the edge.
    ASSERT_TRUE(agent->Warp({8.3f, 0, 10}));
    EXPECT_NEAR(agent->transform().position().x, 8.0f, 0.01f);
    EXPECT_TRUE(grid.IsWalkable(agent->transform().position()));
    // Deep inside: refused, and the agent stays put.
    const glm::vec3 at = agent->transform().position();
    EXPECT_FALSE(agent->Warp({10, 0, 10}));
    EXPECT_EQ(agent->transform().position(), at);
    Run(0.5f);
    EXPECT_LT(glm::distance(agent->transform().position(), at), 0.05f);  // coasts to rest, no path
}

TEST_F(NavAgentTest, ResetPathBringsItToRest) {
    NavAgent* agent = Agent({0, 0, 0});
    agent->SetDestination({0, 0, 20});
    Run(1.0f);
    agent->ResetPath();
    EXPECT_FALSE(agent->hasPath());
    Run(1.0f);
    EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
    const glm::vec3 at = agent->transform().position();
    Run(0.5f);
    EXPECT_EQ(agent->transform().position(), at);
    EXPECT_LT(at.z, 19.0f);
}

TEST_F(NavAgentTest, AgentsSentToOnePointGatherWithoutOverlapping) {
    std::vector<NavAgent*> herd;
    for (int i = 0; i < 36; ++i) {
        // Packed tighter than their radii allow, some on the very same spot.
        NavAgent* a = Agent({-15.0f + static_cast<float>(i % 6) * 0.3f, 0, -10.0f + static_cast<float>(i / 6) * 0.3f});
        a->speed = 4;
        a->radius = 0.5f;
        herd.push_back(a);
    }
    herd.push_back(Agent({-15, 0, -10}));  // one more exactly on top of the first
    for (NavAgent* a : herd) a->SetDestination({10, 0, 5});
    Run(20.0f);
    for (size_t i = 0; i < herd.size(); ++i) {
        const glm::vec2 p = Ground(herd[i]->transform().position());
        EXPECT_FALSE(herd[i]->hasPath()) << i;
        EXPECT_EQ(herd[i]->velocity(), glm::vec3(0.0f)) << i;
        EXPECT_LT(glm::distance(p, glm::vec2(10, 5)), 5.0f) << i;  // a disc of 37 bodies
        for (size_t j = i + 1; j < herd.size(); ++j)
            EXPECT_GE(glm::distance(p, Ground(herd[j]->transform().position())), 0.9f) << i << "," << j;
    }
    // At rest they stay at rest.
    std::vector<glm::vec3> at;
    for (NavAgent* a : herd) at.push_back(a->transform().position());
    Run(1.0f);
    for (size_t i = 0; i < herd.size(); ++i) EXPECT_EQ(herd[i]->transform().position(), at[i]) << i;
}

TEST_F(NavAgentTest, ReplansWhenAnObstacleLandsOnItsPath) {
    NavAgent* agent = Agent({-10, 0, 0});
    agent->speed = 4;
    agent->SetDestination({10, 0, 0});
    Run(0.5f);
    EXPECT_EQ(agent->path().corners.size(), 2u);
    const NavBox wall{{0, 0, 0}, {1, 2, 8}};
    grid.AddObstacle(wall);
    for (int frame = 0; frame < 900 && agent->hasPath(); ++frame) {
        world.Step(kFrame);
        ASSERT_FALSE(InsideBox(wall, Ground(agent->transform().position()))) << frame;
    }
    EXPECT_NEAR(agent->transform().position().x, 10.0f, 1e-3f);
}

TEST_F(NavAgentTest, AGoalItCannotReachLeavesItAtTheNearestPointAndAtRest) {
    // A closed pen round (10, 0); the nearest reachable points are 3 from its middle.
    const NavBox walls[] = {
        {{10, 0, -2.5f}, {6, 1, 1}}, {{10, 0, 2.5f}, {6, 1, 1}}, {{7.5f, 0, 0}, {1, 1, 4}}, {{12.5f, 0, 0}, {1, 1, 4}}};
    for (const NavBox& w : walls) grid.AddObstacle(w);
    NavAgent* agent = Agent({-10, 0, 0});
    ASSERT_TRUE(agent->SetDestination({10, 0, 0}));
    EXPECT_EQ(agent->pathStatus(), engine::NavPathStatus::Partial);
    Run(10.0f);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));
    EXPECT_NEAR(glm::distance(Ground(agent->transform().position()), glm::vec2(10, 0)), 3.0f, 0.05f);
    for (const NavBox& w : walls) EXPECT_FALSE(InsideBox(w, Ground(agent->transform().position())));
}

TEST_F(NavAgentTest, NeverStepsOffTheGroundWhenPushed) {
    // Agents shoved against the band's edge by a crowd stay on it.
    std::vector<NavAgent*> crowd;
    for (int i = 0; i < 12; ++i) crowd.push_back(Agent({29.6f, 0, static_cast<float>(i) * 0.2f}));
    Run(3.0f);
    for (NavAgent* a : crowd) EXPECT_TRUE(grid.IsWalkable(a->transform().position()));
}

TEST(NavAgentWithoutGrid, SaysSoOnceAndStaysPut) {
    engine::log::MemorySink sink;
    engine::World world;
    engine::GameObject* o = world.CreateObject("Baby");
    NavAgent* agent = o->AddComponent<NavAgent>();
    agent->SetDestination({5, 0, 0});
    for (int i = 0; i < 10; ++i) world.Step(kFrame);
    EXPECT_EQ(o->transform().position(), glm::vec3(0.0f));
    EXPECT_EQ(sink.Count("NavAgent on 'Baby': its world has no NavGrid"), 1);
    EXPECT_FALSE(agent->Warp({1, 0, 1}));
}

// ---------------------------------------------------------------- an endless run

class NavAgentRunTest : public NavAgentTest {
protected:
    static NavGridSettings Narrow() {
        NavGridSettings s;
        s.groundMinX = -8;
        s.groundMaxX = 8;
        s.groundMinZ = 0;
        s.tileSize = 16;
        s.releaseDistance = 32;
        return s;
    }
    NavAgentRunTest() : NavAgentTest(Narrow()) {}
};

TEST_F(NavAgentRunTest, TilesComeAndGoAsAnAgentWalksAThousandUnits) {
    // Props along the way, registered up front as a level would.
    for (int i = 1; i < 60; ++i)
        grid.AddObstacle({{(i % 2 ? -3.0f : 3.0f), 0, static_cast<float>(i) * 16.5f}, {5, 2, 2}, 15.0f * (i % 4)});
    NavAgent* agent = Agent({0, 0, 1});
    agent->speed = 25;
    agent->acceleration = 50;
    ASSERT_TRUE(agent->SetDestination({0, 0, 1001}));
    EXPECT_EQ(agent->pathStatus(), engine::NavPathStatus::Partial);  // beyond one search's reach
    int most = 0;
    for (int frame = 0; frame < 60 * 60 && (agent->hasPath() || frame == 0); ++frame) {
        world.Step(kFrame);
        most = std::max(most, grid.liveTileCount());
        ASSERT_TRUE(grid.IsWalkable(agent->transform().position())) << frame;
    }
    EXPECT_FALSE(agent->hasPath());
    EXPECT_NEAR(agent->transform().position().z, 1001.0f, 1e-2f);
    // One tile across; behind: the release distance; ahead: one search's reach plus its margin.
    const auto& s = grid.settings();
    const int bound = static_cast<int>((s.releaseDistance + s.maxSearchDistance + s.maxSearchMargin) / s.tileSize) + 3;
    EXPECT_LE(most, bound);
    EXPECT_GE(grid.tilesBuilt(), static_cast<uint64_t>(1000 / 16));
    EXPECT_FALSE(grid.IsTileLive({0, 0, 10}));
    EXPECT_FALSE(grid.IsTileLive({0, 0, 900}));
    EXPECT_TRUE(grid.IsTileLive({0, 0, 1000}));
}

// A leader and a few followers re-aiming behind it, as the herd does, past props the level drops
// once behind and a row of sheds that leaps ahead once left behind, as its buildings do: once under
// way, new tiles ahead and dropped ones behind come from the spares, windows keep their room, and
// the sheds' moves reuse the lists the tiles behind gave back.
TEST_F(NavAgentRunTest, WalkingOnForAThousandUnitsAllocatesNothingOnceUnderWay) {
    struct Prop {
        engine::NavObstacleId id;
        float z;
    };
    std::vector<Prop> props;
    for (int i = 1; i < 60; ++i) {
        const float z = static_cast<float>(i) * 16.5f;
        props.push_back({grid.AddObstacle({{(i % 2 ? -3.0f : 3.0f), 0, z}, {5, 2, 2}, 15.0f * (i % 4)}), z});
    }
    std::vector<Prop> sheds;
    for (int i = 0; i < 4; ++i) {
        const float z = 20.0f + 12.0f * static_cast<float>(i);
        sheds.push_back({grid.AddObstacle({{6.5f, 0, z}, {1.5f, 2, 3}, 0}), z});
    }
    int leaps = 0;
    NavAgent* leader = Agent({0, 0, 1}, "leader");
    leader->speed = 20;
    leader->acceleration = 50;
    ASSERT_TRUE(leader->SetDestination({0, 0, 1001}));
    std::vector<NavAgent*> followers;
    for (int i = 0; i < 4; ++i) {
        NavAgent* f = Agent({-3.0f + 2.0f * static_cast<float>(i), 0, 0}, "follower");
        f->speed = 24;
        f->acceleration = 60;
        followers.push_back(f);
    }
    const auto step = [&](int frame) {
        const float behind = leader->transform().position().z - 24.0f;
        for (Prop& prop : props)
            if (prop.id.valid() && prop.z < behind) {
                ASSERT_TRUE(grid.RemoveObstacle(prop.id));
                prop.id = {};
            }
        for (Prop& shed : sheds)
            if (shed.z < behind) {
                shed.z += 48.0f;
                ASSERT_TRUE(grid.MoveObstacle(shed.id, {{6.5f, 0, shed.z}, {1.5f, 2, 3}, 0}));
                ++leaps;
            }
        if (frame % 5 == 0)
            for (NavAgent* f : followers) f->SetDestination(leader->transform().position() - glm::vec3(0, 0, 2));
        world.Step(kFrame);
    };
    int frame = 0;
    for (; leader->transform().position().z < 100.0f; ++frame) {
        ASSERT_LT(frame, 60 * 60);
        step(frame);
    }
    const uint64_t tilesBefore = grid.tilesBuilt(), windowsBefore = grid.searchWindowsBuilt();
    const int leapsBefore = leaps;
    const uint64_t before = graze::testing::AllocationCount();
    for (; leader->hasPath(); ++frame) {
        ASSERT_LT(frame, 60 * 60);
        step(frame);
    }
    const uint64_t allocations = graze::testing::AllocationCount() - before;
    EXPECT_EQ(allocations, 0u);
    EXPECT_NEAR(leader->transform().position().z, 1001.0f, 1e-2f);
    EXPECT_GT(followers.front()->transform().position().z, 990.0f);
    // The counted walk did build its way: the tiles beyond what the windows reached as it began,
    // windows moved along.
    const auto& s = grid.settings();
    const float reached = 100 + s.maxSearchDistance + 2 * s.maxSearchMargin;
    EXPECT_GE(grid.tilesBuilt() - tilesBefore, static_cast<uint64_t>((1001 - reached) / s.tileSize));
    EXPECT_GE(grid.searchWindowsBuilt() - windowsBefore, 10u);
    EXPECT_GE(leaps - leapsBefore, 60);
}

}  // namespace
