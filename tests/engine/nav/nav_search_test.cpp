// The pieces under NavGrid::FindPath, checked against plain reference versions.
#include "engine/nav/nav_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/nav/cell_map.h"

namespace {

using engine::nav::CellMap;
using engine::nav::JumpSearch;
using engine::nav::Window;

// Runs the navigation building blocks on random input from fixed seeds and compares them with
// slow, obvious versions: a standard map, a bit-by-bit copy, a cell-by-cell line walk and
// Dijkstra. For the route search, ToWindow turns a Grid with a closed border into a Window,
// JumpSearch takes it in through Analyse, and Run then fills a chain of turning cells that
// WalkChain replays on the Grid. Grid, cost table and chain share one cell index, y * w + x, with
// the border counted in w. Analyse has to come before Run.
TEST(CellMap, AgreesWithAStandardMapThroughChurn) {
    // Keys crowd into a few neighbourhoods so probe runs overlap and erasure has to shift.
    std::mt19937 rng(7);
    std::unordered_map<uint64_t, int32_t> reference;
    CellMap map;
    for (int step = 0; step < 20000; ++step) {
        // There are only 40 * 40 = 1600 different cells for 20000 steps, so Set meets both new and
        // present keys, and Erase both present and absent ones. Half the x values are negative.
        const uint64_t key = engine::nav::PackCell(static_cast<int>(rng() % 40) - 20, static_cast<int>(rng() % 40));
        if (rng() % 3 == 0) {
            EXPECT_EQ(map.Erase(key), reference.erase(key) == 1);
        } else {
            const auto value = static_cast<int32_t>(rng() % 1000);
            map.Set(key, value);
            reference[key] = value;
        }
        ASSERT_EQ(map.size(), static_cast<int>(reference.size()));
    }
    // Asks for every key that could have been drawn, so erased cells must come back as kNone too.
    for (int x = -20; x < 20; ++x)
        for (int z = 0; z < 40; ++z) {
            const uint64_t key = engine::nav::PackCell(x, z);
            const auto it = reference.find(key);
            EXPECT_EQ(map.Find(key), it == reference.end() ? CellMap::kNone : it->second);
        }
}

TEST(WindowBits, OrBitsCopiesAnyRunAtAnyOffset) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<uint64_t> src(4), dst(4, 0);
        for (auto& w : src) w = (static_cast<uint64_t>(rng()) << 32) | rng();
        // Up to 150 bits, so a run can touch all four words: starting at bit 63 it ends at bit
        // 212.
        const int count = 1 + static_cast<int>(rng() % 150);
        // The largest start still fits the run: with count 150 it is 106, and the run ends at bit
        // 255.
        const int srcBit = static_cast<int>(rng() % (256 - count + 1));
        const int dstBit = static_cast<int>(rng() % (256 - count + 1));
        Window::OrBits(dst.data(), dstBit, src.data(), srcBit, count);
        for (int i = 0; i < 256; ++i) {
            const bool inRun = i >= dstBit && i < dstBit + count;
            // With dstBit 70 and srcBit 10, i = 75 reads source bit 15. The inRun test comes first
            // because outside the run the source index could leave the array.
            const bool expected = inRun && ((src[(srcBit + i - dstBit) >> 6] >> ((srcBit + i - dstBit) & 63)) & 1u);
            ASSERT_EQ(((dst[i >> 6] >> (i & 63)) & 1u) != 0, expected) << "bit " << i << " trial " << trial;
        }
    }
}

TEST(TraceSegment, ADiagonalThroughACornerNeedsBothSideCells) {
    // Cells (1,0) and (0,1) closed: the diagonal from (0,0) to (1,1) squeezes between them.
    const auto open = [](int x, int y) { return !((x == 1 && y == 0) || (x == 0 && y == 1)); };
    // The line meets the corner point (1, 1) halfway. Only "less than 1" is asked, which leaves
    // open where exactly the walk stops.
    EXPECT_LT(engine::nav::TraceSegment(0.5, 0.5, 1.5, 1.5, open), 1.0);
    const auto allOpen = [](int, int) { return true; };
    EXPECT_EQ(engine::nav::TraceSegment(0.5, 0.5, 1.5, 1.5, allOpen), 1.0);
}

TEST(TraceSegment, GivesTheFractionWalkedBeforeTheFirstClosedCell) {
    const auto open = [](int x, int) { return x < 3; };
    // The closed cells begin at x = 3, so 2.5 of the 4 units are walked, a fraction of 0.625.
    EXPECT_NEAR(engine::nav::TraceSegment(0.5, 0.5, 4.5, 0.5, open), 2.5 / 4.0, 1e-9);
    // A start inside a closed cell gives 0, although the rest of the way is open.
    EXPECT_EQ(engine::nav::TraceSegment(3.5, 0.5, 0.5, 0.5, open), 0.0);
}

TEST(WindowClear, IsNeverMorePermissiveThanTheCellWalk) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coord(0.5, 39.5);
    // Endpoints fall in cells 0 to 39 while only 1 to 38 are ever opened, so some lines start or
    // end in the border.
    Window win;
    win.Reset(38, 38);
    for (int y = 1; y <= 38; ++y)
        for (int x = 1; x <= 38; ++x)
            if (rng() % 100 >= 6) win.SetOpen(x, y);
    int clear = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        // Cell centres and corners too, where lines graze cells.
        double p[4];
        // Every third trial is snapped to whole cells: odd ones, such as 3, to centres, and even
        // ones, such as 6, to corners.
        for (double& v : p) v = trial % 3 == 0 ? std::floor(coord(rng)) + (trial % 2 ? 0.5 : 0.0) : coord(rng);
        const bool walk =
            engine::nav::TraceSegment(p[0], p[1], p[2], p[3], [&](int x, int y) { return win.Open(x, y); }) >= 1;
        const bool rows = win.Clear(p[0], p[1], p[2], p[3]);
        // The check goes one way only: Clear may refuse a line the walk passes, but must not pass
        // one the walk refuses.
        if (rows) {
            ++clear;
            EXPECT_TRUE(walk) << p[0] << "," << p[1] << " -> " << p[2] << "," << p[3];
        }
    }
    // A Clear that refused everything would pass the loop above, so a fair number of clear lines
    // is required.
    EXPECT_GT(clear, 1000);
}

// The grid answers a window's line of sight from its own cells, in coordinates whole cells away
// from the window's (from the band's corner): the same answer, grazes included, rows or columns.
TEST(WindowClear, TheSameTestOnCellsAWholeNumberOfCellsAwayAgrees) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(0.5, 39.5);
    Window win;
    win.Reset(38, 38);
    for (int y = 1; y <= 38; ++y)
        for (int x = 1; x <= 38; ++x)
            if (rng() % 100 >= 8) win.SetOpen(x, y);
    win.RebuildColumns();
    constexpr int kX = 1000, kY = 4096;  // where the window starts among the grid's cells
    const auto rowOpen = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            if (!win.Open(x - kX, y - kY)) return false;
        return true;
    };
    const auto columnOpen = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            if (!win.Open(x - kX, y - kY)) return false;
        return true;
    };
    int clear = 0, blocked = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        double p[4];
        for (double& v : p) v = trial % 3 == 0 ? std::floor(coord(rng)) + (trial % 2 ? 0.5 : 0.0) : coord(rng);
        // Multiples of 0.5 survive this shift exactly, so the snapped trials graze the same
        // corners and edges in both coordinate systems.
        const double ax = p[0] + kX, ay = p[1] + kY, bx = p[2] + kX, by = p[3] + kY;
        // Lines at 45 degrees or flatter go by rows. Steeper ones go by columns with x and y
        // swapped in the call: from (2.5, 3.5) to (4.5, 9.5), dy is 6 against a dx of 2, so y
        // becomes the leading coordinate.
        const bool cells = std::fabs(by - ay) <= std::fabs(bx - ax)
                               ? engine::nav::ClearAcrossLines(1 << 20, 1 << 20, ax, ay, bx, by, rowOpen)
                               : engine::nav::ClearAcrossLines(1 << 20, 1 << 20, ay, ax, by, bx, columnOpen);
        const bool window = win.Clear(p[0], p[1], p[2], p[3]);
        EXPECT_EQ(cells, window) << p[0] << "," << p[1] << " -> " << p[2] << "," << p[3];
        (window ? clear : blocked)++;
    }
    // Agreement means little if nearly all lines have the same answer, so both outcomes must be
    // common.
    EXPECT_GT(clear, 1000);
    EXPECT_GT(blocked, 1000);
}

TEST(WindowClear, PassesOpenGroundAndStopsAtTheBorder) {
    Window win;
    win.Reset(100, 3);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 100; ++x) win.SetOpen(x, y);
    EXPECT_TRUE(win.Clear(1.5, 2.5, 100.5, 2.5));
    EXPECT_TRUE(win.Clear(1.2, 1.1, 100.7, 3.9));
    // Cell 101 is the border column, one past the last open cell; the next line does the same with
    // border row 4.
    EXPECT_FALSE(win.Clear(1.5, 2.5, 101.5, 2.5));
    EXPECT_FALSE(win.Clear(50.5, 2.5, 50.5, 4.5));
}

// ---- the jump-point search against Dijkstra on the same moves

struct Grid {
    // Both sizes count the border, so a field of 40 by 20 has w = 42 and h = 22.
    int w, h;
    std::vector<uint8_t> open;  // with the closed border
    // The range tests come before the lookup, so a neighbour beyond the array counts as closed and
    // is not read.
    bool Open(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && open[y * w + x]; }
};

Grid RandomGrid(std::mt19937& rng, int w, int h, int blockPercent) {
    Grid g{w + 2, h + 2, std::vector<uint8_t>(static_cast<size_t>((w + 2) * (h + 2)), 0)};
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x) g.open[y * g.w + x] = static_cast<int>(rng() % 100) >= blockPercent;
    // A few solid blocks, so there are walls as well as scattered rocks.
    for (int b = 0; b < 4; ++b) {
        // Each block is 3 wide and 6 high, cut off at the field's edge. Blocks may overlap each
        // other and cells that are closed already.
        const int bx = 1 + static_cast<int>(rng() % w), by = 1 + static_cast<int>(rng() % h);
        for (int y = by; y < std::min(h + 1, by + 6); ++y)
            for (int x = bx; x < std::min(w + 1, bx + 3); ++x) g.open[y * g.w + x] = 0;
    }
    return g;
}

Window ToWindow(const Grid& g) {
    Window win;
    // Reset is given the size without the border, yet cell coordinates stay the same in both, as
    // the field starts at (1, 1) in each.
    win.Reset(g.w - 2, g.h - 2);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            if (g.open[y * g.w + x]) win.SetOpen(x, y);
    return win;
}

// Costs of 8-connected moves that never cut a closed corner.
std::vector<double> Dijkstra(const Grid& g, int sx, int sy) {
    // 1e18 marks a cell not reached. Callers test against 1e17, far above any real route cost on
    // these grids.
    std::vector<double> cost(g.open.size(), 1e18);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    cost[sy * g.w + sx] = 0;
    queue.push({0, sy * g.w + sx});
    while (!queue.empty()) {
        const auto [c, cell] = queue.top();
        queue.pop();
        // A cell is queued again whenever its cost drops, and the older entry stays behind; it is
        // skipped here when it surfaces.
        if (c > cost[cell]) continue;
        const int x = cell % g.w, y = cell / g.w;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy) continue;
                if (!g.Open(x + dx, y + dy)) continue;
                // A diagonal needs both side cells open, the same rule that WalkChain checks.
                if (dx && dy && (!g.Open(x + dx, y) || !g.Open(x, y + dy))) continue;
                const double next = c + ((dx && dy) ? std::sqrt(2.0) : 1.0);
                const int n = (y + dy) * g.w + x + dx;
                // The small margin keeps the same moves added in another order from counting as an
                // improvement through rounding alone.
                if (next < cost[n] - 1e-12) {
                    cost[n] = next;
                    queue.push({next, n});
                }
            }
    }
    return cost;
}

// Checks that consecutive chain cells lie on one line of legal moves, and gives the route's cost.
double WalkChain(const Grid& g, const std::vector<int>& chain) {
    double total = 0;
    for (size_t i = 1; i < chain.size(); ++i) {
        int x = chain[i - 1] % g.w, y = chain[i - 1] / g.w;
        const int ex = chain[i] % g.w, ey = chain[i] / g.w;
        // The signs give one unit step for the whole leg: from (2, 5) to (6, 1) it is (1, -1),
        // taken four times at a cost of about 5.657.
        const int dx = (ex > x) - (ex < x), dy = (ey > y) - (ey < y);
        EXPECT_TRUE(std::abs(ex - x) == std::abs(ey - y) || ex == x || ey == y) << "not one line";
        while (x != ex || y != ey) {
            if (dx && dy) {
                EXPECT_TRUE(g.Open(x + dx, y) && g.Open(x, y + dy)) << "cuts a corner";
            }
            x += dx;
            y += dy;
            EXPECT_TRUE(g.Open(x, y)) << "crosses a closed cell at " << x << "," << y;
            total += (dx && dy) ? std::sqrt(2.0) : 1.0;
        }
    }
    return total;
}

TEST(JumpSearch, FindsShortestRoutesAndTheNearestReachableCellOtherwise) {
    std::mt19937 rng(11);
    // One search and one chain serve grids of changing size, so leftovers from an earlier trial
    // would show up here.
    JumpSearch search;
    std::vector<int> chain;
    int reachedCount = 0, unreachedCount = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int w = 10 + static_cast<int>(rng() % 90), h = 10 + static_cast<int>(rng() % 90);
        const Grid g = RandomGrid(rng, w, h, static_cast<int>(rng() % 35));
        const Window win = ToWindow(g);
        std::vector<int> open;
        for (int i = 0; i < static_cast<int>(g.open.size()); ++i)
            if (g.open[i]) open.push_back(i);
        if (open.size() < 2) continue;
        // Both may be the same cell. The cost is then 0, and the fixed 1e-6 in the tolerance below
        // is all that remains of it.
        const int s = open[rng() % open.size()], e = open[rng() % open.size()];
        const auto cost = Dijkstra(g, s % g.w, s / g.w);
        search.Analyse(win);
        // The start is a cell but the goal is a point, hence the 0.5 to reach the cell's centre.
        // The budget is far above the at most 101 * 101 cells of a grid.
        const auto result = search.Run(s % g.w, s / g.w, e % g.w + 0.5, e / g.w + 0.5, 1 << 20, chain);
        ASSERT_FALSE(chain.empty());
        EXPECT_EQ(chain.front(), s);
        EXPECT_EQ(chain.back(), result.endY * g.w + result.endX);
        const double walked = WalkChain(g, chain);
        if (cost[e] < 1e17) {
            ++reachedCount;
            ASSERT_TRUE(result.reached) << "trial " << trial;
            // Optimal up to the tie-breaking weight on the estimate.
            EXPECT_NEAR(walked, cost[e], 1e-3 * cost[e] + 1e-6) << "trial " << trial;
        } else {
            ++unreachedCount;
            EXPECT_FALSE(result.reached);
            // No reachable cell comes nearer the goal (its centre) than the one the route ends in.
            const auto gap = [&](int cell) {
                // Measures to the cell's near edge, not its centre: three columns away counts as
                // 2.5, the same column as 0.
                const double dx = std::max(std::abs(cell % g.w - e % g.w) - 0.5, 0.0);
                const double dy = std::max(std::abs(cell / g.w - e / g.w) - 0.5, 0.0);
                return dx * dx + dy * dy;
            };
            double best = 1e18;
            for (size_t i = 0; i < cost.size(); ++i)
                if (cost[i] < 1e17) best = std::min(best, gap(static_cast<int>(i)));
            // Gaps are built from multiples of 0.5, so they compare exactly. Several cells can
            // share the best gap, and any of them will do.
            EXPECT_EQ(gap(result.endY * g.w + result.endX), best) << "trial " << trial;
            EXPECT_LT(cost[result.endY * g.w + result.endX], 1e17);
        }
    }
    EXPECT_GT(reachedCount, 100);
    EXPECT_GT(unreachedCount, 5);
}

TEST(JumpSearch, SearchesTheLastWindowTakenInWhateverCameBefore) {
    // The tables are made on a window's first search: windows taken in and never searched, or
    // searched once and replaced, must leave nothing of themselves in the next one's answers.
    std::mt19937 rng(5);
    std::vector<int> chain, fresh;
    JumpSearch reused;
    for (int trial = 0; trial < 60; ++trial) {
        const int w = 12 + static_cast<int>(rng() % 50), h = 12 + static_cast<int>(rng() % 50);
        const Grid g = RandomGrid(rng, w, h, 25);
        std::vector<int> open;
        for (int i = 0; i < static_cast<int>(g.open.size()); ++i)
            if (g.open[i]) open.push_back(i);
        if (open.size() < 2) continue;
        const int s = open[rng() % open.size()], e = open[rng() % open.size()];
        Window win = ToWindow(g);
        // Never searched before the one that is: a smaller window, then a wide one.
        reused.Analyse(ToWindow(RandomGrid(rng, 8 + static_cast<int>(rng() % 80), 8, 10)));
        if (trial % 2) reused.Analyse(ToWindow(RandomGrid(rng, 90, 90, 40)));
        reused.Analyse(win);
        win = ToWindow(RandomGrid(rng, w, h, 60));  // changes after it was taken in do not count
        // The reference is a search that has seen nothing but this grid, built afresh from g
        // because win has been overwritten.
        JumpSearch once;
        once.Analyse(ToWindow(g));
        const auto a = reused.Run(s % g.w, s / g.w, e % g.w + 0.5, e / g.w + 0.5, 1 << 20, chain);
        const auto b = once.Run(s % g.w, s / g.w, e % g.w + 0.5, e / g.w + 0.5, 1 << 20, fresh);
        // Compares the routes cell by cell, not just by cost, so even a different choice between
        // equal routes fails.
        ASSERT_EQ(chain, fresh) << "trial " << trial;
        EXPECT_EQ(a.reached, b.reached);
        EXPECT_EQ(a.expanded, b.expanded);
        EXPECT_EQ(reused.Region(e % g.w, e / g.w), once.Region(e % g.w, e / g.w));
    }
}

TEST(JumpSearch, StopsAtTheNodeBudgetWithARouteTowardTheGoal) {
    // A comb of walls forces many turning points; a budget of three cannot get through.
    Grid g{42, 22, std::vector<uint8_t>(42 * 22, 0)};
    // Every fourth column is a wall. Those at x = 8, 16 and so on are open only in rows 1 and 2,
    // those at 4, 12 and so on only in rows 19 and 20, so a route must weave from one side to the
    // other.
    for (int y = 1; y <= 20; ++y)
        for (int x = 1; x <= 40; ++x) g.open[y * g.w + x] = !(x % 4 == 0 && (x % 8 == 0 ? y > 2 : y < 19));
    const Window win = ToWindow(g);
    JumpSearch search;
    std::vector<int> chain;
    search.Analyse(win);
    const auto result = search.Run(1, 10, 39.5, 10.5, 3, chain);
    EXPECT_FALSE(result.reached);
    EXPECT_LE(result.expanded, 3);
    // Called for its checks alone: a route cut short must still be made of legal moves.
    WalkChain(g, chain);
    EXPECT_GT(result.endX, 1);
    // Runs again on the window already taken in, with a large budget, to show that the goal can be
    // reached and the budget was what stopped the first run.
    const auto full = search.Run(1, 10, 39.5, 10.5, 1 << 20, chain);
    EXPECT_TRUE(full.reached);
}

}  // namespace
