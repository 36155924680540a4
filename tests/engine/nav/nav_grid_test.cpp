// NavGrid: the walkable area, its tiles, paths and nearest points, on a real World.
#include "engine/nav/nav_grid.h"

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace {

using engine::NavBox;
using engine::NavGrid;
using engine::NavGridSettings;
using engine::NavPath;
using engine::NavPathStatus;

// Ground for most of these tests: a band 40 units wide across x that starts at z = -20. groundMaxZ
// keeps its default, so the far end stays wherever the settings put it, and tests can query
// hundreds or thousands of units down z.
NavGridSettings Field(float minX = -20, float maxX = 20, float minZ = -20) {
    NavGridSettings s;
    s.groundMinX = minX;
    s.groundMaxX = maxX;
    s.groundMinZ = minZ;
    return s;
}

// Strictly inside the footprint, by more than `margin`.
bool InsideBox(const NavBox& b, glm::vec2 p, float margin = 1e-3f) {
    // The two columns are the box's own x and z axes after the yaw, so the dot products below give
    // p in box coordinates. At 90 degrees ax is (0, -1) and az is (1, 0): a footprint of size 3 by
    // 9 then reaches 4.5 either way along world x.
    const float yaw = glm::radians(b.yawDegrees);
    const glm::vec2 ax{std::cos(yaw), -std::sin(yaw)}, az{std::sin(yaw), std::cos(yaw)};
    const glm::vec2 d = p - glm::vec2(b.center.x, b.center.z);
    // Height plays no part. A point on the edge, or within margin inside it, counts as outside,
    // because a correct path may run right along a footprint.
    return std::fabs(glm::dot(d, ax)) < b.size.x * 0.5f - margin &&
           std::fabs(glm::dot(d, az)) < b.size.z * 0.5f - margin;
}

// Whether any point of the path, sampled every 1 cm, lies inside the footprint.
bool PathEntersBox(const NavPath& path, const NavBox& b, float margin = 1e-3f) {
    // Starting at 1 pairs each corner with the one before it. A path with no corners or just one
    // has no legs and yields false, so a caller has to check the path's status as well, or an
    // empty path would pass.
    for (size_t i = 1; i < path.corners.size(); ++i) {
        const glm::vec2 a{path.corners[i - 1].x, path.corners[i - 1].z}, c{path.corners[i].x, path.corners[i].z};
        // The added 1 keeps the divisor below from being zero when two corners coincide, and keeps
        // the step at or under 1 cm. Both ends of the leg are sampled, as k runs up to and
        // including samples.
        const int samples = 1 + static_cast<int>(glm::distance(a, c) / 0.01f);
        for (int k = 0; k <= samples; ++k)
            if (InsideBox(b, glm::mix(a, c, static_cast<float>(k) / samples), margin)) return true;
    }
    return false;
}

class NavGridTest : public ::testing::Test {
protected:
    // The test framework makes a new fixture for each test, so no obstacles or tiles carry over. A
    // grid declared in a test body is destroyed before this world, which it was built on.
    engine::World world;
};

// ---------------------------------------------------------------- settings and obstacles

struct BadSetting {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. Each one
    // spoils a single field of otherwise default settings.
    void (*apply)(NavGridSettings&);
};

TEST_F(NavGridTest, RejectsSettingsThatMakeNoSenseByName) {
    // Cells are half a unit by default, so a tile of 10.25 would be 20.5 cells, while 1000 is a
    // whole number of cells and has to be refused for its size. NAN needs its own row because
    // every ordered comparison with it is false, so a test such as "not above zero" and one such
    // as "at or below zero" treat it differently.
    const BadSetting cases[] = {
        {"cellSize", [](NavGridSettings& s) { s.cellSize = 0; }},
        {"cellSize", [](NavGridSettings& s) { s.cellSize = NAN; }},
        {"tileSize", [](NavGridSettings& s) { s.tileSize = 10.25f; }},
        {"tileSize", [](NavGridSettings& s) { s.tileSize = 1000; }},
        {"groundMaxX", [](NavGridSettings& s) { s.groundMaxX = s.groundMinX; }},
        {"groundMaxZ", [](NavGridSettings& s) { s.groundMaxZ = s.groundMinZ - 1; }},
        {"walkableRadius", [](NavGridSettings& s) { s.walkableRadius = -1; }},
        {"walkableRadius", [](NavGridSettings& s) { s.walkableRadius = 60; }},
        {"maxSearchMargin", [](NavGridSettings& s) { s.maxSearchMargin = s.searchMargin - 1; }},
        {"maxSearchNodes", [](NavGridSettings& s) { s.maxSearchNodes = 0; }},
        {"agentCellSize", [](NavGridSettings& s) { s.agentCellSize = -2; }},
    };
    for (const BadSetting& c : cases) {
        NavGridSettings s;
        c.apply(s);
        try {
            // Reaching the next line means the constructor accepted the settings. An exception of
            // another type is not caught here and fails the test through the framework.
            NavGrid grid(world, s);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::invalid_argument& e) {
            // The message has to contain the field's name, so a rejection for some other reason
            // does not pass for the right one.
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
}

TEST_F(NavGridTest, RejectsFlatOrBrokenObstaclesAndStaleHandles) {
    NavGrid grid(world, Field());
    EXPECT_THROW(grid.AddObstacle({{0, 0, 0}, {0, 1, 2}}), std::invalid_argument);
    EXPECT_THROW(grid.AddObstacle({{NAN, 0, 0}, {1, 1, 1}}), std::invalid_argument);
    // The fourth value is the area. Masks are 32 bits with one bit per area, so 40 could never be
    // selected by a mask.
    EXPECT_THROW(grid.AddObstacle({{0, 0, 0}, {1, 1, 1}, 0, 40}), std::invalid_argument);
    const auto id = grid.AddObstacle({{0, 0, 0}, {2, 1, 2}});
    // A count of 1 also shows that the three rejected boxes left nothing registered.
    EXPECT_EQ(grid.obstacleCount(), 1);
    EXPECT_THROW(grid.MoveObstacle(id, {{0, 0, 0}, {-1, 1, 1}}), std::invalid_argument);
    EXPECT_FALSE(grid.IsWalkable({0, 0, 0}));  // a failed move leaves it where it was
    EXPECT_TRUE(grid.RemoveObstacle(id));
    EXPECT_FALSE(grid.RemoveObstacle(id));
    const auto reused = grid.AddObstacle({{5, 0, 5}, {1, 1, 1}});
    // The freed slot is handed out again, so the index alone cannot tell the old obstacle from the
    // new one. The handle must carry something more, which is what the next check relies on.
    EXPECT_EQ(reused.index, id.index);
    EXPECT_FALSE(grid.MoveObstacle(id, {{0, 0, 0}, {1, 1, 1}}));  // the old handle stays stale
    // The new owner of the slot is still in place: the refused move through the old handle did not
    // shift it.
    EXPECT_FALSE(grid.IsWalkable({5, 0, 5}));
}

TEST_F(NavGridTest, ObstaclesChangeTilesAlreadyBuilt) {
    NavGrid grid(world, Field());
    EXPECT_TRUE(grid.IsWalkable({3, 0, 3}));  // builds the tile
    const auto version = grid.version();
    const auto id = grid.AddObstacle({{3, 0, 3}, {2, 1, 2}});
    EXPECT_GT(grid.version(), version);
    EXPECT_FALSE(grid.IsWalkable({3, 0, 3}));
    EXPECT_TRUE(grid.IsWalkable({4.2f, 0, 3}));
    // A move has two halves, freeing the old footprint and blocking the new one, and the two
    // checks below cover one each.
    EXPECT_TRUE(grid.MoveObstacle(id, {{-6, 0, 3}, {2, 1, 2}}));
    EXPECT_TRUE(grid.IsWalkable({3, 0, 3}));
    EXPECT_FALSE(grid.IsWalkable({-6, 0, 3}));
    EXPECT_TRUE(grid.RemoveObstacle(id));
    EXPECT_TRUE(grid.IsWalkable({-6, 0, 3}));
}

TEST_F(NavGridTest, TheGroundBandEndsAcrossXButNotAlongZ) {
    NavGrid grid(world, Field(-10, 10, 0));
    EXPECT_TRUE(grid.IsWalkable({9.9f, 0, 1}));
    EXPECT_FALSE(grid.IsWalkable({10.1f, 0, 1}));
    EXPECT_FALSE(grid.IsWalkable({0, 0, -0.1f}));
    // Asking this far out is cheap to set up because ground is built in tiles on demand, not for
    // the whole band at once.
    EXPECT_TRUE(grid.IsWalkable({0, 0, 50000}));
    EXPECT_EQ(grid.AreaAt({0, 0, 5}), engine::kNavWalkable);
    // Off the band there is no ground, and AreaAt reports that as not walkable instead of failing.
    EXPECT_EQ(grid.AreaAt({30, 0, 5}), engine::kNavNotWalkable);
}

// ---------------------------------------------------------------- paths

struct AroundCase {
    const char* name;
    NavBox box;
};

TEST_F(NavGridTest, PathGoesAroundAnObstacleInAFewStraightSegments) {
    const AroundCase cases[] = {
        {"axis aligned", {{0, 0, 0}, {8, 3, 4}}},
        {"turned 30", {{0, 0, 0}, {8, 3, 4}, 30}},
        {"turned 45", {{0.3f, 0, -0.2f}, {10, 3, 2}, 45}},
        {"turned 90", {{0, 0, 0}, {3, 3, 9}, 90}},
    };
    for (const AroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A world and grid per case, hiding the fixture's world, so each path meets one box only.
        engine::World w;
        NavGrid grid(w, Field());
        grid.AddObstacle(c.box);
        NavPath path;
        ASSERT_EQ(grid.FindPath({-12, 0, 0.1f}, {12, 0, -0.1f}, path), NavPathStatus::Complete);
        EXPECT_FALSE(PathEntersBox(path, c.box));
        // Two corners are just the start and the end, so a third proves a turn. Five allow three
        // turns, which rules out a path that still follows the cells in little steps.
        EXPECT_GE(path.corners.size(), 3u);  // it had to turn
        EXPECT_LE(path.corners.size(), 5u);
        EXPECT_NEAR(path.corners.front().x, -12, 1e-4);
        EXPECT_NEAR(path.corners.back().x, 12, 1e-4);
        EXPECT_NEAR(path.corners.back().z, -0.1f, 1e-4);
        // Not much longer than hugging the box (at most a few cells of slack).
        EXPECT_LT(path.Length(), 24.0f + 2 * 5.0f);
    }
}

TEST_F(NavGridTest, AClearLineIsOneSegment) {
    NavGrid grid(world, Field());
    grid.AddObstacle({{0, 0, 10}, {4, 1, 4}});
    NavPath path;
    ASSERT_EQ(grid.FindPath({-5, 0, -5}, {5, 0, 3}, path), NavPathStatus::Complete);
    ASSERT_EQ(path.corners.size(), 2u);
    EXPECT_FLOAT_EQ(path.Length(), glm::distance(glm::vec2(-5, -5), glm::vec2(5, 3)));
}

TEST_F(NavGridTest, AStraightWayNeedsNoSearchWindowAndNeverCrossesABlockedCell) {
    NavGrid grid(world, Field());
    NavPath path;
    ASSERT_EQ(grid.FindPath({-15, 0, -15}, {14, 0, 12}, path), NavPathStatus::Complete);
    EXPECT_EQ(path.corners.size(), 2u);
    // The direct line is tried before a search window is prepared, so the counter stays at zero
    // for a clear way.
    EXPECT_EQ(grid.searchWindowsBuilt(), 0u) << "open ground: no window to search in";
    // Footprints of every turn, and two meeting at a corner, which a line must not slip between.
    const NavBox boxes[] = {{{-6, 0, -6}, {3, 1, 2}}, {{5, 0, 4}, {2, 1, 6}, 30},  {{0, 0, 8}, {6, 1, 1}, 45},
                            {{-8, 0, 8}, {2, 1, 2}},  {{-6.5f, 0, 10}, {1, 1, 2}}, {{8, 0, -8}, {4, 1, 4}, 60}};
    // The fourth box spans x -9 to -7 and z 7 to 9, the fifth x -7 to -6 and z 9 to 11. They share
    // only the point (-7, 9), so a line passing diagonally through it would touch neither
    // interior. The boxes go in after the first query, so tiles it built have to take them on.
    for (const NavBox& b : boxes) grid.AddObstacle(b);
    // The fixed seed repeats the same trials on every run with a given standard library, so a
    // reported trial number can be reproduced.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-18.0f, 18.0f);
    int straight = 0, turned = 0;
    for (int trial = 0; trial < 600; ++trial) {
        // Half of the ends on cell corners and edges, where a line grazes cells.
        const auto pick = [&] { return trial % 2 ? std::round(coord(rng) * 2) / 2 : coord(rng); };
        // On odd trials a coordinate is rounded to the half-unit cell lines: 3.3 doubles to 6.6,
        // rounds to 7 and halves to 3.5.
        const glm::vec3 a{pick(), 0, pick()}, b{pick(), 0, pick()};
        // An end may fall inside a box, which rules out a complete path. Such trials are skipped
        // before the counters, so they add to neither.
        if (grid.FindPath(a, b, path) != NavPathStatus::Complete) continue;
        for (size_t i = 1; i < path.corners.size(); ++i)
            EXPECT_FALSE(grid.Raycast(path.corners[i - 1], path.corners[i])) << trial << " leg " << i;
        for (const NavBox& box : boxes) EXPECT_FALSE(PathEntersBox(path, box)) << trial;
        (path.corners.size() == 2 ? straight : turned)++;
    }
    // These floors keep the test from passing emptily: enough trials must have ended in a direct
    // line, and enough must have needed a turn.
    EXPECT_GT(straight, 100);
    EXPECT_GT(turned, 50);
}

TEST_F(NavGridTest, TilesOfAnyWholeNumberOfCellsGiveTheSameGround) {
    // 64 cells a tile (a power of two) against 48 and 25: cells are looked up in their tile either way.
    const float sizes[] = {32.0f, 24.0f, 12.5f};
    const NavBox boxes[] = {{{-6, 0, 3}, {5, 1, 2}, 20}, {{7, 0, -9}, {2, 1, 9}}, {{0, 0, 16}, {30, 1, 1}}};
    std::vector<std::vector<bool>> walkable;
    std::vector<float> lengths;
    for (const float size : sizes) {
        SCOPED_TRACE(size);
        engine::World w;
        NavGridSettings settings = Field();
        settings.tileSize = size;
        NavGrid grid(w, settings);
        for (const NavBox& b : boxes) grid.AddObstacle(b);
        std::vector<bool> cells;
        // Samples sit at cell centres, 80 along each axis from -19.75 to 19.75, so none lands on a
        // cell edge where rounding could decide the answer.
        for (float z = -19.75f; z < 20; z += 0.5f)
            for (float x = -19.75f; x < 20; x += 0.5f) cells.push_back(grid.IsWalkable({x, 0, z}));
        walkable.push_back(cells);
        NavPath path;
        // The long box blocks x -15 to 15 around z = 16 and the direct line meets it near x = 9.6,
        // so the path has to round an end. The lengths compared below therefore come from a real
        // detour.
        ASSERT_EQ(grid.FindPath({-15, 0, -15}, {12, 0, 19}, path), NavPathStatus::Complete);
        lengths.push_back(path.Length());
    }
    for (size_t i = 1; i < walkable.size(); ++i) {
        EXPECT_EQ(walkable[i], walkable[0]) << sizes[i];
        EXPECT_FLOAT_EQ(lengths[i], lengths[0]) << sizes[i];
    }
}

TEST_F(NavGridTest, WalledOffGoalGivesAPartialPathToTheNearestReachablePoint) {
    NavGrid grid(world, Field());
    // A closed pen of four walls around (10, 0), each wall 1 thick: the inside spans 8..12.
    const NavBox walls[] = {
        {{10, 0, -2.5f}, {6, 1, 1}}, {{10, 0, 2.5f}, {6, 1, 1}}, {{7.5f, 0, 0}, {1, 1, 4}}, {{12.5f, 0, 0}, {1, 1, 4}}};
    for (const NavBox& b : walls) grid.AddObstacle(b);
    NavPath path;
    // The pen's outer faces lie at x = 7 and 13 and at z = -3 and 3. All four are 3 from the goal,
    // so the check below measures distance instead of expecting one particular point.
    ASSERT_EQ(grid.FindPath({-10, 0, 0}, {10, 0, 0}, path), NavPathStatus::Partial);
    for (const NavBox& b : walls) EXPECT_FALSE(PathEntersBox(path, b));
    // The nearest reachable points are just outside a wall, 3 from the goal.
    const glm::vec3 end = path.corners.back();
    EXPECT_NEAR(glm::distance(glm::vec2(end.x, end.z), glm::vec2(10, 0)), 3.0f, 0.05f);
}

TEST_F(NavGridTest, GoalInsideAnObstacleEndsAtItsEdge) {
    NavGrid grid(world, Field());
    grid.AddObstacle({{5, 0, 0}, {4, 1, 4}});
    NavPath path;
    // Nearest edge from (4.5, 0) is the near side, x = 3.
    ASSERT_EQ(grid.FindPath({-5, 0, 0}, {4.5f, 0, 0}, path), NavPathStatus::Partial);
    const glm::vec3 end = path.corners.back();
    // The box covers x 3 to 7 and z -2 to 2. From the goal the near side is 1.5 away, the z sides
    // 2 and the far side 2.5.
    EXPECT_NEAR(end.x, 3.0f, 0.01f);
    EXPECT_NEAR(end.z, 0.0f, 0.01f);
}

TEST_F(NavGridTest, NoWalkableStartGivesNoPath) {
    NavGrid grid(world, Field());
    grid.AddObstacle({{0, 0, 0}, {10, 1, 10}});
    NavPath path;
    // Leftover corners from an earlier use. A failed search must clear them, or a caller that
    // looks only at the corners would follow an old path.
    path.corners.resize(3);
    EXPECT_EQ(grid.FindPath({0, 0, 0}, {15, 0, 0}, path), NavPathStatus::None);
    EXPECT_TRUE(path.corners.empty());
    EXPECT_EQ(grid.FindPath({NAN, 0, 0}, {15, 0, 0}, path), NavPathStatus::None);
}

TEST_F(NavGridTest, AreaMaskKeepsPathsOffAreasItLeavesOut) {
    NavGrid grid(world, Field());
    const NavBox field{{0, 0, 0}, {4, 1, 12}, 0, 2};
    grid.AddObstacle(field);
    NavPath path;
    ASSERT_EQ(grid.FindPath({-8, 0, 0}, {8, 0, 0}, path), NavPathStatus::Complete);
    EXPECT_EQ(path.corners.size(), 2u);  // area 2 is walkable to everyone by default
    // Bit n of a mask admits area n, so this one admits bare ground and leaves out area 2. With it
    // the same trip has to go round the field it crossed directly before.
    const uint32_t groundOnly = 1u << engine::kNavWalkable;
    ASSERT_EQ(grid.FindPath({-8, 0, 0}, {8, 0, 0}, path, groundOnly), NavPathStatus::Complete);
    EXPECT_FALSE(PathEntersBox(path, field));
    EXPECT_EQ(grid.AreaAt({0, 0, 0}), 2);
    EXPECT_FALSE(grid.IsWalkable({0, 0, 0}, groundOnly));
}

TEST_F(NavGridTest, WalkableRadiusKeepsPathsThatFarFromFootprints) {
    NavGridSettings s = Field();
    s.walkableRadius = 1.0f;
    NavGrid grid(world, s);
    const NavBox box{{0, 0, 0}, {6, 1, 6}, 20};
    grid.AddObstacle(box);
    NavPath path;
    ASSERT_EQ(grid.FindPath({-10, 0, 0}, {10, 0, 0}, path), NavPathStatus::Complete);
    NavBox grown = box;
    // One unit of clearance on each side adds 2 to each ground dimension. The height is left alone
    // because InsideBox does not read it.
    grown.size += glm::vec3(2, 0, 2);
    EXPECT_FALSE(PathEntersBox(path, grown));
    // The edge at x = 20 moves in by the radius to 19, which puts 19.5 outside and 18.5 inside.
    EXPECT_FALSE(grid.IsWalkable({19.5f, 0, 0}));  // the band's edge shrank too
    EXPECT_TRUE(grid.IsWalkable({18.5f, 0, 0}));
}

TEST_F(NavGridTest, FarGoalsGivePartialPathsHeadingThere) {
    NavGrid grid(world, Field(-10, 10, 0));
    NavPath path;
    ASSERT_EQ(grid.FindPath({0, 0, 1}, {0, 0, 5000}, path), NavPathStatus::Partial);
    // One search reaches at most maxSearchDistance. The start is at z = 1 and the way is clear, so
    // the path ends that far straight ahead, for the caller to search again from there.
    EXPECT_NEAR(path.corners.back().z, 1 + grid.settings().maxSearchDistance, 0.01f);
    // And far down the band everything works as near its start.
    grid.AddObstacle({{0, 0, 4000}, {6, 1, 2}});
    ASSERT_EQ(grid.FindPath({0, 0, 3990}, {0, 0, 4010}, path), NavPathStatus::Complete);
    EXPECT_FALSE(PathEntersBox(path, {{0, 0, 4000}, {6, 1, 2}}));
}

TEST_F(NavGridTest, SearchesShareAWindowUntilTheGroundUnderItChanges) {
    NavGrid grid(world, Field());
    grid.AddObstacle({{0, 0, 0}, {8, 1, 4}});
    NavPath path;
    ASSERT_EQ(grid.FindPath({-12, 0, 0}, {12, 0, 0}, path), NavPathStatus::Complete);
    ASSERT_EQ(grid.FindPath({-11, 0, 1}, {11, 0, -1}, path), NavPathStatus::Complete);
    // The second trip has other ends but the same ground and mask, so it finds the first window
    // still usable.
    EXPECT_EQ(grid.searchWindowsBuilt(), 1u);
    // A wall dropped across the way, inside the shared window, must be seen by the next search.
    const NavBox wall{{6, 0, 0}, {1, 1, 30}};
    grid.AddObstacle(wall);
    EXPECT_EQ(grid.FindPath({-12, 0, 0}, {12, 0, 0}, path), NavPathStatus::Complete);
    EXPECT_FALSE(PathEntersBox(path, wall));
    // Rounding the wall at z = 15 costs about 23 to its near corner, 1 along its end and 16 back
    // to the goal, roughly 40 in all. A path from the outdated window would be much shorter.
    EXPECT_GT(path.Length(), 39.0f);  // round an end of the wall, 15 off the straight line
    EXPECT_EQ(grid.searchWindowsBuilt(), 2u);
    // Far from the window nothing is rebuilt; a search there gets a window of its own.
    grid.AddObstacle({{0, 0, 800}, {2, 1, 2}});
    // Only the window count matters here. The goal (3, -1) lies inside the first box, so the
    // direct line is blocked and a window is needed, yet the status is not checked.
    grid.FindPath({-11, 0, 1}, {3, 0, -1}, path);
    EXPECT_EQ(grid.searchWindowsBuilt(), 2u);
    // The direct line runs through the new box's centre at (0, 800), which forces a search and
    // with it a window.
    ASSERT_EQ(grid.FindPath({-5, 0, 795}, {5, 0, 805}, path), NavPathStatus::Complete);
    EXPECT_EQ(grid.searchWindowsBuilt(), 3u);
    // Searches in both places, turn about, keep both windows.
    for (int i = 0; i < 4; ++i) {
        // If only the latest window were kept, each of these eight searches would replace the
        // other place's window and the count would climb to 11.
        grid.FindPath({-11, 0, 1}, {11, 0, -1}, path);
        grid.FindPath({-5, 0, 796}, {5, 0, 804}, path);
    }
    EXPECT_EQ(grid.searchWindowsBuilt(), 3u);
    // A mask the window was not built for gets its own too.
    grid.FindPath({-5, 0, 795}, {5, 0, 805}, path, 1u << engine::kNavWalkable);
    EXPECT_EQ(grid.searchWindowsBuilt(), 4u);
}

TEST_F(NavGridTest, FindPathReusesTheCallersStorage) {
    NavGrid grid(world, Field());
    grid.AddObstacle({{0, 0, 0}, {8, 1, 4}});
    NavPath path;
    grid.FindPath({-12, 0, 0}, {12, 0, 0}, path);
    path.corners.reserve(64);
    // Taken after the reserve, which may itself move the storage. With room for 64 corners a
    // vector only gets a new address if it is replaced or swapped out, so an equal pointer at the
    // end shows FindPath filled the caller's own buffer.
    const glm::vec3* storage = path.corners.data();
    for (int i = 0; i < 20; ++i) grid.FindPath({-12, 0, static_cast<float>(i % 5)}, {12, 0, 1}, path);
    EXPECT_EQ(path.corners.data(), storage);
}

// ---------------------------------------------------------------- nearest point and line of sight

TEST_F(NavGridTest, NearestPointOnWalkableGroundIsThePointItself) {
    NavGrid grid(world, Field());
    // The query is 5 above the ground with a radius of zero and still succeeds at distance 0:
    // distance is measured on the ground plane only.
    const auto hit = grid.FindNearest({1.3f, 5, -2.7f}, 0.0f);
    ASSERT_TRUE(hit);
    EXPECT_FLOAT_EQ(hit->position.x, 1.3f);
    EXPECT_FLOAT_EQ(hit->position.z, -2.7f);
    EXPECT_FLOAT_EQ(hit->position.y, 0.0f);  // on the ground plane
    EXPECT_EQ(hit->distance, 0.0f);
    EXPECT_EQ(hit->area, engine::kNavWalkable);
}

TEST_F(NavGridTest, NearestPointUsesACircleNotABox) {
    NavGrid grid(world, Field());
    // Three blocks leave only the quadrant beyond the corner (10, 10) walkable near (9, 9).
    grid.AddObstacle({{5, 0, 5}, {10, 1, 10}});
    grid.AddObstacle({{15, 0, 5}, {10, 1, 10}});
    grid.AddObstacle({{5, 0, 15}, {10, 1, 10}});
    const glm::vec3 p{9, 0, 9};
    // (10.1, 10.1) is inside the square of half-side 1.2 around p, but ~1.56 away.
    EXPECT_FALSE(grid.FindNearest(p, 1.2f));
    // The corner is the square root of 2 away, about 1.414, so 1.41 falls just short of it and 1.5
    // just reaches it.
    EXPECT_FALSE(grid.FindNearest(p, 1.41f));
    const auto hit = grid.FindNearest(p, 1.5f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.x, 10, 0.01f);
    EXPECT_NEAR(hit->position.z, 10, 0.01f);
    EXPECT_NEAR(hit->distance, std::sqrt(2.0f), 0.01f);
    EXPECT_LE(hit->distance, 1.5f);
    // The point found can be used as it is: it must itself count as walkable, not rest on the
    // blocked side of the corner.
    EXPECT_TRUE(grid.IsWalkable(hit->position));
}

TEST_F(NavGridTest, NearestPointHonoursTheAreaMaskAndBadInput) {
    NavGrid grid(world, Field());
    grid.AddObstacle({{0, 0, 0}, {4, 1, 4}, 0, 3});
    // The default mask admits area 3, so the query point is its own answer. With ground only, the
    // nearest edge is x = 2, 1.5 away: within a radius of 5, but out of reach for the radius of 1
    // tried below.
    const auto any = grid.FindNearest({0.5f, 0, 0}, 5);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->area, 3);
    const auto ground = grid.FindNearest({0.5f, 0, 0}, 5, 1u << engine::kNavWalkable);
    ASSERT_TRUE(ground);
    EXPECT_NEAR(ground->position.x, 2.0f, 0.01f);
    EXPECT_EQ(ground->area, engine::kNavWalkable);
    EXPECT_FALSE(grid.FindNearest({0.5f, 0, 0}, 1, 1u << engine::kNavWalkable));
    EXPECT_FALSE(grid.FindNearest({0, 0, 0}, -1));
    EXPECT_FALSE(grid.FindNearest({NAN, 0, 0}, 5));
    EXPECT_FALSE(grid.FindNearest({500, 0, 0}, 5));  // off the ground altogether
}

TEST_F(NavGridTest, RaycastStopsAtTheFirstFootprint) {
    NavGrid grid(world, Field());
    grid.AddObstacle({{0, 0, 0}, {2, 1, 2}});
    // No hit means the line is clear. The box reaches only to z = 1, and this ray passes at z = 3.
    EXPECT_FALSE(grid.Raycast({-5, 0, 3}, {5, 0, 3}));
    const auto hit = grid.Raycast({-5, 0, 0.2f}, {5, 0, 0.2f});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);
    // The area is that of the ground that stopped the ray, whereas FindNearest reports the area of
    // the ground it found.
    EXPECT_EQ(hit->area, engine::kNavNotWalkable);
}

// ---------------------------------------------------------------- tiles

TEST_F(NavGridTest, TilesAreBuiltWhenAQueryNeedsThemAndReleasedBehind) {
    NavGridSettings s = Field(-10, 10, 0);
    s.tileSize = 16;
    NavGrid grid(world, s);
    EXPECT_EQ(grid.liveTileCount(), 0);
    // Asking whether a tile is live does not build it, while the IsWalkable call after it does.
    EXPECT_FALSE(grid.IsTileLive({0, 0, 100}));
    EXPECT_TRUE(grid.IsWalkable({0, 0, 100}));
    EXPECT_TRUE(grid.IsTileLive({0, 0, 100}));
    EXPECT_EQ(grid.liveTileCount(), 1);
    // The results of these two calls are ignored; they are made for the tiles they cause to be
    // built. At x = 0 and x = 9 the points fall in different tiles of the same row.
    grid.IsWalkable({0, 0, 5});
    grid.IsWalkable({9, 0, 5});  // the band is 20 wide: two tiles across
    EXPECT_EQ(grid.liveTileCount(), 3);
    // Both tiles of the row at z = 5 end well before 50 and go, while the one holding z = 100 lies
    // ahead and stays.
    grid.ReleaseTilesBehind(50);
    EXPECT_EQ(grid.liveTileCount(), 1);
    EXPECT_FALSE(grid.IsTileLive({0, 0, 5}));
    EXPECT_TRUE(grid.IsTileLive({0, 0, 100}));
    // A released tile comes back, obstacles and all, when needed again.
    grid.AddObstacle({{0, 0, 5}, {2, 1, 2}});
    EXPECT_FALSE(grid.IsWalkable({0, 0, 5}));
    // tilesBuilt is a running total that a release does not lower: three tiles at first, plus one
    // rebuilt.
    EXPECT_EQ(grid.tilesBuilt(), 4u);
}

}  // namespace
