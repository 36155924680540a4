// Navigation against Recast/Detour on identical data: a 200 × 200 world with 20 box obstacles,
// some turned. Detour's nav-mesh is built by Recast from the same ground and footprints, with
// no erosion, like our grid. Three workloads, the same inputs for both:
//   paths    random pairs of walkable points; ours FindPath, theirs findNearestPoly for both
//            ends + findPath + findStraightPath (what a caller has to do to get corners)
//   nearest  random points anywhere (some inside obstacles), radius 2 vs half extents 2
//   agents   300 agents walking to random destinations at 60 Hz, each sent on when it
//            arrives; ours NavAgent in a World (with separation), theirs a dtCrowd with the
//            same speed, acceleration and radius, and separation in place of avoidance
// Detour is a yardstick here only; nothing under engine/ uses it. Its half builds when
// bench/nav_peers.cmake has found and linked it.
#include <benchmark/benchmark.h>
#if GRAZE_NAV_PEERS
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#endif

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "alloc_counter.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_grid.h"
#include "figures.h"

namespace {

// These sizes and speeds feed both halves, so a change here moves our side and Detour's together.
constexpr float kSide = 200.0f;
constexpr int kObstacles = 20;
constexpr int kQueries = 1024;
constexpr int kAgents = 300;
constexpr float kFrame = 1.0f / 60.0f;
// Both the grid's cell size and Recast's, and also the clearance that walkable points keep from
// footprints.
constexpr float kCell = 0.5f;
constexpr float kRadius = 0.5f;
constexpr float kSpeed = 3.5f;
constexpr float kAcceleration = 8.0f;
constexpr float kNearestRadius = 2.0f;

// ---------------------------------------------------------------- the shared world

struct Scene {
    std::vector<engine::NavBox> boxes;
    // from[i] goes with to[i]; both hold kQueries entries.
    std::vector<glm::vec3> from, to;  // path pairs
    std::vector<glm::vec3> probes;    // nearest-point queries
    // One spawn per agent. Targets are dealt out in order and start over after the last one.
    std::vector<glm::vec3> spawns, targets;
};

// Turns the offset from the box centre into the box's own axes, then compares it with the half
// sizes plus margin. For a 4 × 2 box at the origin with yaw 90, the point (0, 1.5) becomes (-1.5,
// 0): 1.5 < 2 and 0 < 1, so it is inside. With yaw 0 it stays (0, 1.5) and 1.5 < 1 fails. The turn
// must match the axes used for Recast's corners in Detour::Build.
bool InsideBox(const engine::NavBox& b, float x, float z, float margin) {
    const float yaw = glm::radians(b.yawDegrees);
    const float c = std::cos(yaw), s = std::sin(yaw);
    const float dx = x - b.center.x, dz = z - b.center.z;
    return std::fabs(dx * c - dz * s) < b.size.x * 0.5f + margin &&
           std::fabs(dx * s + dz * c) < b.size.z * 0.5f + margin;
}

// Built on the first call and shared read-only by every benchmark from then on. All points come
// from one random stream, so adding, removing or reordering a draw changes everything drawn after
// it.
const Scene& TheScene() {
    static const Scene scene = [] {
        Scene s;
        std::mt19937 rng(20240601);
        std::uniform_real_distribution<float> unit(0, 1);
        for (int i = 0; i < kObstacles; ++i) {
            engine::NavBox b;
            // Centres lie between 15 and 185. The largest box is 18 × 10, about 10.3 from centre
            // to corner, so even a turned one stays on the ground. Braces also fix the order of
            // the two draws, which function arguments would not.
            b.center = {15 + unit(rng) * (kSide - 30), 0, 15 + unit(rng) * (kSide - 30)};
            b.size = {4 + unit(rng) * 14, 3, 2 + unit(rng) * 8};
            // Odd boxes are turned, even ones stay axis-aligned and draw no number for the yaw.
            b.yawDegrees = i % 2 ? unit(rng) * 180 : 0;
            s.boxes.push_back(b);
        }
        // Walkable points, kept a cell clear of every footprint so both sides agree on them.
        const auto walkable = [&] {
            // Draws again until a point is clear of every box. The boxes can cover only a small
            // part of the ground, so this ends quickly; many more or much larger obstacles would
            // make it slow or endless.
            for (;;) {
                const float x = 1 + unit(rng) * (kSide - 2), z = 1 + unit(rng) * (kSide - 2);
                bool free = true;
                for (const auto& b : s.boxes) free = free && !InsideBox(b, x, z, kCell);
                if (free) return glm::vec3(x, 0, z);
            }
        };
        for (int i = 0; i < kQueries; ++i) {
            s.from.push_back(walkable());
            s.to.push_back(walkable());
            s.probes.push_back({unit(rng) * kSide, 0, unit(rng) * kSide});
        }
        for (int i = 0; i < kAgents; ++i) s.spawns.push_back(walkable());
        for (int i = 0; i < 4096; ++i) s.targets.push_back(walkable());
        return s;
    }();
    return scene;
}

// ---------------------------------------------------------------- ours

engine::NavGridSettings OurSettings() {
    // The bounds are the same square that Recast gets as bmin and bmax in x and z. The search
    // distance comes to 300, more than the ground's diagonal of about 283.
    engine::NavGridSettings s;
    s.cellSize = kCell;
    s.groundMinX = 0;
    s.groundMaxX = kSide;
    s.groundMinZ = 0;
    s.groundMaxZ = kSide;
    // Detour searches the whole mesh; so do we, rather than stopping short at a partial path.
    s.maxSearchDistance = kSide * 1.5f;
    return s;
}

// The world is declared before the grid reference because the constructor creates the grid through
// it.
struct Ours {
    engine::World world;
    engine::NavGrid& grid;
    // Overwritten by each query, so read its corners or length before the next FindPath.
    engine::NavPath path;

    Ours() : grid(world.Emplace<engine::NavGrid>(world, OurSettings())) {
        for (const auto& b : TheScene().boxes) grid.AddObstacle(b);
    }
};

// One grid for BM_NavPath, BM_NavNearest and BM_DetourPath. None of them may move an obstacle, or
// the others would be measured on a different world.
Ours& OurQueries() {
    static Ours ours;
    return ours;
}

// ---------------------------------------------------------------- paths

void BM_NavPath(benchmark::State& state) {
    // Google Benchmark may call this function several times while it settles on an iteration
    // count, so everything before the timed loop can run more than once.
    Ours& ours = OurQueries();
    const Scene& s = TheScene();
    // Quality first, outside the timing: the share of complete paths and their length.
    int complete = 0;
    double length = 0;
    for (int i = 0; i < kQueries; ++i) {
        // Adds 1 for a complete path and 0 otherwise, while the length below is summed whatever
        // the status.
        complete += ours.grid.FindPath(s.from[i], s.to[i], ours.path) == engine::NavPathStatus::Complete;
        length += ours.path.Length();
    }
    // The quality pass has already run every query once, so this second pass counts allocations
    // with the buffers warmed up.
    const uint64_t before = bench::AllocationCount();
    for (int i = 0; i < kQueries; ++i) ours.grid.FindPath(s.from[i], s.to[i], ours.path);
    bench::Report("nav.path_allocs_per_query", static_cast<double>(bench::AllocationCount() - before) / kQueries,
                  "allocs");
    bench::Report("nav.path_complete_share", static_cast<double>(complete) / kQueries, "");
    state.counters["length"] = length / kQueries;
    // The library picks the number of iterations, so the index wraps around the kQueries pairs.
    size_t i = 0;
    for (auto _ : state) {
        ours.grid.FindPath(s.from[i], s.to[i], ours.path);
        benchmark::DoNotOptimize(ours.path.corners.data());
        i = (i + 1) % kQueries;
    }
}
BENCHMARK(BM_NavPath);

// What a change under the shared search window costs the next search: the tile rebuilt, the
// window refilled and analysed, then the search itself. (Detour's answer would be rebuilding a
// nav-mesh tile with Recast.)
void BM_NavPathAfterObstacleMoved(benchmark::State& state) {
    // A world of its own, since this benchmark moves an obstacle and must not disturb the shared
    // grid.
    engine::World world;
    engine::NavGrid& grid = world.Emplace<engine::NavGrid>(world, OurSettings());
    const Scene& s = TheScene();
    for (const auto& b : s.boxes) grid.AddObstacle(b);
    engine::NavBox crate{{100, 0, 100}, {2, 1, 2}};
    const engine::NavObstacleId id = grid.AddObstacle(crate);
    engine::NavPath path;
    // One search before the timing, so the first timed iteration does not pay for the grid's very
    // first search.
    grid.FindPath(s.from[0], s.to[0], path);
    int i = 0;
    for (auto _ : state) {
        // x goes 100, 101, 100 and so on, so from the second iteration each move really changes
        // the crate's place, by two cells.
        crate.center.x = 100.0f + static_cast<float>(i++ % 2);
        grid.MoveObstacle(id, crate);
        grid.FindPath(s.from[0], s.to[0], path);
        benchmark::DoNotOptimize(path.corners.data());
    }
    // Counts from the creation of the grid, so the untimed search is in it too. Set against the
    // iteration count, it shows how often a move led to a new window.
    state.counters["windows"] = static_cast<double>(grid.searchWindowsBuilt());
}
BENCHMARK(BM_NavPathAfterObstacleMoved)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- nearest points

void BM_NavNearest(benchmark::State& state) {
    Ours& ours = OurQueries();
    const Scene& s = TheScene();
    const uint64_t before = bench::AllocationCount();
    int found = 0;
    // An empty result adds 0: a probe deep inside an obstacle may have no walkable point within
    // the radius.
    for (int i = 0; i < kQueries; ++i) found += ours.grid.FindNearest(s.probes[i], kNearestRadius).has_value();
    bench::Report("nav.nearest_allocs_per_query", static_cast<double>(bench::AllocationCount() - before) / kQueries,
                  "allocs");
    state.counters["found"] = found;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ours.grid.FindNearest(s.probes[i], kNearestRadius));
        i = (i + 1) % kQueries;
    }
}
BENCHMARK(BM_NavNearest);

// ---------------------------------------------------------------- agents

struct OurHerd {
    engine::World world;
    engine::NavGrid& grid;
    std::vector<engine::NavAgent*> agents;
    // Shared by the whole herd: targets go to agents in the order they ask, not by agent index.
    size_t nextTarget = 0;

    // Obstacles go in before the agents, so even the first search sees them. Speed, acceleration
    // and radius match what TheirHerd gives its crowd. Nobody has a destination until the first
    // Step.
    OurHerd() : grid(world.Emplace<engine::NavGrid>(world, OurSettings())) {
        const Scene& s = TheScene();
        for (const auto& b : s.boxes) grid.AddObstacle(b);
        for (const glm::vec3& p : s.spawns) {
            engine::GameObject* o = world.CreateObject("animal");
            o->transform().SetPosition(p);
            auto* a = o->AddComponent<engine::NavAgent>();
            a->speed = kSpeed;
            a->acceleration = kAcceleration;
            a->radius = kRadius;
            a->angularSpeed = 360;
            agents.push_back(a);
        }
        world.Step(kFrame);
    }

    // An agent without a path, whether it has just spawned or has arrived, gets the next target
    // before the world moves on. Searches are therefore part of the measured step.
    void Step() {
        const Scene& s = TheScene();
        for (engine::NavAgent* a : agents)
            if (!a->hasPath()) a->SetDestination(s.targets[nextTarget++ % s.targets.size()]);
        world.Step(kFrame);
    }
};

// Works for any herd with a Step method. It keeps its own clock because the figure is per agent,
// not per iteration: 1200 steps in 0.36 s with 300 agents give 0.36e9 / 360000 = 1000 ns. A null
// name reports no figure and leaves only the benchmark's own time.
template <class Herd>
void RunHerd(benchmark::State& state, Herd& herd, const char* perAgentFigure) {
    const auto start = std::chrono::steady_clock::now();
    int64_t steps = 0;
    for (auto _ : state) {
        herd.Step();
        ++steps;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (perAgentFigure && steps > 0)
        bench::Report(perAgentFigure, seconds * 1e9 / (static_cast<double>(steps) * kAgents), "ns");
}

void BM_NavAgents300(benchmark::State& state) {
    // Static, so repeated calls by the library go on with the same walking herd instead of
    // spawning a new one.
    static OurHerd herd;
    // Past the first searches, a frame allocates nothing.
    for (int i = 0; i < 120; ++i) herd.Step();
    // The next 300 frames are five simulated seconds, in which agents may also arrive and be sent
    // on.
    const uint64_t before = bench::AllocationCount();
    for (int i = 0; i < 300; ++i) herd.Step();
    bench::Report("nav.agent_frame_allocs", static_cast<double>(bench::AllocationCount() - before) / 300, "allocs");
    bench::Report("nav.agent_search_windows_built", static_cast<double>(herd.grid.searchWindowsBuilt()), "");
    RunHerd(state, herd, "nav.agent_step_ns");
}
BENCHMARK(BM_NavAgents300)->Unit(benchmark::kMicrosecond);

// The initialiser runs before main, so the figures are registered by the time main prints them.
// The benchmark names must match the registered functions exactly, because main's reporter records
// runs under those names.
const bool kFigures = [] {
    bench::TimeOf("nav.path_ns", "BM_NavPath", "ns");
    bench::TimeOf("nav.nearest_ns", "BM_NavNearest", "ns");
    bench::TimeOf("nav.path_after_obstacle_moved_us", "BM_NavPathAfterObstacleMoved", "us");
    return true;
}();

// ---------------------------------------------------------------- Detour
// Built when bench/nav_peers.cmake has found Recast/Detour and linked them (it defines
// GRAZE_NAV_PEERS); without them our side still runs and the ratios are not printed.
#if GRAZE_NAV_PEERS

struct Detour {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    const float extents[3] = {kNearestRadius, 4, kNearestRadius};
    // These four buffers hold 512 entries, with three floats per point in straight. Path passes
    // polys.size() as the limit for all of them, so they must be resized together.
    std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(512);
    std::vector<float> straight = std::vector<float>(3 * 512);
    std::vector<unsigned char> straightFlags = std::vector<unsigned char>(512);
    std::vector<dtPolyRef> straightRefs = std::vector<dtPolyRef>(512);
    int polyCount = 0;
    bool ok = false;

    Detour() { ok = Build(); }
    // The query refers to the mesh, so it goes first. Both calls accept null, which covers a Build
    // that stopped early.
    ~Detour() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
    // A copy would free the same mesh and query twice.
    Detour(const Detour&) = delete;
    Detour& operator=(const Detour&) = delete;

    // Runs the Recast pipeline from ground triangles to polygon mesh, packs the result for Detour,
    // and opens a query on it. Each stage runs only if the one before succeeded, and the
    // intermediate objects are freed at one place whatever happened.
    bool Build() {
        rcContext ctx(false);
        rcConfig cfg{};
        cfg.cs = kCell;
        cfg.ch = 0.2f;
        cfg.walkableSlopeAngle = 45;
        cfg.walkableHeight = 10;  // 2 m
        // In steps of ch: 2 × 0.2 = 0.4, the same climb that params gets below in world units.
        cfg.walkableClimb = 2;
        cfg.walkableRadius = 0;  // edges kept, as on our grid
        cfg.maxEdgeLen = 24;
        cfg.maxSimplificationError = 1.3f;
        // Region areas count cells: 64 cells of 0.5 × 0.5 are 16 square units, and the merge limit
        // of 400 cells is 100.
        cfg.minRegionArea = 8 * 8;
        cfg.mergeRegionArea = 20 * 20;
        // Six is also the most vertices Detour accepts per polygon.
        cfg.maxVertsPerPoly = 6;
        cfg.detailSampleDist = 6 * kCell;
        cfg.detailSampleMaxError = 0.2f;
        cfg.bmin[0] = 0;
        // The height range from -1 to 3 keeps the flat ground at 0 well inside the heightfield.
        cfg.bmin[1] = -1;
        cfg.bmin[2] = 0;
        cfg.bmax[0] = kSide;
        cfg.bmax[1] = 3;
        cfg.bmax[2] = kSide;
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

        // The ground: two triangles facing up.
        const float verts[] = {0, 0, 0, 0, 0, kSide, kSide, 0, kSide, kSide, 0, 0};
        // The winding makes the normals point up. Reversed, the triangles would not be marked
        // walkable and the mesh would come out empty.
        const int tris[] = {0, 1, 2, 0, 2, 3};
        unsigned char areas[2] = {0, 0};
        rcHeightfield* solid = rcAllocHeightfield();
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcContourSet* cset = rcAllocContourSet();
        rcPolyMesh* pmesh = rcAllocPolyMesh();
        rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
        bool built = rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
        if (built) {
            rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, 4, tris, 2, areas);
            built = rcRasterizeTriangles(&ctx, verts, 4, tris, areas, 2, *solid, cfg.walkableClimb) &&
                    rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
        }
        if (built) {
            // The obstacles' footprints, as convex volumes that take the ground away.
            for (const auto& b : TheScene().boxes) {
                // The box's own x and z axes in world (x, z), the inverse of the turn in
                // InsideBox. A 4 × 2 box with yaw 90 gets ax = (0, -1) and az = (1, 0), so it
                // spans 2 in x and 4 in z.
                const float yaw = glm::radians(b.yawDegrees);
                const glm::vec2 ax{std::cos(yaw), -std::sin(yaw)}, az{std::sin(yaw), std::cos(yaw)};
                const glm::vec2 c{b.center.x, b.center.z};
                const glm::vec2 hx = ax * (b.size.x * 0.5f), hz = az * (b.size.z * 0.5f);
                // The corners go round the edge in order; swapping two would make the outline
                // cross itself.
                const glm::vec2 corners[4] = {c - hx - hz, c + hx - hz, c + hx + hz, c - hx + hz};
                float poly[12];
                for (int k = 0; k < 4; ++k) {
                    poly[k * 3] = corners[k].x;
                    poly[k * 3 + 1] = 0;
                    poly[k * 3 + 2] = corners[k].y;
                }
                // Must come before the distance field and the regions, which are built from the
                // area marks. The range -1 to 3 takes in the ground at height 0.
                rcMarkConvexPolyArea(&ctx, poly, 4, -1, 3, RC_NULL_AREA, *chf);
            }
            built = rcBuildDistanceField(&ctx, *chf) &&
                    rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
                    rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) &&
                    rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) &&
                    rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
        }
        unsigned char* data = nullptr;
        int dataSize = 0;
        if (built) {
            // Recast leaves the polygon flags at zero, and the default dtQueryFilter accepts only
            // polygons with some flag set. Without this line no query would find anything.
            for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;
            polyCount = pmesh->npolys;
            dtNavMeshCreateParams params{};
            // params only points into pmesh and dmesh, so they are freed after dtCreateNavMeshData
            // has packed them into data.
            params.verts = pmesh->verts;
            params.vertCount = pmesh->nverts;
            params.polys = pmesh->polys;
            params.polyAreas = pmesh->areas;
            params.polyFlags = pmesh->flags;
            params.polyCount = pmesh->npolys;
            params.nvp = pmesh->nvp;
            params.detailMeshes = dmesh->meshes;
            params.detailVerts = dmesh->verts;
            params.detailVertsCount = dmesh->nverts;
            params.detailTris = dmesh->tris;
            params.detailTriCount = dmesh->ntris;
            params.walkableHeight = 2;
            params.walkableRadius = 0;
            params.walkableClimb = 0.4f;
            rcVcopy(params.bmin, pmesh->bmin);
            rcVcopy(params.bmax, pmesh->bmax);
            params.cs = cfg.cs;
            params.ch = cfg.ch;
            params.buildBvTree = true;
            built = dtCreateNavMeshData(&params, &data, &dataSize);
        }
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
        if (!built) return false;
        mesh = dtAllocNavMesh();
        // With DT_TILE_FREE_DATA the mesh owns data once init succeeds; if it fails, the buffer is
        // still ours to free.
        if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
            dtFree(data);
            return false;
        }
        query = dtAllocNavMeshQuery();
        // 4096 is the most nodes a search may open; one that needs more ends with a partial path.
        return dtStatusSucceed(query->init(mesh, 4096));
    }

    // Looks for a polygon in a box of half extents around p, so x ± 2 and z ± 2. A result of 0
    // means none was found, and onMesh then holds no usable point.
    dtPolyRef Nearest(const glm::vec3& p, float* onMesh) const {
        dtPolyRef ref = 0;
        query->findNearestPoly(&p.x, extents, &filter, &ref, onMesh);
        return ref;
    }

    // Corners from `a` to `b`, as a caller of Detour gets them; gives the corner count.
    int Path(const glm::vec3& a, const glm::vec3& b) {
        float start[3], end[3];
        const dtPolyRef startRef = Nearest(a, start), endRef = Nearest(b, end);
        if (!startRef || !endRef) return 0;
        int count = 0;
        query->findPath(startRef, endRef, start, end, &filter, polys.data(), &count, static_cast<int>(polys.size()));
        if (count == 0) return 0;
        // The corridor may stop short of the goal. Then the end is pulled onto its last polygon,
        // so that the straight path ends where the corridor does.
        if (polys[static_cast<size_t>(count - 1)] != endRef)
            query->closestPointOnPoly(polys[static_cast<size_t>(count - 1)], end, end, nullptr);
        int corners = 0;
        query->findStraightPath(start, end, polys.data(), count, straight.data(), straightFlags.data(),
                                straightRefs.data(), &corners, static_cast<int>(polys.size()));
        return corners;
    }

    // Reads the corners the last Path call left in straight, so call it before the next Path.
    // Height is ignored: (0, 0), (3, 4), (3, 10) give 5 + 6 = 11. Fewer than two corners give 0.
    float StraightLength(int corners) const {
        float total = 0;
        for (int i = 1; i < corners; ++i)
            total += dtVdist2D(&straight[static_cast<size_t>(i - 1) * 3], &straight[static_cast<size_t>(i) * 3]);
        return total;
    }
};

Detour& DetourQueries() {
    static Detour detour;
    return detour;
}

void BM_DetourPath(benchmark::State& state) {
    Detour& detour = DetourQueries();
    if (!detour.ok) {
        state.SkipWithError("Recast could not build the nav-mesh");
        return;
    }
    const Scene& s = TheScene();
    Ours& ours = OurQueries();
    double ourLength = 0, theirLength = 0;
    int found = 0;
    for (int i = 0; i < kQueries; ++i) {
        const int corners = detour.Path(s.from[i], s.to[i]);
        // Skipping here, before either sum grows, keeps both lengths on the same pairs.
        if (corners < 2) continue;
        ++found;
        theirLength += detour.StraightLength(corners);
        ours.grid.FindPath(s.from[i], s.to[i], ours.path);
        ourLength += ours.path.Length();
    }
    // Same pairs, both found: how much longer our smoothed grid paths are than Detour's.
    if (theirLength > 0) bench::Report("nav.path_length_vs_detour", ourLength / theirLength, "x");
    state.counters["polys"] = detour.polyCount;
    state.counters["found"] = found;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(detour.Path(s.from[i], s.to[i]));
        i = (i + 1) % kQueries;
    }
}
BENCHMARK(BM_DetourPath);

void BM_DetourNearest(benchmark::State& state) {
    Detour& detour = DetourQueries();
    if (!detour.ok) {
        state.SkipWithError("Recast could not build the nav-mesh");
        return;
    }
    const Scene& s = TheScene();
    size_t i = 0;
    float point[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(detour.Nearest(s.probes[i], point));
        i = (i + 1) % kQueries;
    }
}
BENCHMARK(BM_DetourNearest);

struct TheirHerd {
    // The crowd uses this mesh without owning it, so callers check ok first. The shared Detour is
    // complete before a static herd is, and is therefore destroyed after it.
    Detour& detour = DetourQueries();
    dtCrowd* crowd = dtAllocCrowd();
    std::vector<int> agents;
    std::vector<glm::vec3> goals;
    size_t nextTarget = 0;

    explicit TheirHerd(unsigned char flags) {
        crowd->init(kAgents, kRadius, detour.mesh);
        dtCrowdAgentParams p{};
        p.radius = kRadius;
        p.height = 2;
        p.maxAcceleration = kAcceleration;
        p.maxSpeed = kSpeed;
        p.collisionQueryRange = kRadius * 12;
        p.pathOptimizationRange = kRadius * 30;
        p.separationWeight = 2;
        p.updateFlags = flags;
        p.obstacleAvoidanceType = 3;  // the highest quality preset, when avoidance is on
        // The crowd was sized for kAgents and there are as many spawns, so each one finds a slot.
        for (const glm::vec3& s : TheScene().spawns) agents.push_back(crowd->addAgent(&s.x, &p));
        // Sized before the loop, because Retarget writes goals[i].
        goals.assign(agents.size(), glm::vec3(0));
        for (size_t i = 0; i < agents.size(); ++i) Retarget(i);
        crowd->update(kFrame, nullptr);
    }
    ~TheirHerd() { dtFreeCrowd(crowd); }
    TheirHerd(const TheirHerd&) = delete;
    TheirHerd& operator=(const TheirHerd&) = delete;

    // Moves the next target onto the mesh and keeps that point, since Step measures arrival
    // against the goal the crowd was actually given.
    void Retarget(size_t i) {
        const Scene& s = TheScene();
        const glm::vec3 goal = s.targets[nextTarget++ % s.targets.size()];
        float onMesh[3];
        const dtPolyRef ref = detour.Nearest(goal, onMesh);
        goals[i] = {onMesh[0], onMesh[1], onMesh[2]};
        crowd->requestMoveTarget(agents[i], ref, onMesh);
    }

    void Step() {
        for (size_t i = 0; i < agents.size(); ++i) {
            const dtCrowdAgent* a = crowd->getAgent(agents[i]);
            const float dx = a->npos[0] - goals[i].x, dz = a->npos[2] - goals[i].z;
            // Arrival is within 0.5 units, compared squared: offsets of 0.3 and 0.3 give 0.18 and
            // count, 0.4 and 0.4 give 0.32 and do not. A failed request gets a new target too, or
            // that agent would stay idle.
            if (dx * dx + dz * dz < 0.25f || a->targetState == DT_CROWDAGENT_TARGET_FAILED) Retarget(i);
        }
        crowd->update(kFrame, nullptr);
    }
};

void BM_DetourCrowd300(benchmark::State& state) {
    // Checked before the static herd below, whose constructor needs a finished mesh.
    if (!DetourQueries().ok) {
        state.SkipWithError("Recast could not build the nav-mesh");
        return;
    }
    static TheirHerd herd(DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                          DT_CROWD_SEPARATION);
    for (int i = 0; i < 120; ++i) herd.Step();
    RunHerd(state, herd, "nav.detour_crowd_agent_step_ns");
}
BENCHMARK(BM_DetourCrowd300)->Unit(benchmark::kMicrosecond);

// Detour's crowd with its velocity-sampling avoidance too, which our agents do not do.
void BM_DetourCrowd300Avoidance(benchmark::State& state) {
    if (!DetourQueries().ok) {
        state.SkipWithError("Recast could not build the nav-mesh");
        return;
    }
    // A separate herd, because the flags are fixed when the agents are added.
    static TheirHerd herd(DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                          DT_CROWD_SEPARATION | DT_CROWD_OBSTACLE_AVOIDANCE);
    for (int i = 0; i < 120; ++i) herd.Step();
    // No per-agent figure here; this run appears among the figures only through its ratio.
    RunHerd(state, herd, nullptr);
}
BENCHMARK(BM_DetourCrowd300Avoidance)->Unit(benchmark::kMicrosecond);

// Registered only when Detour's benchmarks are compiled in, so no ratio is asked for without its
// second half.
const bool kPeerFigures = [] {
    bench::Ratio("nav.path_vs_detour", "BM_NavPath", "BM_DetourPath");
    bench::Ratio("nav.nearest_vs_detour", "BM_NavNearest", "BM_DetourNearest");
    bench::Ratio("nav.agents_vs_detour_crowd", "BM_NavAgents300", "BM_DetourCrowd300");
    bench::Ratio("nav.agents_vs_detour_crowd_with_avoidance", "BM_NavAgents300", "BM_DetourCrowd300Avoidance");
    bench::TimeOf("nav.detour_path_ns", "BM_DetourPath", "ns");
    bench::TimeOf("nav.detour_nearest_ns", "BM_DetourNearest", "ns");
    return true;
}();

#endif  // GRAZE_NAV_PEERS

}  // namespace
