// The grid of statics: filing, moving, widening for size, the oversize list; and the physics
// world keeping it in step with the game's moves.
#include "engine/physics/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/log.h"
#include "physics_fixture.h"
#include "tests/support/allocation_counter.h"

using namespace physicstest;
using engine::Bounds;
using engine::GameObject;
using engine::Grid;

namespace {

Bounds Box(glm::vec3 center, float half) { return Bounds{center - glm::vec3(half), center + glm::vec3(half)}; }

std::set<uint32_t> Found(const Grid& grid, const Bounds& area) {
    std::set<uint32_t> ids;
    grid.Query(
        area, [&](const Grid::Entry& e) { EXPECT_TRUE(ids.insert(e.id).second) << "entry " << e.id << " seen twice"; });
    return ids;
}

TEST(Grid, QueryFindsWhatOverlapsAndNothingElse) {
    Grid grid(1.0f);
    grid.Insert(0, Box({0.5f, 0, 0.5f}, 0.1f));
    grid.Insert(1, Box({-3.5f, 0, 7.5f}, 0.1f));
    grid.Insert(2, Box({0.5f, 50, 0.5f}, 0.1f));  // same column, far above
    EXPECT_EQ(Found(grid, Box({0.5f, 0, 0.5f}, 1)), (std::set<uint32_t>{0}));
    EXPECT_EQ(Found(grid, Box({-3.5f, 0, 7.5f}, 0.05f)), (std::set<uint32_t>{1}));
    EXPECT_EQ(Found(grid, Bounds{glm::vec3(-10, -100, -10), glm::vec3(10, 100, 10)}), (std::set<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Found(grid, Box({5, 0, 5}, 1)), (std::set<uint32_t>{}));
}

// Filed by its centre, an entry still reaches into the next column: a query there must see it.
TEST(Grid, QueryWidensByTheLargestHalfSizeFiled) {
    Grid grid(1.0f);
    grid.Insert(7, Box({0.9f, 0, 0.5f}, 0.8f));  // centre in column 0, reaches x = 1.7
    EXPECT_EQ(Found(grid, Box({1.6f, 0, 0.5f}, 0.05f)), (std::set<uint32_t>{7}));
    EXPECT_NEAR(grid.maxHalfSize(), 0.8f, 1.0f / 32);
    grid.Insert(8, Box({5.5f, 0, 5.5f}, 0.1f));
    grid.Remove(7);
    EXPECT_LE(grid.maxHalfSize(), 0.1f + 1.0f / 32);  // the histogram lets the widening shrink back
    EXPECT_EQ(Found(grid, Box({5.5f, 0, 5.5f}, 0.01f)), (std::set<uint32_t>{8}));
}

TEST(Grid, EntriesWiderThanTwoColumnsGoToTheOversizeListAndAreFoundAnywhereInside) {
    Grid grid(1.0f);
    grid.Insert(3, Bounds{glm::vec3(-500, -1, -500), glm::vec3(500, 0, 500)});
    int cx, cz;
    EXPECT_FALSE(grid.ColumnOf(3, cx, cz));
    EXPECT_EQ(grid.oversizeCount(), 1);
    EXPECT_EQ(Found(grid, Box({400, 0, -300}, 0.1f)), (std::set<uint32_t>{3}));
    grid.Update(3, Box({2.5f, 0, 2.5f}, 0.2f));  // shrunk: back into a column
    EXPECT_EQ(grid.oversizeCount(), 0);
    EXPECT_TRUE(grid.ColumnOf(3, cx, cz));
    EXPECT_EQ(std::make_pair(cx, cz), std::make_pair(2, 2));
}

TEST(Grid, UpdateMovesAnEntryBetweenColumnsAndRemoveForgetsIt) {
    Grid grid(2.0f);
    grid.Insert(0, Box({1, 0, 1}, 0.1f));
    grid.Insert(1, Box({1.2f, 0, 1.2f}, 0.1f));
    EXPECT_EQ(grid.CountInColumn(0, 0), 2);
    grid.Update(0, Box({-3, 0, 161}, 0.1f));
    int cx, cz;
    ASSERT_TRUE(grid.ColumnOf(0, cx, cz));
    EXPECT_EQ(std::make_pair(cx, cz), std::make_pair(-2, 80));
    EXPECT_EQ(grid.CountInColumn(0, 0), 1);
    EXPECT_EQ(Found(grid, Box({1, 0, 1}, 0.5f)), (std::set<uint32_t>{1}));
    EXPECT_EQ(Found(grid, Box({-3, 0, 161}, 0.5f)), (std::set<uint32_t>{0}));
    grid.Remove(1);
    grid.Remove(1);  // twice is harmless
    EXPECT_FALSE(grid.Contains(1));
    EXPECT_EQ(grid.size(), 1);
    EXPECT_EQ(Found(grid, Box({1, 0, 1}, 0.5f)), (std::set<uint32_t>{}));
}

TEST(Grid, GrowingTheTableAndChangingTheCellSizeKeepEveryEntry) {
    Grid grid(1.0f);
    const int side = 100;
    for (int i = 0; i < side * side; ++i)
        grid.Insert(static_cast<uint32_t>(i), Box({(i % side) * 0.5f - 20, 0, (i / side) * 0.5f - 20}, 0.1f));
    EXPECT_GT(grid.bucketCount(), 256);
    const Bounds all{glm::vec3(-100), glm::vec3(100)};
    EXPECT_EQ(Found(grid, all).size(), static_cast<size_t>(side * side));
    grid.SetCellSize(3.0f);
    EXPECT_EQ(Found(grid, all).size(), static_cast<size_t>(side * side));
    EXPECT_EQ(Found(grid, Box({-20, 0, -20}, 0.2f)), (std::set<uint32_t>{0}));
}

// The game's fields: parts of 20 rows leapfrog ahead as the player advances, into columns never
// used before and with uneven counts per column. Once the pool has served one round, moving a part
// allocates nothing, and every entry is found where it went and only there.
TEST(Grid, PartsMovedAheadAllocateNothingOnceWarm) {
    Grid grid(1.0f);
    constexpr int kParts = 4, kRows = 20, kPerRow = 48;
    constexpr float kRowSpacing = 0.3f, kPartLength = kRows * kRowSpacing;
    const auto blade = [](int part, int row, int i, float z0) {
        // Uneven across x, so some columns take more entries than they ever held.
        const float x = i * 0.21f + ((row * 7 + i * 3 + part) % 5) * 0.04f;
        return Box({x, 0, z0 + row * kRowSpacing}, 0.1f);
    };
    const auto id = [](int part, int row, int i) { return static_cast<uint32_t>((part * kRows + row) * kPerRow + i); };
    float z[kParts];
    for (int p = 0; p < kParts; ++p) {
        z[p] = p * kPartLength;
        for (int r = 0; r < kRows; ++r)
            for (int i = 0; i < kPerRow; ++i) grid.Insert(id(p, r, i), blade(p, r, i, z[p]));
    }
    const auto moveRearmostAhead = [&](int move) {
        const int p = move % kParts;
        z[p] += kParts * kPartLength;
        for (int r = 0; r < kRows; ++r)
            for (int i = 0; i < kPerRow; ++i) grid.Update(id(p, r, i), blade(p, r, i, z[p]));
    };
    int move = 0;
    for (; move < 40; ++move) moveRearmostAhead(move);  // warm: well past the table's wrap
    const int blocks = grid.blockCount();
    const uint64_t before = graze::testing::AllocationCount();
    for (; move < 200; ++move) moveRearmostAhead(move);
    EXPECT_EQ(graze::testing::AllocationCount() - before, 0u);
    EXPECT_EQ(grid.blockCount(), blocks);
    EXPECT_EQ(grid.size(), kParts * kRows * kPerRow);

    const int last = (move - 1) % kParts;  // the part just moved: found ahead, its old place empty
    const Bounds part{glm::vec3(-1, -1, z[last] - 0.05f), glm::vec3(20, 1, z[last] + kPartLength - 0.2f)};
    EXPECT_EQ(Found(grid, part).size(), static_cast<size_t>(kRows * kPerRow));
    const float behind = z[last] - kParts * kPartLength;
    EXPECT_EQ(Found(grid, Bounds{glm::vec3(-1, -1, behind), glm::vec3(20, 1, behind + kPartLength - 0.2f)}).size(), 0u);
    for (int r = 0; r < kRows; ++r)
        for (int i = 0; i < kPerRow; i += 7) {
            const Bounds b = blade(last, r, i, z[last]);
            EXPECT_TRUE(Found(grid, Box(b.center(), 0.01f)).count(id(last, r, i))) << "row " << r << ", blade " << i;
        }
}

// The sphere an entry carries is what the contact search tests blades with: it must follow every
// update (in the column or out of it), a re-filing, and go when the entry is no longer a sphere.
TEST(Grid, AnEntrysSphereFollowsItsUpdates) {
    Grid grid(1.0f);
    const auto sphereOf = [&](uint32_t id, const Bounds& area) {
        glm::vec4 found(0, 0, 0, -2);
        grid.Query(area, [&](const Grid::Entry& e) {
            if (e.id == id) found = e.sphere;
        });
        return found;
    };
    const Bounds all{glm::vec3(-50), glm::vec3(50)};
    grid.Insert(4, Box({0.5f, 0, 0.5f}, 0.1f), glm::vec4(0.5f, 0, 0.5f, 0.1f));
    grid.Insert(5, Box({0.6f, 0, 0.6f}, 0.1f));
    EXPECT_EQ(sphereOf(4, all), glm::vec4(0.5f, 0, 0.5f, 0.1f));
    EXPECT_LT(sphereOf(5, all).w, 0);                                              // no sphere: told so
    grid.Update(4, Box({0.7f, 0, 0.3f}, 0.05f), glm::vec4(0.7f, 0, 0.3f, 0.05f));  // same column
    EXPECT_EQ(sphereOf(4, all), glm::vec4(0.7f, 0, 0.3f, 0.05f));
    grid.Update(4, Box({9.5f, 0, 3.5f}, 0.1f), glm::vec4(9.5f, 0, 3.5f, 0.1f));  // another column
    EXPECT_EQ(sphereOf(4, all), glm::vec4(9.5f, 0, 3.5f, 0.1f));
    grid.SetCellSize(2.0f);
    EXPECT_EQ(sphereOf(4, all), glm::vec4(9.5f, 0, 3.5f, 0.1f));
    grid.Update(4, Box({9.5f, 0, 3.5f}, 0.1f));  // now a box, say
    EXPECT_LT(sphereOf(4, all).w, 0);
}

// The round query tests spheres in arrays kept beside the entries: it must report, in Query's order,
// exactly the spheres the probe overlaps and every other entry whose extent meets the area, through
// every way an entry is filed, refreshed, moved, swapped into a hole, and through both ways of
// scanning (column by column, and the whole table for a wide area).
TEST(Grid, RoundQueryAgreesWithQueryAndTheExactTestInOrder) {
    Grid grid(1.0f);
    uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    // Mostly blades a quarter apart, some boxes (capsule blades, fences) and a few oversize.
    const auto file = [&](uint32_t id, bool update) {
        const float kind = next();
        const glm::vec3 c(next() * 12 - 6, next() * 2, next() * 12 - 6);
        if (kind < 0.75f) {
            const float r = 0.05f + next() * 0.2f;
            const glm::vec4 sphere(c, r);
            update ? grid.Update(id, Box(c, r), sphere) : grid.Insert(id, Box(c, r), sphere);
        } else {
            const float half = kind < 0.97f ? 0.1f + next() * 0.3f : 3.0f;
            update ? grid.Update(id, Box(c, half)) : grid.Insert(id, Box(c, half));
        }
    };
    for (uint32_t id = 0; id < 600; ++id) file(id, false);

    struct Probe {
        const char* name;
        glm::vec3 a, b;
        float radius;
    };
    const Probe probes[] = {
        {"sphere", {0.3f, 1, -0.2f}, {0.3f, 1, -0.2f}, 1.5f},
        {"sphere on a column corner", {1, 0.5f, 1}, {1, 0.5f, 1}, 0.9f},
        {"capsule along z", {-2, 1, -3}, {-2, 1, 1}, 1.2f},
        {"capsule across the diagonal", {-4, 0.8f, -4}, {3, 1.3f, 2}, 0.7f},
        {"vertical capsule", {2.5f, -1, 2.5f}, {2.5f, 3, 2.5f}, 0.6f},
        {"wider than the table", {-5, 1, 0}, {5, 1, 0}, 20.0f},
    };
    const auto check = [&](const char* stage) {
        for (const Probe& p : probes) {
            const glm::vec3 axis = p.b - p.a;
            const float length2 = glm::dot(axis, axis);
            const Grid::RoundProbe probe{p.a, axis, length2 > 1e-12f ? 1 / length2 : 0.0f, p.radius};
            const Bounds area = engine::WorldShape::Capsule(p.a, p.b, p.radius).bounds();
            std::vector<uint32_t> want, got;
            grid.Query(area, [&](const Grid::Entry& e) {
                if (!e.isSphere()) {
                    want.push_back(e.id);
                    return;
                }
                const glm::vec3 c(e.sphere);
                const float t = std::clamp(glm::dot(c - p.a, axis) * probe.inverse, 0.0f, 1.0f);
                const glm::vec3 d = p.a + axis * t - c;
                const float reach = p.radius + e.sphere.w;
                if (glm::dot(d, d) < reach * reach) want.push_back(e.id);
            });
            grid.QueryRound(area, probe, [&](const Grid::RoundHits& hits) {
                EXPECT_EQ(hits.spheres & hits.others, 0u);
                for (uint32_t i = 0; i < 32; ++i) {
                    if (hits.spheres >> i & 1) {
                        EXPECT_EQ(hits.ids[i], hits.entries[i].id);
                        EXPECT_EQ(glm::vec4(hits.x[i], hits.y[i], hits.z[i], hits.r[i]), hits.entries[i].sphere);
                        const glm::vec3 c(hits.entries[i].sphere);
                        EXPECT_EQ(hits.t[i], std::clamp(glm::dot(c - p.a, axis) * probe.inverse, 0.0f, 1.0f));
                        got.push_back(hits.ids[i]);
                    } else if (hits.others >> i & 1) {
                        EXPECT_FALSE(hits.entries[i].isSphere() && hits.entries != nullptr && hits.x != nullptr)
                            << "a filed sphere left to the caller";
                        got.push_back(hits.entries[i].id);
                    }
                }
            });
            EXPECT_EQ(got, want) << stage << ": " << p.name;
            EXPECT_FALSE(want.empty()) << stage << ": " << p.name << " tests nothing";
        }
    };
    check("filed");
    for (uint32_t id = 0; id < 600; id += 3) grid.Remove(id);  // holes filled from the chains' heads
    check("after removals");
    for (uint32_t id = 1; id < 600; id += 3) file(id, true);  // moved, resized, or changed kind
    check("after updates");
    for (uint32_t id = 2; id < 600; id += 3) {
        // Nudged within its column: refreshed where it lies.
        const glm::vec3 c(std::floor(next() * 12 - 6) + 0.5f, 1, std::floor(next() * 12 - 6) + 0.5f);
        grid.Update(id, Box(c, 0.1f), glm::vec4(c, 0.1f));
        grid.Update(id, Box(c + glm::vec3(0.2f, 0, -0.1f), 0.15f), glm::vec4(c + glm::vec3(0.2f, 0, -0.1f), 0.15f));
    }
    check("after moves within columns");
    for (uint32_t id = 0; id < 600; id += 3) file(id, false);  // blocks given back and drawn again
    check("refilled");
}

// A round query passes over the columns its probe cannot reach, before reading them: it must
// still give exactly what a scan of every column of its area would, in that order. The answer is
// worked out here from a plain Query over a wider area (the same columns in the same order, and
// more), filtered by what the round query promises, and checked against the entries as filed.
TEST(Grid, RoundQueryPassesOverOnlyWhatItsProbeCannotReach) {
    struct Filed {
        Bounds bounds;
        glm::vec4 sphere;
    };
    struct Field {
        const char* name;
        glm::vec2 origin;  // where the field lies in x/z
        float spacing;     // of the blades
        float radius;      // of the blades, and up to that much again at random
        float offset;      // how far a sphere may lie from its extent's centre
        float boxes;       // the share of entries that are no sphere
        int oversize;      // entries wider than two columns
    };
    const Field fields[] = {
        {"blades a quarter apart", {0, 0}, 0.25f, 0.1f, 0, 0, 0},
        {"blades larger than half a cell", {0, 0}, 0.5f, 0.45f, 0, 0, 0},
        {"spheres beside their extent", {0, 0}, 0.3f, 0.05f, 0.3f, 0, 0},
        {"blades among boxes and oversize entries", {0, 0}, 0.25f, 0.1f, 0, 0.2f, 3},
        {"blades far from the origin", {-9000.3f, 6000.6f}, 0.25f, 0.1f, 0, 0, 0},
    };
    struct Probe {
        const char* name;
        glm::vec3 a, b;  // from the field's origin
        float radius;
    };
    const Probe probes[] = {
        {"sphere", {0.3f, 1, -0.2f}, {0.3f, 1, -0.2f}, 1.8f},
        {"sphere centred on a column corner", {1, 0.5f, 1}, {1, 0.5f, 1}, 1.5f},
        {"capsule at 45 degrees", {-1, 1.2f, -1}, {0.56f, 1.2f, 0.56f}, 1.8f},
        {"capsule at 45 degrees the other way", {2.3f, 0.4f, -1.7f}, {-1.2f, 0.4f, 1.8f}, 1.1f},
        {"capsule at 45 degrees over column corners", {-2, 0.4f, -2}, {2, 0.4f, 2}, 0.7f},
        {"capsule along x", {-3, 1, 0.5f}, {2, 1, 0.5f}, 1.2f},
        {"steep capsule", {1.5f, -2, 1.5f}, {1.7f, 3, 1.3f}, 0.9f},
        {"long thin capsule", {-4.6f, 0.4f, -3.9f}, {3.8f, 0.5f, 4.4f}, 0.3f},
    };
    for (const Field& f : fields) {
        Grid grid(1.0f);
        std::vector<Filed> filed;
        uint32_t seed = 2024;
        const auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        const auto file = [&](const Bounds& bounds, const glm::vec4& sphere) {
            grid.Insert(static_cast<uint32_t>(filed.size()), bounds, sphere);
            filed.push_back({bounds, sphere});
        };
        for (float x = -6; x < 6; x += f.spacing)
            for (float z = -6; z < 6; z += f.spacing) {
                const glm::vec3 c(f.origin.x + x, 0.4f, f.origin.y + z);
                if (next() < f.boxes) {
                    file(Box(c, 0.05f + next() * 0.3f), Grid::kNoSphere);
                    continue;
                }
                const float r = f.radius * (1 + next());
                const glm::vec3 beside = glm::vec3(next() * 2 - 1, 0, next() * 2 - 1) * f.offset;
                file(Box(c, r), glm::vec4(c + beside, r));
            }
        for (int i = 0; i < f.oversize; ++i) {
            const glm::vec3 c(f.origin.x + next() * 8 - 4, 0, f.origin.y + next() * 8 - 4);
            file(Box(c, 2.5f), i % 2 ? glm::vec4(c, 2.5f) : Grid::kNoSphere);
        }
        ASSERT_EQ(grid.oversizeCount(), f.oversize) << f.name;

        for (const Probe& p : probes) {
            const glm::vec3 origin(f.origin.x, 0, f.origin.y);
            const glm::vec3 a = origin + p.a, b = origin + p.b;
            const glm::vec3 axis = b - a;
            const float length2 = glm::dot(axis, axis);
            const Grid::RoundProbe probe{a, axis, length2 > 1e-12f ? 1 / length2 : 0.0f, p.radius};
            const Bounds area = engine::WorldShape::Capsule(a, b, p.radius).bounds();
            const float widen = grid.maxHalfSize();
            const int x0 = grid.Column(area.min.x - widen), x1 = grid.Column(area.max.x + widen);
            const int z0 = grid.Column(area.min.z - widen), z1 = grid.Column(area.max.z + widen);
            const auto hits = [&](const glm::vec4& sphere) {
                const glm::vec3 c(sphere);
                const float t = std::clamp(glm::dot(c - a, axis) * probe.inverse, 0.0f, 1.0f);
                const glm::vec3 d = a + axis * t - c;
                const float reach = p.radius + sphere.w;
                return glm::dot(d, d) < reach * reach;
            };
            // Every column of the area and then some, so every entry they hold, in their order.
            Bounds wider = area;
            wider.min -= glm::vec3(3, 1e9f, 3);
            wider.max += glm::vec3(3, 1e9f, 3);
            std::vector<uint32_t> want, got;
            grid.Query(wider, [&](const Grid::Entry& e) {
                int cx, cz;
                if (!grid.ColumnOf(e.id, cx, cz)) {
                    if (e.Overlaps(area)) want.push_back(e.id);
                } else if (cx >= x0 && cx <= x1 && cz >= z0 && cz <= z1 &&
                           (e.isSphere() ? hits(e.sphere) : e.Overlaps(area))) {
                    want.push_back(e.id);
                }
            });
            grid.QueryRound(area, probe, [&](const Grid::RoundHits& h) {
                for (uint32_t i = 0; i < 32; ++i)
                    if ((h.spheres | h.others) >> i & 1) got.push_back(h.entries[i].id);
            });
            EXPECT_EQ(got, want) << f.name << ": " << p.name;
            // And by the entries as filed, whatever the grid's own bookkeeping says.
            size_t spheres = 0;
            for (uint32_t id = 0; id < filed.size(); ++id) {
                const Filed& e = filed[id];
                const bool sphere = e.sphere.w >= 0;
                int cx, cz;
                const bool inColumn = grid.ColumnOf(id, cx, cz);
                const bool expected = sphere && inColumn ? hits(e.sphere) : e.bounds.Intersects(area);
                spheres += sphere && inColumn && expected;
                EXPECT_EQ(std::count(got.begin(), got.end(), id), expected ? 1 : 0)
                    << f.name << ": " << p.name << ": entry " << id;
            }
            EXPECT_GT(spheres, 0u) << f.name << ": " << p.name << " touches nothing";
        }
    }
}

// A column beyond the probe's reach is still read for the entries that are no sphere while the
// grid holds any: the count that says so must follow every way one is filed, changed and taken out.
TEST(Grid, RoundQueryReportsABoxInAColumnItsProbeCannotReach) {
    Grid grid(1.0f);
    uint32_t id = 0;
    for (float x = -3; x < 3; x += 0.25f)
        for (float z = -3; z < 3; z += 0.25f) {
            const glm::vec3 c(x, 0.4f, z);
            grid.Insert(id++, Box(c, 0.1f), glm::vec4(c, 0.1f));
        }
    const uint32_t box = id;
    // The probe's area reaches into the corner column (-2, -2); its reach keeps 1.9 from the
    // column's middle, further than its radius and the column's widened half diagonal.
    const glm::vec3 a(0, 0.4f, 0), b(0.4f, 0.4f, 0.4f);
    const float radius = 1.0f;
    const glm::vec3 axis = b - a;
    const Grid::RoundProbe probe{a, axis, 1 / glm::dot(axis, axis), radius};
    const Bounds area = engine::WorldShape::Capsule(a, b, radius).bounds();
    const auto reported = [&] {
        bool seen = false;
        grid.QueryRound(area, probe, [&](const Grid::RoundHits& h) {
            for (uint32_t m = h.others; m; m &= m - 1) seen |= h.entries[__builtin_ctz(m)].id == box;
        });
        return seen;
    };
    const Bounds corner = Box({-1.05f, 0.4f, -1.05f}, 0.1f);
    const glm::vec4 asSphere(-1.05f, 0.4f, -1.05f, 0.1f);
    ASSERT_TRUE(corner.Intersects(area));
    grid.Insert(box, corner, asSphere);
    EXPECT_FALSE(reported()) << "a sphere out of reach";
    grid.Update(box, corner);
    EXPECT_TRUE(reported()) << "made a box in its column";
    grid.Update(box, corner, asSphere);
    EXPECT_FALSE(reported()) << "a sphere again";
    grid.Update(box, corner);
    EXPECT_TRUE(reported()) << "a box again";
    grid.Update(box, Box({-1.1f, 0.4f, -0.95f}, 0.1f));
    EXPECT_TRUE(reported()) << "moved into the next column";
    grid.Update(box, corner);
    EXPECT_TRUE(reported()) << "moved back";
    grid.Remove(box);
    EXPECT_FALSE(reported()) << "taken out";
    grid.Insert(box, corner);
    grid.Remove(0);  // a hole filled from the chain's head
    EXPECT_TRUE(reported()) << "filed again";
    grid.SetCellSize(1.0f);
    EXPECT_TRUE(reported()) << "after the grid is filed again";
    for (uint32_t i = 1; i < box; ++i) grid.Remove(i);
    EXPECT_TRUE(reported()) << "alone";
}

TEST(Grid, BadCellSizeIsRefused) {
    engine::log::MemorySink sink;
    Grid grid(0.0f);
    EXPECT_EQ(grid.cellSize(), 1.0f);
    grid.SetCellSize(-2);
    EXPECT_EQ(grid.cellSize(), 1.0f);
    EXPECT_EQ(sink.Count("the cell size must be a positive number"), 2);
}

// ---------------------------------------------------------------- the physics world's grid

class FieldTest : public PhysicsTest {
protected:
    // A row of blades under one parent, along x at the row's z.
    GameObject* Row(float z, int blades) {
        GameObject* row = Object("row", {0, 0, z});
        for (int i = 0; i < blades; ++i) {
            GameObject* blade = Object("blade", {i * 0.25f, 0.3f, z}, &row->transform());
            blade->AddComponent<engine::SphereCollider>(0.1f);
        }
        return row;
    }
    int CountNear(const glm::vec3& at, float radius) { return physics.OverlapSphere(at, radius, _found); }

    std::vector<engine::Collider*> _found;
};

TEST_F(FieldTest, RowMovedAheadIsFoundAtItsNewPlaceAndNotAtTheOld) {
    GameObject* row = Row(10, 200);
    EXPECT_EQ(CountNear({25, 0.3f, 10}, 30), 200);
    row->transform().SetPosition({0, 0, 170});
    physics.MarkMoved(row->transform());
    EXPECT_EQ(CountNear({25, 0.3f, 10}, 30), 0);
    EXPECT_EQ(CountNear({25, 0.3f, 170}, 30), 200);
    engine::RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({5, 10, 170}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->transform().parent(), &row->transform());
    EXPECT_FALSE(physics.Raycast({5, 10, 10}, {0, -1, 0}, hit));
    // Filed in the columns of the new place.
    int cx, cz;
    ASSERT_TRUE(physics.grid().ColumnOf(0, cx, cz));
    EXPECT_EQ(cz, 170);
}

TEST_F(FieldTest, OneBladeMarkedAloneMovesAlone) {
    GameObject* row = Row(0, 4);
    engine::Transform* blade = row->transform().GetChild(2);
    blade->SetPosition({0.5f, -10000, 0});
    physics.MarkMoved(*blade->gameObject().GetComponent<engine::Collider>());
    EXPECT_EQ(CountNear({0.375f, 0.3f, 0}, 0.5f), 3);
    EXPECT_EQ(CountNear({0.5f, -10000, 0}, 0.5f), 1);
}

// The documented limit: a static moved without a word stays filed where it was, and the debug
// scan names it.
TEST_F(FieldTest, UnmarkedMoveStaysFiledAndIsReported) {
    GameObject* row = Row(0, 3);
    row->transform().SetPosition({0, 0, 160});
    engine::log::MemorySink sink;
    EXPECT_EQ(physics.ReportUnmarkedMoves(), 3);
    EXPECT_EQ(sink.Count("the static collider on 'blade' moved without MarkMoved"), 3);
    EXPECT_EQ(CountNear({0.25f, 0.3f, 0}, 1), 3);
    physics.MarkMoved(row->transform());
    EXPECT_EQ(physics.ReportUnmarkedMoves(), 0);
    EXPECT_EQ(CountNear({0.25f, 0.3f, 160}, 1), 3);
}

TEST_F(FieldTest, BodyWalkingOntoARecycledRowTouchesIt) {
    GameObject* row = Row(0, 20);
    GameObject* animal = Ball("animal", {2, 0.3f, 160}, 1.0f, true);
    Step();
    EXPECT_EQ(physics.contactCount(), 0);
    row->transform().SetPosition({0, 0, 160});
    physics.MarkMoved(row->transform());
    Step();
    EXPECT_EQ(physics.contactCount(), 9);  // the blades at x = 1 .. 3 lie within 1.1 of x = 2
    animal->transform().SetPosition({2, 0.3f, 0});
    Step();
    EXPECT_EQ(physics.contactCount(), 0);
}

TEST_F(FieldTest, CellSizeChangeKeepsTheField) {
    Row(0, 40);
    physics.SetCellSize(4);
    EXPECT_EQ(physics.settings().cellSize, 4);
    EXPECT_EQ(CountNear({5, 0.3f, 0}, 20), 40);
}

}  // namespace
