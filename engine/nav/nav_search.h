#pragma once
// The path search behind NavGrid::FindPath, on a window of the grid copied out as bits.
//
// Index: segment traversal · the window · the jump-point search.
//
// A* on a uniform-cost grid spends most of its time re-opening cells that lie on equally good
// lines; jump-point pruning skips them, so the open list only ever holds turning points.
// Diagonal moves never cut a blocked corner.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::nav {

// ---------------------------------------------------------------- segment traversal

// Walks every cell the segment (a, b) touches, in cell units, and asks `open(x, y)` of each.
// A segment through a cell corner touches both cells beside the corner, so a line of sight never
// slips between two blocked cells that meet diagonally. Gives the fraction of the segment walked
// before the first closed cell (1 when it is clear, 0 when it starts in a closed one).
template <class Open>
double TraceSegment(double ax, double ay, double bx, double by, Open&& open) {
    int x = static_cast<int>(std::floor(ax));
    int y = static_cast<int>(std::floor(ay));
    const int ex = static_cast<int>(std::floor(bx));
    const int ey = static_cast<int>(std::floor(by));
    if (!open(x, y)) return 0;
    const double dx = bx - ax, dy = by - ay;
    const int stepX = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    const int stepY = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    constexpr double kInf = 1e300;
    const double deltaX = stepX ? 1.0 / std::fabs(dx) : kInf;
    const double deltaY = stepY ? 1.0 / std::fabs(dy) : kInf;
    double tx = stepX > 0 ? (x + 1 - ax) * deltaX : (stepX < 0 ? (ax - x) * deltaX : kInf);
    double ty = stepY > 0 ? (y + 1 - ay) * deltaY : (stepY < 0 ? (ay - y) * deltaY : kInf);
    int steps = std::abs(ex - x) + std::abs(ey - y);
    while (steps > 0) {
        double t;
        if (std::fabs(tx - ty) < 1e-9) {
            t = tx;
            if (!open(x + stepX, y) || !open(x, y + stepY)) return t;
            x += stepX;
            y += stepY;
            tx += deltaX;
            ty += deltaY;
            steps -= 2;
        } else if (tx < ty) {
            t = tx;
            x += stepX;
            tx += deltaX;
            --steps;
        } else {
            t = ty;
            y += stepY;
            ty += deltaY;
            --steps;
        }
        if (!open(x, y)) return t;
    }
    return 1;
}

// The segment from (au, av) to (bu, bv), with u along the lines and v across them, one line at a
// time: true when `lineOpen(v, u0, u1)` holds for every stretch of cells it touches. A segment
// that only grazes a cell (through its corner, or along its edge) still counts as touching it,
// which keeps lines from slipping between diagonal neighbours. Cells before 0 and from `lines` or
// `length` on count as closed.
template <class LineOpen>
bool ClearAcrossLines(int lines, int length, double au, double av, double bu, double bv, LineOpen&& lineOpen) {
    constexpr double kGraze = 1e-7;
    if (av > bv) {
        std::swap(au, bu);
        std::swap(av, bv);
    }
    const int v0 = static_cast<int>(std::floor(av - kGraze));
    const int v1 = static_cast<int>(std::floor(bv + kGraze));
    const double lowest = std::min(au, bu) - 2 * kGraze, highest = std::max(au, bu) + 2 * kGraze;
    // Past the range checks every coordinate is positive, so truncation toward zero is floor enough.
    if (v0 < 0 || v1 >= lines || lowest < 0 || highest >= length) return false;
    const double dv = bv - av;
    if (dv <= 1e-12) {
        for (int v = v0; v <= v1; ++v)
            if (!lineOpen(v, static_cast<int>(lowest), static_cast<int>(highest))) return false;
        return true;
    }
    const double slope = (bu - au) / dv;
    const double base = au - av * slope;  // where the line through the segment crosses v = 0
    const double margin = kGraze * (1 + std::fabs(slope));
    double prev = au;  // where the segment enters the current line
    for (int v = v0; v <= v1; ++v) {
        const double next = v + 1 < bv ? base + (v + 1) * slope : bu;
        const double lo = std::max(std::min(prev, next) - margin, lowest);
        const double hi = std::min(std::max(prev, next) + margin, highest);
        if (!lineOpen(v, static_cast<int>(lo), static_cast<int>(hi))) return false;
        prev = next;
    }
    return true;
}

// ---------------------------------------------------------------- the window

// A rectangle of cells as bits, by rows (a tile's rows copy in 64 cells at a time) and by
// columns (so a steep line of sight walks columns). A closed border of one cell surrounds it.
class Window {
public:
    // `width` × `height` interior cells, all closed. Allocates only beyond the largest so far.
    void Reset(int width, int height);
    // Room for a window of up to `width` × `height` interior cells, so that Reset never allocates.
    void Reserve(int width, int height);

    int width() const { return _w; }  // with the border
    int height() const { return _h; }

    bool Open(int x, int y) const {
        if (x < 0 || y < 0 || x >= _w || y >= _h) return false;
        return (_rows[static_cast<size_t>(y * _rowWords + (x >> 6))] >> (x & 63)) & 1u;
    }
    void SetOpen(int x, int y) {
        _rows[static_cast<size_t>(y * _rowWords + (x >> 6))] |= uint64_t{1} << (x & 63);
        _cols[static_cast<size_t>(x * _colWords + (y >> 6))] |= uint64_t{1} << (y & 63);
    }
    // ORs `count` bits of `src` starting at bit `srcBit` into row `y` from column `x`.
    // Leaves the columns stale until RebuildColumns.
    void OrRowBits(int y, int x, const uint64_t* src, int srcBit, int count) {
        OrBits(&_rows[static_cast<size_t>(y * _rowWords)], x, src, srcBit, count);
        _colsStale = true;
    }
    void RebuildColumns();

    // Cell-unit segment: true when every cell it touches (corners included) is open. Walks it a
    // row (or, when steep, a column) at a time, testing each stretch of cells as whole words.
    bool Clear(double ax, double ay, double bx, double by) const;

    static void OrBits(uint64_t* dst, int dstBit, const uint64_t* src, int srcBit, int count);

private:
    int _w = 0, _h = 0, _rowWords = 0, _colWords = 0;
    std::vector<uint64_t> _rows, _cols;
    bool _colsStale = false;
};

// ---------------------------------------------------------------- the jump-point search

// A* with jump-point pruning over an analysed window. Analysis (once per window, on its first
// search, since a window that only answers straight lines never needs it) labels the
// connected regions and stores, for every cell and each of the eight directions, how far the
// next jump point (or the wall) lies; a search then hops from turning point to turning point
// without scanning, and a goal in another region is swapped at once for the nearest cell of the
// start's region instead of searching the whole window to learn it is out of reach.
class JumpSearch {
public:
    struct Result {
        bool reached = false;    // the goal cell itself
        int endX = 0, endY = 0;  // the goal, or the reachable cell nearest to it
        int expanded = 0;
    };

    // Takes in the window's cells; every Run until the next Analyse searches them.
    void Analyse(const Window& w);
    // Room for windows of up to `cells` cells (border included) and searches of up to `maxNodes`
    // turning points, so that analysing and searching them never allocates.
    void Reserve(size_t cells, int maxNodes);
    // Connected region of a cell (4-neighbour: diagonal moves never cut corners, so they add no
    // connection); -1 for a closed cell.
    int Region(int x, int y) {
        Prepare();
        return _region[static_cast<size_t>(y * _stride + x)];
    }

    // Searches from (sx, sy), an open cell, to the cell under the point (gu, gv) (in cell units),
    // expanding at most `maxNodes` turning points. When that cell is out of reach the search ends
    // at the reachable cell nearest the point. `chain` receives the route's cells from start to
    // end; consecutive cells lie on one straight or diagonal line of open cells.
    Result Run(int sx, int sy, double gu, double gv, int maxNodes, std::vector<int>& chain);

private:
    struct Node {
        uint32_t stamp;
        uint8_t closed;
        float g;
        int32_t parent;
    };
    struct Open {
        float f;
        int32_t cell;
    };

    // Labels the regions and fills the jump tables of the cells taken in, if not done yet.
    void Prepare();
    void See(int cell, float g, int parent);
    float Heuristic(int x, int y) const;
    bool NearestInRegion(int region, double gu, double gv, int& gx, int& gy) const;

    int _stride = 0, _height = 0;
    int _gx = 0, _gy = 0;
    std::vector<uint8_t> _cells;  // open or not, a byte a cell
    std::vector<int32_t> _region;
    size_t _cellCount = 0;
    // A plane of cells a direction: > 0 a jump point that many steps on, else -(open steps).
    std::vector<int16_t> _jump;
    std::vector<Node> _nodes;
    std::vector<Open> _open;
    std::vector<int> _scratch;
    uint32_t _stamp = 0;
    bool _analysed = false;
};

}  // namespace engine::nav
