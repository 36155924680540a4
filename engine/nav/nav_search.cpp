#include "engine/nav/nav_search.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine::nav {

namespace {

constexpr float kDiagonal = 1.41421356f;

// The eight directions, counter-clockwise from +x; even ones are straight.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
enum Dir { E, NE, N, NW, W, SW, S, SE };

int Sign(int v) { return (v > 0) - (v < 0); }

int DirOf(int dx, int dy) {
    for (int d = 0; d < 8; ++d)
        if (kDx[d] == dx && kDy[d] == dy) return d;
    return -1;
}

// One step further along a line: a jump point stays a jump point, a wall moves one cell away.
int16_t Further(int16_t next) { return static_cast<int16_t>(next > 0 ? next + 1 : next - 1); }

}  // namespace

// ---------------------------------------------------------------- the window

void Window::Reset(int width, int height) {
    _w = width + 2;
    _h = height + 2;
    _rowWords = (_w + 63) / 64;
    _colWords = (_h + 63) / 64;
    _rows.assign(static_cast<size_t>(_h) * static_cast<size_t>(_rowWords), 0);
    _cols.assign(static_cast<size_t>(_w) * static_cast<size_t>(_colWords), 0);
    _colsStale = false;
}

void Window::Reserve(int width, int height) {
    const size_t w = static_cast<size_t>(width) + 2, h = static_cast<size_t>(height) + 2;
    _rows.reserve(h * ((w + 63) / 64));
    _cols.reserve(w * ((h + 63) / 64));
}

void Window::RebuildColumns() {
    std::fill(_cols.begin(), _cols.end(), 0);
    for (int y = 0; y < _h; ++y)
        for (int w = 0; w < _rowWords; ++w)
            for (uint64_t bits = _rows[static_cast<size_t>(y * _rowWords + w)]; bits; bits &= bits - 1) {
                const int x = w * 64 + __builtin_ctzll(bits);
                _cols[static_cast<size_t>(x * _colWords + (y >> 6))] |= uint64_t{1} << (y & 63);
            }
    _colsStale = false;
}

void Window::OrBits(uint64_t* dst, int dstBit, const uint64_t* src, int srcBit, int count) {
    while (count > 0) {
        const int dOff = dstBit & 63, sOff = srcBit & 63;
        const int chunk = std::min(count, 64 - dOff);
        uint64_t v = src[srcBit >> 6] >> sOff;
        if (sOff && sOff + chunk > 64) v |= src[(srcBit >> 6) + 1] << (64 - sOff);
        if (chunk < 64) v &= (uint64_t{1} << chunk) - 1;
        dst[dstBit >> 6] |= v << dOff;
        dstBit += chunk;
        srcBit += chunk;
        count -= chunk;
    }
}

namespace {

// Cells u0..u1 of a line (a row or a column) all open.
inline bool LineOpen(const uint64_t* line, int u0, int u1) {
    const int w0 = u0 >> 6, w1 = u1 >> 6;
    const uint64_t first = ~uint64_t{0} << (u0 & 63);
    const uint64_t last = ~uint64_t{0} >> (63 - (u1 & 63));
    if (w0 == w1) return (~line[w0] & first & last) == 0;
    if ((~line[w0] & first) || (~line[w1] & last)) return false;
    for (int w = w0 + 1; w < w1; ++w)
        if (~line[w]) return false;
    return true;
}

bool ClearAcross(const uint64_t* bits, int words, int lines, int length, double au, double av, double bu, double bv) {
    return ClearAcrossLines(lines, length, au, av, bu, bv, [bits, words](int v, int u0, int u1) {
        return LineOpen(bits + static_cast<size_t>(v) * static_cast<size_t>(words), u0, u1);
    });
}

}  // namespace

bool Window::Clear(double ax, double ay, double bx, double by) const {
    // Across whichever lines it crosses fewer of.
    if (_colsStale || std::fabs(by - ay) <= std::fabs(bx - ax))
        return ClearAcross(_rows.data(), _rowWords, _h, _w, ax, ay, bx, by);
    return ClearAcross(_cols.data(), _colWords, _w, _h, ay, ax, by, bx);
}

// ---------------------------------------------------------------- analysis

void JumpSearch::Analyse(const Window& w) {
    _stride = w.width();
    _height = w.height();
    const int width = _stride, height = _height;
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    _cellCount = cells;
    // A byte a cell for the sweeps below; the border keeps every neighbour index in range.
    _cells.assign(cells, 0);
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) _cells[static_cast<size_t>(y * width + x)] = w.Open(x, y);
    // The tables wait for the window's first search: most windows only ever answer straight lines.
    _analysed = false;
}

void JumpSearch::Reserve(size_t cells, int maxNodes) {
    _cells.reserve(cells);
    _region.reserve(cells);
    _jump.reserve(cells * 8);
    _nodes.reserve(cells);
    // The flood's pending seeds: room for one every other cell, far more than open ground needs.
    _scratch.reserve(cells / 2 + 1);
    // Each expanded point adds at most its eight neighbours.
    _open.reserve(static_cast<size_t>(maxNodes) * 8 + 1);
}

void JumpSearch::Prepare() {
    if (_analysed) return;
    _analysed = true;
    const int width = _stride, height = _height;
    const size_t cells = _cellCount;
    const uint8_t* open = _cells.data();

    // Regions: flood each unlabelled open cell, a row run at a time.
    _region.assign(cells, -1);
    int32_t* region = _region.data();
    std::vector<int>& stack = _scratch;
    stack.clear();
    int regions = 0;
    for (int seed = 0; seed < static_cast<int>(cells); ++seed) {
        if (!open[seed] || region[seed] >= 0) continue;
        const int label = regions++;
        stack.push_back(seed);
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            if (region[c] >= 0) continue;
            int a = c, b = c;
            while (open[a - 1] && region[a - 1] < 0) --a;
            while (open[b + 1] && region[b + 1] < 0) ++b;
            for (int i = a; i <= b; ++i) {
                region[i] = label;
                // One seed for each run of the rows above and below.
                for (int n : {i - width, i + width})
                    if (open[n] && region[n] < 0 && (i == a || !open[n - 1] || region[n - 1] >= 0)) stack.push_back(n);
            }
        }
    }

    // Jump distances. A straight line stops at a cell with a forced neighbour: a side cell open
    // there but closed one cell back. A diagonal stops where either straight line from it does.
    // Each table fills from the far end of its direction, so the next cell is always done.
    // One plane a direction, so each sweep walks memory in order.
    _jump.assign(cells * 8, 0);
    const auto plane = [&](int d) { return _jump.data() + static_cast<size_t>(d) * cells; };
    const auto straight = [&](int c, int d, int step, int side) {
        const int n = c + step;
        if (!open[n]) return;  // stays 0
        int16_t* jump = plane(d);
        const bool forced = (open[n - side] && !open[c - side]) || (open[n + side] && !open[c + side]);
        jump[c] = forced ? int16_t{1} : Further(jump[n]);
    };
    const auto diagonal = [&](int c, int d, int sx, int sy, int stepX, int stepY) {
        const int n = c + stepX + stepY;
        if (!open[c + stepX] || !open[c + stepY] || !open[n]) return;
        int16_t* jump = plane(d);
        jump[c] = (plane(sx)[n] > 0 || plane(sy)[n] > 0) ? int16_t{1} : Further(jump[n]);
    };
    for (int y = 1; y < height - 1; ++y) {
        const int row = y * width;
        for (int x = width - 2; x >= 1; --x) straight(row + x, E, 1, width);
        for (int x = 1; x < width - 1; ++x) straight(row + x, W, -1, width);
    }
    for (int y = height - 2; y >= 1; --y)
        for (int x = 1; x < width - 1; ++x) straight(y * width + x, N, width, 1);
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) straight(y * width + x, S, -width, 1);
    for (int y = height - 2; y >= 1; --y) {
        const int row = y * width;
        for (int x = width - 2; x >= 1; --x) diagonal(row + x, NE, E, N, 1, width);
        for (int x = 1; x < width - 1; ++x) diagonal(row + x, NW, W, N, -1, width);
    }
    for (int y = 1; y < height - 1; ++y) {
        const int row = y * width;
        for (int x = width - 2; x >= 1; --x) diagonal(row + x, SE, E, S, 1, -width);
        for (int x = 1; x < width - 1; ++x) diagonal(row + x, SW, W, S, -1, -width);
    }

    if (_nodes.size() < cells) _nodes.resize(cells, Node{0, 0, 0, -1});
}

// ---------------------------------------------------------------- the search

float JumpSearch::Heuristic(int x, int y) const {
    const int dx = std::abs(x - _gx), dy = std::abs(y - _gy);
    return static_cast<float>(std::max(dx, dy)) + (kDiagonal - 1) * static_cast<float>(std::min(dx, dy));
}

// The cell of `region` nearest the point (gu, gv), in rings of cells around the point's cell;
// every cell of ring k is at least k - 1 away.
bool JumpSearch::NearestInRegion(int region, double gu, double gv, int& gx, int& gy) const {
    const int cx = static_cast<int>(std::floor(gu)), cy = static_cast<int>(std::floor(gv));
    double best = -1;
    int bx = 0, by = 0;
    const int rings = std::max(_stride, _height) + std::abs(cx) + std::abs(cy);
    for (int k = 0; k <= rings; ++k) {
        if (best >= 0 && static_cast<double>(k - 1) * (k - 1) > best) break;
        const auto visit = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= _stride || y >= _height) return;
            if (_region[static_cast<size_t>(y * _stride + x)] != region) return;
            const double dx = std::max({x - gu, 0.0, gu - (x + 1)}), dy = std::max({y - gv, 0.0, gv - (y + 1)});
            const double d = dx * dx + dy * dy;
            if (best < 0 || d < best) {
                best = d;
                bx = x;
                by = y;
            }
        };
        if (k == 0) {
            visit(cx, cy);
            continue;
        }
        for (int x = cx - k; x <= cx + k; ++x) {
            visit(x, cy - k);
            visit(x, cy + k);
        }
        for (int y = cy - k + 1; y <= cy + k - 1; ++y) {
            visit(cx - k, y);
            visit(cx + k, y);
        }
    }
    gx = bx;
    gy = by;
    return best >= 0;
}

void JumpSearch::See(int cell, float g, int parent) {
    Node& n = _nodes[static_cast<size_t>(cell)];
    if (n.stamp != _stamp) {
        n = {_stamp, 0, g, parent};
    } else {
        if (n.closed || g >= n.g) return;
        n.g = g;
        n.parent = parent;
    }
    // A hair of extra weight on the estimate breaks ties toward the goal.
    const float f = g + Heuristic(cell % _stride, cell / _stride) * 1.0001f;
    _open.push_back({f, cell});
    std::push_heap(_open.begin(), _open.end(), [](const Open& a, const Open& b) { return a.f > b.f; });
}

JumpSearch::Result JumpSearch::Run(int sx, int sy, double gu, double gv, int maxNodes, std::vector<int>& chain) {
    Prepare();
    Result result;
    const int start = sy * _stride + sx;
    const int region = Region(sx, sy);
    // A goal out of reach (closed, outside, or walled off) becomes the nearest cell within reach.
    int gx = static_cast<int>(std::floor(gu)), gy = static_cast<int>(std::floor(gv));
    const bool outOfReach = gx < 0 || gy < 0 || gx >= _stride || gy >= _height || Region(gx, gy) != region;
    if (outOfReach) NearestInRegion(region, gu, gv, gx, gy);
    _gx = gx;
    _gy = gy;
    const int goal = gy * _stride + gx;

    if (++_stamp == 0) {
        for (Node& n : _nodes) n.stamp = 0;
        _stamp = 1;
    }
    _open.clear();
    const auto later = [](const Open& a, const Open& b) { return a.f > b.f; };
    int best = start;
    float bestH = Heuristic(sx, sy);
    See(start, 0, -1);
    while (!_open.empty() && result.expanded < maxNodes) {
        std::pop_heap(_open.begin(), _open.end(), later);
        const int cell = _open.back().cell;
        _open.pop_back();
        Node& n = _nodes[static_cast<size_t>(cell)];
        if (n.closed) continue;
        n.closed = 1;
        ++result.expanded;
        const int x = cell % _stride, y = cell / _stride;
        const float h = Heuristic(x, y);
        if (h < bestH) {
            bestH = h;
            best = cell;
        }
        if (cell == goal) break;

        // Directions worth trying, given the one it arrived by.
        int dirs[8];
        int count = 0;
        if (n.parent < 0) {
            for (int d = 0; d < 8; ++d) dirs[count++] = d;
        } else {
            const int dx = Sign(x - n.parent % _stride), dy = Sign(y - n.parent / _stride);
            if (dx && dy) {
                dirs[count++] = DirOf(0, dy);
                dirs[count++] = DirOf(dx, 0);
                dirs[count++] = DirOf(dx, dy);
            } else if (dx) {
                dirs[count++] = DirOf(dx, 0);
                dirs[count++] = DirOf(dx, 1);
                dirs[count++] = DirOf(dx, -1);
                dirs[count++] = N;
                dirs[count++] = S;
            } else {
                dirs[count++] = DirOf(0, dy);
                dirs[count++] = DirOf(1, dy);
                dirs[count++] = DirOf(-1, dy);
                dirs[count++] = E;
                dirs[count++] = W;
            }
        }
        const float g = n.g;
        const int toGx = gx - x, toGy = gy - y;
        for (int i = 0; i < count; ++i) {
            const int d = dirs[i];
            const int dx = kDx[d], dy = kDy[d];
            const int jump = _jump[static_cast<size_t>(d) * _cellCount + static_cast<size_t>(cell)];
            const int reach = jump > 0 ? jump : -jump;
            int steps;
            if (!dx || !dy) {
                // The goal on this line, no farther than the line goes, is a jump point too.
                const int along = dx ? toGx * dx : toGy * dy;
                const bool onLine = dx ? (toGy == 0 && along > 0) : (toGx == 0 && along > 0);
                if (onLine && along <= reach)
                    steps = along;
                else if (jump > 0)
                    steps = jump;
                else
                    continue;
                See(cell + steps * (dx + dy * _stride), g + static_cast<float>(steps), cell);
            } else {
                // Heading into the goal's quarter: stop where the goal lies straight ahead.
                const int m = std::min(std::abs(toGx), std::abs(toGy));
                if (Sign(toGx) == dx && Sign(toGy) == dy && m <= reach)
                    steps = m;
                else if (jump > 0)
                    steps = jump;
                else
                    continue;
                See(cell + steps * (dx + dy * _stride), g + kDiagonal * static_cast<float>(steps), cell);
            }
        }
    }

    // Without the goal (out of budget), the route ends at the expanded cell nearest to it.
    const int end =
        _nodes[static_cast<size_t>(goal)].stamp == _stamp && _nodes[static_cast<size_t>(goal)].closed ? goal : best;
    chain.clear();
    for (int node = end; node >= 0; node = _nodes[static_cast<size_t>(node)].parent) chain.push_back(node);
    std::reverse(chain.begin(), chain.end());
    result.endX = end % _stride;
    result.endY = end / _stride;
    result.reached = end == goal && !outOfReach;
    return result;
}

}  // namespace engine::nav
