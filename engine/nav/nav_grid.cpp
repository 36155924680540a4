/*
 * Cuts a band of ground into square cells, groups the cells into tiles built when first asked for,
 * and answers nearest-point, ray, area and path queries from them. Obstacles are kept in lists by
 * tile; a change marks built tiles dirty, drops the search windows it overlaps and raises the
 * version that agents compare to recheck their paths. A path query tries a straight line first,
 * then searches a window copied from the tiles and pulls the result straight. Agents sit in bucket
 * lists for neighbour lookups, and the rearmost one decides at frame end which tiles are let go.
 * Path queries share scratch vectors and two windows, so they must not overlap in time.
 */
#include "engine/nav/nav_grid.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"

// Index: settings · tiles · obstacles · queries · paths · agents.

namespace engine {

namespace {

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Throws std::invalid_argument naming the setting, the rule and the value. Checks are written so
// that a NaN makes `ok` false, since a comparison with NaN is false.
void Require(bool ok, const char* setting, float value, const char* rule) {
    if (!ok) throw std::invalid_argument(fmt::format("NavGrid: {} must be {} (got {})", setting, rule, value));
}

// Caps the band's length in cells, 268,435,456, so that an endless groundMaxZ still gives row
// numbers that fit an int.
constexpr int kMaxCellsAlong = 1 << 28;
// A band no wider than this is taken whole across by a search window: windows then only move along it.
constexpr int kWholeBandCells = 512;
// What the spare tiles made with a grid may take at most; a wider or longer reach grows as it goes.
constexpr size_t kSpareTileBytes = size_t{4} << 20;
// Obstacles a tile's list holds before it grows: one moving in then finds room among those there.
constexpr size_t kTileListRoom = 16;

}  // namespace

// Sums straight distances between neighbouring corners. With no corner or just one the loop does
// not run and the length is 0.
float NavPath::Length() const {
    float total = 0;
    for (size_t i = 1; i < corners.size(); ++i) total += glm::distance(corners[i - 1], corners[i]);
    return total;
}

// ---------------------------------------------------------------- settings

NavGrid::NavGrid(World& world, const NavGridSettings& settings) : _world(&world), _settings(settings) {
    // The checks run before anything is allocated or hooked to the world, so a rejected setting
    // leaves the world as it was.
    const NavGridSettings& s = _settings;
    Require(std::isfinite(s.cellSize) && s.cellSize > 0, "cellSize", s.cellSize, "a positive number");
    Require(std::isfinite(s.tileSize) && s.tileSize > 0, "tileSize", s.tileSize, "a positive number");
    // Tile and cell sizes are floats, so their ratio is rounded and then checked by multiplying
    // back, to within a thousandth of a cell. A tile of 16 with cells of 0.5 gives 32; a tile of
    // 16 with cells of 3 rounds to 5, which makes 15, and is refused.
    const float cells = std::round(s.tileSize / s.cellSize);
    Require(cells >= 1 && cells <= 256 && std::fabs(cells * s.cellSize - s.tileSize) <= 1e-3f * s.cellSize, "tileSize",
            s.tileSize, "a whole number of cells (1 to 256)");
    Require(std::isfinite(s.groundMinX), "groundMinX", s.groundMinX, "finite");
    Require(std::isfinite(s.groundMaxX) && s.groundMaxX > s.groundMinX, "groundMaxX", s.groundMaxX,
            "finite and above groundMinX");
    Require(std::isfinite(s.groundMinZ), "groundMinZ", s.groundMinZ, "finite");
    // Only compared, not tested for being finite: an infinite groundMaxZ is allowed and means a
    // band without an end. releaseDistance below may be infinite too, which turns releasing off.
    Require(s.groundMaxZ > s.groundMinZ, "groundMaxZ", s.groundMaxZ, "above groundMinZ");
    Require(std::isfinite(s.groundY), "groundY", s.groundY, "finite");
    Require(std::isfinite(s.walkableRadius) && s.walkableRadius >= 0, "walkableRadius", s.walkableRadius,
            "zero or more");
    // Keeps _bandMinX below _bandMaxX once the radius has been taken off both sides.
    Require(2 * s.walkableRadius < s.groundMaxX - s.groundMinX, "walkableRadius", s.walkableRadius,
            "less than half the ground's width");
    Require(s.releaseDistance >= 0, "releaseDistance", s.releaseDistance, "zero or more");
    Require(std::isfinite(s.searchMargin) && s.searchMargin >= 0, "searchMargin", s.searchMargin, "zero or more");
    Require(std::isfinite(s.maxSearchMargin) && s.maxSearchMargin >= s.searchMargin, "maxSearchMargin",
            s.maxSearchMargin, "finite and at least searchMargin");
    Require(std::isfinite(s.maxSearchDistance) && s.maxSearchDistance > 0, "maxSearchDistance", s.maxSearchDistance,
            "a positive number");
    Require(s.maxSearchNodes > 0, "maxSearchNodes", static_cast<float>(s.maxSearchNodes), "positive");
    // A search window keeps its jump distances in 16 bits.
    Require((s.maxSearchDistance + 2 * s.maxSearchMargin) / s.cellSize + 4 * cells < 30000.0f, "maxSearchDistance",
            s.maxSearchDistance, "under 30000 cells together with twice maxSearchMargin");
    Require(std::isfinite(s.agentCellSize) && s.agentCellSize > 0, "agentCellSize", s.agentCellSize,
            "a positive number");

    _invCell = 1.0f / s.cellSize;
    _tileCells = static_cast<int>(cells);
    // Stays -1 unless the tile is a power of two cells long; CellArea then falls back to division.
    // 32 cells give a shift of 5.
    _tileShift = -1;
    for (int shift = 0; shift < 31; ++shift)
        if (_tileCells == 1 << shift) _tileShift = shift;
    // Words of 64 bits in a row of a tile, rounded up: 32 cells need one, 100 cells need two.
    _tileWords = (_tileCells + 63) / 64;
    // Rounded up, so a last cell that is only partly on the ground still has an index. BuildTile
    // leaves such a cell blocked because it does not fit the band whole.
    _cellsX = static_cast<int>(std::ceil(static_cast<double>(s.groundMaxX - s.groundMinX) / s.cellSize));
    const double along = std::isfinite(s.groundMaxZ)
                             ? std::ceil(static_cast<double>(s.groundMaxZ - s.groundMinZ) / s.cellSize)
                             : static_cast<double>(kMaxCellsAlong);
    _cellsZ = static_cast<int>(std::min(along, static_cast<double>(kMaxCellsAlong)));
    _tilesX = (_cellsX + _tileCells - 1) / _tileCells;
    _bandMinX = s.groundMinX + s.walkableRadius;
    _bandMaxX = s.groundMaxX - s.walkableRadius;
    _bandMinZ = s.groundMinZ + s.walkableRadius;
    _bandMaxZ = s.groundMaxZ - s.walkableRadius;

    PrepareSpares();

    // The hook cannot be taken back here, so it holds only a weak reference to this pointer. Once
    // the grid is gone the lock fails, or finds the null the destructor wrote, and the hook does
    // nothing.
    _self = std::make_shared<NavGrid*>(this);
    world.AddPhaseHook(Phase::FrameEnd, [weak = std::weak_ptr<NavGrid*>(_self)] {
        if (auto self = weak.lock(); self && *self) (*self)->EndFrame();
    });
}

NavGrid::~NavGrid() {
    *_self = nullptr;
    // Agents may outlive the grid. Detach clears their grid pointer and slot, so a later OnDisable
    // does not try to remove them from a grid that no longer exists.
    for (AgentSlot& s : _agents)
        if (s.agent) s.agent->Detach();
}

// ---------------------------------------------------------------- tiles

glm::ivec2 NavGrid::CellOf(float x, float z) const {
    // Floor, not truncation: with cells of 0.5 from 0, x = -0.1 gives -1, outside the band, where
    // a plain cast would give cell 0. The clamp comes before the cast because a far position would
    // not fit an int.
    const double cx = std::floor((static_cast<double>(x) - _settings.groundMinX) * _invCell);
    const double cz = std::floor((static_cast<double>(z) - _settings.groundMinZ) * _invCell);
    // Far outside the band a cell index only has to stay outside it.
    return {static_cast<int>(std::clamp(cx, -2.0, static_cast<double>(_cellsX) + 1)),
            static_cast<int>(std::clamp(cz, -2.0, static_cast<double>(_cellsZ) + 1))};
}

bool NavGrid::CellInBand(int cx, int cz) const { return cx >= 0 && cz >= 0 && cx < _cellsX && cz < _cellsZ; }

// The agents' walk forward takes tiles ahead and drops them behind; with spares for all that are
// live at once and windows sized for the longest search, it never allocates however far it goes.
void NavGrid::PrepareSpares() {
    const int n = _tileCells;
    // A window's longest side, in cells (CoverWindow): a search's reach, both wide margins, whole tiles.
    const double reach =
        (static_cast<double>(_settings.maxSearchDistance) + 2.0 * _settings.maxSearchMargin) * _invCell;
    // Two tiles are added because rounding outward to whole tiles can add nearly one at either
    // end, and two cells because both ends of the span fall somewhere inside a cell.
    const int longest = static_cast<int>(std::ceil(reach)) + 2 * n + 2;
    const int width = _cellsX <= kWholeBandCells ? _cellsX : std::min(_cellsX, longest);
    const int height = std::min(_cellsZ, longest);
    for (SearchWindow& w : _windows) {
        w.window.Reserve(width, height);
        // The two extra cells on both axes are the border round a window: its own cells start at
        // 1, not 0, as the offsets in FillWindow and FindPath show.
        w.search.Reserve(static_cast<size_t>(width + 2) * static_cast<size_t>(height + 2), _settings.maxSearchNodes);
    }
    // A route has a cell for each turning point the search expanded, and the goal.
    const size_t turns = static_cast<size_t>(_settings.maxSearchNodes) + 1;
    _chain.reserve(turns);
    _points.reserve(turns + 2);
    _route.reserve(turns + 3);
    // Live at once: across, what a window takes (one more where it need not start on a tile);
    // along, the rows from the release line behind the rearmost agent to a window ahead of the
    // foremost, and a few for the herd between.
    constexpr int kRowsBetween = 3;
    const int across = std::min(_tilesX, (width + n - 1) / n + (width < _cellsX ? 1 : 0));
    const double behind = std::isfinite(_settings.releaseDistance)
                              ? std::ceil(static_cast<double>(_settings.releaseDistance) / _settings.tileSize)
                              : 0.0;
    const double along =
        std::min(behind + (height + n - 1) / n + kRowsBetween, static_cast<double>((_cellsZ + n - 1) / n));
    // A byte for a cell's area plus the row bits. With 32 cells along a tile that is 1024 + 256 =
    // 1280 bytes, so the limit of 4 MiB allows at most 3276 spares; at the largest tile, 256
    // cells, it allows 56.
    const size_t tileBytes = static_cast<size_t>(n) * n + static_cast<size_t>(n) * _tileWords * sizeof(uint64_t);
    const size_t spares =
        std::min(static_cast<size_t>(across) * static_cast<size_t>(along), kSpareTileBytes / tileBytes);
    _tiles.resize(spares);
    _freeTiles.reserve(spares);
    // Taken from the back: the first tile built is tile 0, as without spares.
    for (size_t i = spares; i-- > 0;) {
        _tiles[i].area.reserve(static_cast<size_t>(n) * n);
        _tiles[i].rowBits.reserve(static_cast<size_t>(n) * _tileWords);
        _freeTiles.push_back(static_cast<int>(i));
    }
    _tileIndex.Reserve(static_cast<int>(spares));
    // As many obstacle lists, for the tiles under obstacles that move along with the agents.
    _tileLists.resize(spares);
    _freeTileLists.reserve(spares);
    for (size_t i = spares; i-- > 0;) {
        _tileLists[i].reserve(kTileListRoom);
        _freeTileLists.push_back(static_cast<int32_t>(i));
    }
    _obstaclesByTile.Reserve(static_cast<int>(spares));
}

// Only looks: it neither creates a tile nor rebuilds a dirty one. TileAt does both.
const NavGrid::Tile* NavGrid::FindTile(int tx, int tz) const {
    const int32_t i = _tileIndex.Find(nav::PackCell(tx, tz));
    return i < 0 ? nullptr : &_tiles[static_cast<size_t>(i)];
}

// Gives the tile up to date, making it if needed, or null outside the band's tiles. Adding a tile
// can move the whole _tiles vector, so use the pointer before the next call that may add one and
// do not keep it.
NavGrid::Tile* NavGrid::TileAt(int tx, int tz) {
    const uint64_t key = nav::PackCell(tx, tz);
    int32_t i;
    // Neighbouring cells nearly always share a tile, so the last one found is remembered and the
    // index lookup skipped. ReleaseTile must forget it when that tile goes.
    if (key == _lastTileKey) {
        i = _lastTile;
    } else {
        // A tile row counts while its first cell is in the band: with 100 cells along and 32 to a
        // tile, row 3 starts at 96 and is taken, row 4 at 128 is not. The product is made in 64
        // bits so a large tz cannot overflow it.
        if (tx < 0 || tz < 0 || tx >= _tilesX || static_cast<int64_t>(tz) * _tileCells >= _cellsZ) return nullptr;
        i = _tileIndex.Find(key);
        if (i < 0) {
            if (_freeTiles.empty()) {
                i = static_cast<int32_t>(_tiles.size());
                _tiles.emplace_back();
                _freeTiles.reserve(_tiles.capacity());  // every tile may be released at once
            } else {
                i = _freeTiles.back();
                _freeTiles.pop_back();
            }
            Tile& t = _tiles[static_cast<size_t>(i)];
            t.tx = tx;
            t.tz = tz;
            // A reused slot still holds the cells of its former place, so it must be built before
            // anyone reads it.
            t.dirty = true;
            t.live = true;
            _tileIndex.Set(key, i);
            ++_liveTiles;
            // Tells EndFrame to sweep again even if its line has not moved, since this tile may
            // lie behind it.
            _tilesSinceSweep = true;
        }
        _lastTile = i;
        _lastTileKey = key;
    }
    Tile& t = _tiles[static_cast<size_t>(i)];
    // Obstacle changes only mark a tile; the work waits until here. Several changes between two
    // lookups thus cost one build.
    if (t.dirty) BuildTile(t);
    return &t;
}

// Outside the band the answer is not walkable. Inside it TileAt cannot return null, which is why
// the pointer is used unchecked below.
uint8_t NavGrid::CellArea(int cx, int cz) {
    if (!CellInBand(cx, cz)) return kNavNotWalkable;
    const int n = _tileCells;
    // Cells in the band count from 0, so a tile of a power of two cells is a shift and a mask away:
    // the segment walks and searches ask this of every cell they cross, and a division is slow.
    if (_tileShift >= 0) {
        // With 32 cells to a tile, cx = 70 is tile 70 >> 5 = 2 and column 70 & 31 = 6.
        const Tile* t = TileAt(cx >> _tileShift, cz >> _tileShift);
        return t->area[static_cast<size_t>((cz & (n - 1)) * n + (cx & (n - 1)))];
    }
    const Tile* t = TileAt(cx / n, cz / n);
    return t->area[static_cast<size_t>((cz % n) * n + cx % n)];
}

// Starts from nothing each time: cells that fit the band, then obstacles, then the row bits drawn
// from the result. Taking an obstacle away therefore needs no undoing, and a released tile can be
// made again from the settings and the obstacle lists.
void NavGrid::BuildTile(Tile& tile) {
    const int n = _tileCells;
    const double cs = _settings.cellSize, eps = 1e-4 * cs;
    const int cx0 = tile.tx * n, cz0 = tile.tz * n;
    tile.area.assign(static_cast<size_t>(n) * n, kNavNotWalkable);
    for (int r = 0; r < n; ++r) {
        const double z0 = _settings.groundMinZ + (cz0 + r) * cs;
        // A cell must fit whole between the band's edges, which lie walkableRadius inside the
        // ground. With a radius of 0.5 and cells of 0.25 the first two rows stay blocked and the
        // third, starting at 0.5, is open. The small eps keeps rounding from blocking a cell whose
        // edge lies exactly on the band's.
        if (cz0 + r >= _cellsZ || z0 < _bandMinZ - eps || z0 + cs > _bandMaxZ + eps) continue;
        for (int c = 0; c < n; ++c) {
            const double x0 = _settings.groundMinX + (cx0 + c) * cs;
            if (x0 >= _bandMinX - eps && x0 + cs <= _bandMaxX + eps)
                tile.area[static_cast<size_t>(r * n + c)] = kNavWalkable;
        }
    }
    // The order of the list does not matter: a blocking obstacle closes a cell for good, and among
    // the others the highest area stays.
    if (const int32_t list = _obstaclesByTile.Find(nav::PackCell(tile.tx, tile.tz)); list >= 0)
        for (uint32_t o : _tileLists[static_cast<size_t>(list)]) RasterizeObstacle(tile, _obstacles[o]);

    const int words = _tileWords;
    tile.rowBits.assign(static_cast<size_t>(n) * words, 0);
    tile.areas = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const uint8_t a = tile.area[static_cast<size_t>(r * n + c)];
            if (a == kNavNotWalkable) continue;
            // Remembers which areas occur in the tile at all, so FillWindow can tell at once
            // whether a query's mask allows the whole tile.
            tile.areas |= uint32_t{1} << a;
            // Column 70 is bit 6 of the row's second word. A set bit means walkable by some area,
            // not by a given mask.
            tile.rowBits[static_cast<size_t>(r * words + (c >> 6))] |= uint64_t{1} << (c & 63);
        }
    tile.dirty = false;
    ++_tilesBuilt;
}

// A cell takes the obstacle's area when the two overlap by more than a sliver (separating axes:
// the grid's two and the box's two). A blocking area always wins; otherwise the higher area does.
void NavGrid::RasterizeObstacle(Tile& tile, const Obstacle& o) const {
    const int n = _tileCells;
    const double cs = _settings.cellSize, h = cs * 0.5, eps = 1e-4 * cs;
    const double ax = std::fabs(o.axisX.x), az = std::fabs(o.axisZ.x);
    const double bx = std::fabs(o.axisX.y), bz = std::fabs(o.axisZ.y);
    // Half the width of the turned box along the grid's x, and below it along z: the box's bounds,
    // used both for the range of cells and for the two grid axes.
    const double extentX = ax * o.half.x + az * o.half.y;
    const double extentZ = bx * o.half.x + bz * o.half.y;
    // Along the box's own axis the cell's half-width counts too, and a turned cell reaches
    // farther. At 45 degrees with h = 0.25 it adds 0.25 * 1.414, about 0.354.
    const double reachX = o.half.x + h * (ax + bx);
    const double reachZ = o.half.y + h * (az + bz);
    const int cx0 = tile.tx * n, cz0 = tile.tz * n;
    const auto cellFloor = [&](double v, double origin) { return static_cast<int>(std::floor((v - origin) / cs)); };
    // The box's bounds clipped to this tile. When they miss it, the first index ends up above the
    // last and the loops do not run.
    const int c0 = std::max(0, cellFloor(o.center.x - extentX, _settings.groundMinX) - cx0);
    const int c1 = std::min(n - 1, cellFloor(o.center.x + extentX, _settings.groundMinX) - cx0);
    const int r0 = std::max(0, cellFloor(o.center.y - extentZ, _settings.groundMinZ) - cz0);
    const int r1 = std::min(n - 1, cellFloor(o.center.y + extentZ, _settings.groundMinZ) - cz0);
    const uint8_t area = o.box.area;
    for (int r = r0; r <= r1; ++r) {
        const double dz = o.center.y - (_settings.groundMinZ + (cz0 + r + 0.5) * cs);
        // This axis gives the same answer for a whole row, so it is tested once, outside the
        // column loop. Taking eps off the reach leaves a cell that merely touches the box
        // uncovered.
        if (std::fabs(dz) >= h + extentZ - eps) continue;
        for (int c = c0; c <= c1; ++c) {
            const double dx = o.center.x - (_settings.groundMinX + (cx0 + c + 0.5) * cs);
            if (std::fabs(dx) >= h + extentX - eps) continue;
            if (std::fabs(dx * o.axisX.x + dz * o.axisX.y) >= reachX - eps) continue;
            if (std::fabs(dx * o.axisZ.x + dz * o.axisZ.y) >= reachZ - eps) continue;
            uint8_t& cell = tile.area[static_cast<size_t>(r * n + c)];
            // Nothing an obstacle carries can open a cell, whether the band's edge or an earlier
            // obstacle closed it.
            if (cell == kNavNotWalkable) continue;
            cell = area == kNavNotWalkable ? kNavNotWalkable : std::max(cell, area);
        }
    }
}

// Uses FindTile, so asking does not bring the tile to life. A position outside the band is not
// live.
bool NavGrid::IsTileLive(const glm::vec3& position) const {
    const glm::ivec2 c = CellOf(position.x, position.z);
    if (!CellInBand(c.x, c.y)) return false;
    return FindTile(c.x / _tileCells, c.y / _tileCells) != nullptr;
}

// The slot goes on the free list with its vectors' storage kept for the next tile. Search windows
// hold their own copy of the cells and stay usable, since obstacle changes invalidate them whether
// or not the tile is live.
void NavGrid::ReleaseTile(int index) {
    Tile& t = _tiles[static_cast<size_t>(index)];
    _tileIndex.Erase(nav::PackCell(t.tx, t.tz));
    t.live = false;
    _freeTiles.push_back(index);
    --_liveTiles;
    // Without this TileAt would go on answering the old key from a slot that is free or already
    // another tile.
    if (_lastTile == index) {
        _lastTile = -1;
        _lastTileKey = ~uint64_t{0};
    }
}

void NavGrid::ReleaseTilesBehind(float z) {
    // Written as a negated test so that a NaN returns here too.
    if (!(z > _settings.groundMinZ)) return;
    // Only rows wholly behind z go. With tiles of 16 from 0 and z = 50 the line is in row 3, so
    // rows 0 to 2 are released and row 3, from 48 to 64, stays.
    const double rows = std::floor((static_cast<double>(z) - _settings.groundMinZ) / _settings.tileSize);
    const int keepFrom = static_cast<int>(std::min(rows, static_cast<double>(kMaxCellsAlong)));
    for (size_t i = 0; i < _tiles.size(); ++i)
        if (_tiles[i].live && _tiles[i].tz < keepFrom) ReleaseTile(static_cast<int>(i));
}

// ---------------------------------------------------------------- obstacles

void NavGrid::Prepare(Obstacle& o, const NavBox& box) const {
    // All checks come before `o` is written, so a throw leaves it untouched. The box's height is
    // not checked because nothing on the ground depends on it.
    if (!Finite(box.center) || !std::isfinite(box.yawDegrees))
        throw std::invalid_argument(fmt::format("NavGrid: obstacle centre ({}, {}, {}) or yaw {} is not finite",
                                                box.center.x, box.center.y, box.center.z, box.yawDegrees));
    if (!(std::isfinite(box.size.x) && box.size.x > 0 && std::isfinite(box.size.z) && box.size.z > 0))
        throw std::invalid_argument(
            fmt::format("NavGrid: obstacle size ({}, {}) across the ground must be positive", box.size.x, box.size.z));
    if (box.area > 31) throw std::invalid_argument(fmt::format("NavGrid: obstacle area {} is above 31", box.area));
    o.box = box;
    const float yaw = glm::radians(box.yawDegrees);
    const float c = std::cos(yaw), s = std::sin(yaw);
    // The box's +x and +z on the ground, as a turn about +y carries them.
    o.axisX = {c, -s};
    o.axisZ = {s, c};
    o.center = {box.center.x, box.center.z};
    // The box grows by the walkable radius on its four sides, so an agent can then be treated as a
    // point. A 2 by 1 box with a radius of 0.5 gets halves of 1.5 and 1. The corners stay square
    // rather than rounded.
    o.half = glm::vec2(box.size.x, box.size.z) * 0.5f + _settings.walkableRadius;
    // Half-extents of the turned box along the world axes: unturned they are the halves
    // themselves, at 90 degrees the two swap.
    const float ex = std::fabs(c) * o.half.x + std::fabs(s) * o.half.y;
    const float ez = std::fabs(s) * o.half.x + std::fabs(c) * o.half.y;
    const glm::ivec2 lo = CellOf(o.center.x - ex, o.center.y - ez);
    const glm::ivec2 hi = CellOf(o.center.x + ex, o.center.y + ez);
    const int lastTileZ = (_cellsZ - 1) / _tileCells;
    o.tileMin = {std::max(0, lo.x) / _tileCells, std::max(0, lo.y) / _tileCells};
    o.tileMax = {std::min(_cellsX - 1, hi.x) / _tileCells, std::min(_cellsZ - 1, hi.y) / _tileCells};
    // A box wholly off the band gets an empty range, last tile before the first. The divisions
    // above would not do that: a high cell of -2 divided by 32 is 0, which would list the box
    // under tile 0.
    if (hi.x < 0 || hi.y < 0 || lo.x >= _cellsX || lo.y >= _cellsZ) o.tileMax = o.tileMin - 1;
    o.tileMax.y = std::min(o.tileMax.y, lastTileZ);
}

// Adds or takes the obstacle from the list of each tile in its stored range. Removal must see the
// same range as the adding did, so the obstacle may be overwritten only after it.
void NavGrid::IndexObstacle(uint32_t index, bool add) {
    const Obstacle& o = _obstacles[index];
    for (int tz = o.tileMin.y; tz <= o.tileMax.y; ++tz)
        for (int tx = o.tileMin.x; tx <= o.tileMax.x; ++tx) {
            const uint64_t key = nav::PackCell(tx, tz);
            int32_t list = _obstaclesByTile.Find(key);
            if (add) {
                if (list < 0) {
                    if (_freeTileLists.empty()) {
                        list = static_cast<int32_t>(_tileLists.size());
                        _tileLists.emplace_back().reserve(kTileListRoom);
                        _freeTileLists.reserve(_tileLists.capacity());
                    } else {
                        list = _freeTileLists.back();
                        _freeTileLists.pop_back();
                    }
                    _obstaclesByTile.Set(key, list);
                }
                _tileLists[static_cast<size_t>(list)].push_back(index);
            } else if (list >= 0) {
                std::vector<uint32_t>& held = _tileLists[static_cast<size_t>(list)];
                held.erase(std::remove(held.begin(), held.end(), index), held.end());
                // An emptied list leaves the index and waits for reuse with its storage, so an
                // obstacle moving along does not leave a trail of empty entries.
                if (held.empty()) {
                    _obstaclesByTile.Erase(key);
                    _freeTileLists.push_back(list);
                }
            }
            // Only built tiles need marking; one made later reads the lists when it is built.
            const int32_t live = _tileIndex.Find(key);
            if (live >= 0) _tiles[static_cast<size_t>(live)].dirty = true;
            const int n = _tileCells;
            for (SearchWindow& w : _windows)
                if ((tx + 1) * n > w.x0 && tx * n < w.x0 + w.width && (tz + 1) * n > w.z0 && tz * n < w.z0 + w.height)
                    w.valid = false;
        }
    // Raised even when no tile was in range, and twice by a move. Agents test only whether it
    // differs from the one they planned with.
    ++_version;
}

NavObstacleId NavGrid::AddObstacle(const NavBox& box) {
    // Prepared in a local first: if the box is refused, no slot has been taken yet.
    Obstacle prepared;
    Prepare(prepared, box);
    uint32_t index;
    if (_freeObstacles.empty()) {
        index = static_cast<uint32_t>(_obstacles.size());
        _obstacles.emplace_back();
        _freeObstacles.reserve(_obstacles.capacity());  // every obstacle may be removed at once
    } else {
        index = _freeObstacles.back();
        _freeObstacles.pop_back();
    }
    Obstacle& o = _obstacles[index];
    // The slot's own generation is carried over, so an id from its former obstacle, which has an
    // older one, no longer matches.
    prepared.generation = o.generation;
    prepared.alive = true;
    o = prepared;
    IndexObstacle(index, true);
    ++_obstacleCount;
    return {index, o.generation};
}

bool NavGrid::RemoveObstacle(NavObstacleId id) {
    if (!id.valid() || id.index >= _obstacles.size()) return false;
    Obstacle& o = _obstacles[id.index];
    if (!o.alive || o.generation != id.generation) return false;
    IndexObstacle(id.index, false);
    o.alive = false;
    // Raised on removal so ids still held elsewhere go stale. When the counter wraps it goes on
    // from 1, so a removed slot is not left at 0.
    if (++o.generation == 0) o.generation = 1;
    _freeObstacles.push_back(id.index);
    --_obstacleCount;
    return true;
}

bool NavGrid::MoveObstacle(NavObstacleId id, const NavBox& box) {
    if (!id.valid() || id.index >= _obstacles.size()) return false;
    Obstacle& o = _obstacles[id.index];
    if (!o.alive || o.generation != id.generation) return false;
    Obstacle prepared;
    Prepare(prepared, box);  // throws before anything changes
    // The order matters: unlist under the old tile range, then overwrite, then list under the new
    // one. Overwriting first would leave the index behind in tiles the box has left.
    IndexObstacle(id.index, false);
    // The generation stays, so the caller's id remains good after a move.
    prepared.generation = o.generation;
    prepared.alive = true;
    o = prepared;
    IndexObstacle(id.index, true);
    return true;
}

// ---------------------------------------------------------------- queries

bool NavGrid::SegmentClear(const glm::vec2& a, const glm::vec2& b, uint32_t areaMask, float* fraction) {
    const double ox = _settings.groundMinX, oz = _settings.groundMinZ;
    // The trace works in cell units and gives the part of the segment covered before a closed cell
    // stops it; 1 or more means it got to the end. `fraction` is capped at 1.
    const double t = nav::TraceSegment((a.x - ox) * _invCell, (a.y - oz) * _invCell, (b.x - ox) * _invCell,
                                       (b.y - oz) * _invCell, [&](int x, int z) { return CellOpen(x, z, areaMask); });
    if (fraction) *fraction = static_cast<float>(std::min(t, 1.0));
    return t >= 1;
}

bool NavGrid::SightClear(const glm::vec2& a, const glm::vec2& b, uint32_t areaMask) {
    // In cell units from the band's corner, which differ from a window's by whole cells only.
    const double ox = _settings.groundMinX, oz = _settings.groundMinZ;
    const double ax = (a.x - ox) * _invCell, az = (a.y - oz) * _invCell;
    const double bx = (b.x - ox) * _invCell, bz = (b.y - oz) * _invCell;
    // Across whichever lines it crosses fewer of, as the window does.
    if (std::fabs(bz - az) <= std::fabs(bx - ax))
        return nav::ClearAcrossLines(_cellsZ, _cellsX, ax, az, bx, bz, [&](int z, int x0, int x1) {
            for (int x = x0; x <= x1; ++x)
                if (!CellOpen(x, z, areaMask)) return false;
            return true;
        });
    // Steeper in z than in x: the same test with the two axes swapped, so the callback gets a
    // column and a span of rows. A segment 8 cells along x and 2 along z takes the branch above.
    return nav::ClearAcrossLines(_cellsX, _cellsZ, az, ax, bz, bx, [&](int x, int z0, int z1) {
        for (int z = z0; z <= z1; ++z)
            if (!CellOpen(x, z, areaMask)) return false;
        return true;
    });
}

// Returns `p` itself when its own cell is open. Otherwise it looks outward in square rings for the
// closest point of an open cell within `radius`, and gives nothing if there is none.
std::optional<glm::vec2> NavGrid::NearestInCells(const glm::vec2& p, float radius, uint32_t areaMask, uint8_t* area) {
    const glm::ivec2 c0 = CellOf(p.x, p.y);
    if (CellOpen(c0.x, c0.y, areaMask)) {
        if (area) *area = CellArea(c0.x, c0.y);
        return p;
    }
    const float cs = _settings.cellSize, inset = 1e-3f * cs;
    // One ring more than the radius spans, because `p` may stand anywhere in its cell. The cap
    // keeps the cast within an int for a huge radius.
    const int rings = static_cast<int>(std::min(std::ceil(radius * _invCell) + 1, 1e6f));
    float best = std::numeric_limits<float>::infinity();
    glm::vec2 bestPoint{0.0f};
    uint8_t bestArea = kNavNotWalkable;
    const auto visit = [&](int cx, int cz) {
        if (!CellInBand(cx, cz)) return;
        const uint8_t a = CellArea(cx, cz);
        if (a == kNavNotWalkable || !((areaMask >> a) & 1u)) return;
        const float x0 = _settings.groundMinX + static_cast<float>(cx) * cs;
        const float z0 = _settings.groundMinZ + static_cast<float>(cz) * cs;
        // The nearest point of the cell, pulled slightly inside so that CellOf puts it in this
        // cell and not the blocked neighbour. For a cell from 2.0 to 2.5 and p.x = 1.8 the result
        // is 2.0005.
        const glm::vec2 q{std::clamp(p.x, x0 + inset, x0 + cs - inset), std::clamp(p.y, z0 + inset, z0 + cs - inset)};
        const float d = glm::distance(p, q);
        if (d <= radius && d < best) {
            best = d;
            bestPoint = q;
            bestArea = a;
        }
    };
    for (int k = 1; k <= rings; ++k) {
        // Every cell of ring k is at least (k - 1) cells away from any point of the centre cell.
        if (static_cast<float>(k - 1) * cs > std::min(radius, best)) break;
        for (int x = c0.x - k; x <= c0.x + k; ++x) {
            visit(x, c0.y - k);
            visit(x, c0.y + k);
        }
        // The sides leave out their end cells, which the two rows above have already visited.
        for (int z = c0.y - k + 1; z <= c0.y + k - 1; ++z) {
            visit(c0.x - k, z);
            visit(c0.x + k, z);
        }
    }
    if (!std::isfinite(best)) return std::nullopt;
    if (area) *area = bestArea;
    return bestPoint;
}

std::optional<NavHit> NavGrid::FindNearest(const glm::vec3& position, float radius, uint32_t areaMask) {
    // The negated comparison refuses a NaN radius as well as a negative one.
    if (!Finite(position) || !(radius >= 0) || !std::isfinite(radius)) return std::nullopt;
    const glm::vec2 p{position.x, position.z};
    uint8_t area = kNavNotWalkable;
    const auto q = NearestInCells(p, radius, areaMask, &area);
    if (!q) return std::nullopt;
    return NavHit{{q->x, _settings.groundY, q->y}, glm::distance(p, *q), area};
}

// No value means the way is clear. A hit is where the segment stops: from x = 0 to x = 10 with t =
// 0.4 it is at 4, a distance of 4. Input that is not finite counts as blocked at the start.
std::optional<NavHit> NavGrid::Raycast(const glm::vec3& from, const glm::vec3& to, uint32_t areaMask) {
    if (!Finite(from) || !Finite(to)) return NavHit{from, 0, kNavNotWalkable};
    const glm::vec2 a{from.x, from.z}, b{to.x, to.z};
    float t = 1;
    if (SegmentClear(a, b, areaMask, &t)) return std::nullopt;
    const glm::vec2 hit = a + (b - a) * t;
    const glm::ivec2 c = CellOf(hit.x, hit.y);
    return NavHit{{hit.x, _settings.groundY, hit.y}, glm::distance(a, hit), CellArea(c.x, c.y)};
}

bool NavGrid::IsWalkable(const glm::vec3& position, uint32_t areaMask) {
    const glm::ivec2 c = CellOf(position.x, position.z);
    return CellOpen(c.x, c.y, areaMask);
}

// Unlike IsTileLive this may make or rebuild the tile under the position.
uint8_t NavGrid::AreaAt(const glm::vec3& position) {
    const glm::ivec2 c = CellOf(position.x, position.z);
    return CellArea(c.x, c.y);
}

// ---------------------------------------------------------------- paths

NavGrid::SearchWindow& NavGrid::CoverWindow(int x0, int z0, int x1, int z1, uint32_t areaMask) {
    // The count of searches doubles as the clock that tells which window was used last.
    ++_searches;
    // A window serves any search whose box it holds, but only for the same mask, since its cells
    // are open or closed for that mask alone.
    for (SearchWindow& w : _windows)
        if (w.valid && areaMask == w.mask && x0 >= w.x0 && z0 >= w.z0 && x1 < w.x0 + w.width && z1 < w.z0 + w.height) {
            w.lastUse = _searches;
            return w;
        }
    // Takes over the window used longer ago. The reference returned stays meaningful only until a
    // later call reuses that window.
    SearchWindow& w = _windows[0].lastUse <= _windows[1].lastUse ? _windows[0] : _windows[1];
    // Grow to the wider margin and to whole tiles, so the searches that follow nearby share it.
    const int grow = static_cast<int>(std::ceil((_settings.maxSearchMargin - _settings.searchMargin) * _invCell));
    const int n = _tileCells;
    // Rounds down to a tile's first cell, and x1 up to a tile's last: with 32 to a tile, 70
    // becomes 64 at the low end and 95 at the high end.
    x0 = std::max(0, x0 - grow) / n * n;
    z0 = std::max(0, z0 - grow) / n * n;
    x1 = std::min(_cellsX - 1, ((x1 + grow) / n + 1) * n - 1);
    if (_cellsX <= kWholeBandCells) {
        x0 = 0;
        x1 = _cellsX - 1;
    }
    z1 = std::min(_cellsZ - 1, (std::min(z1 + grow, _cellsZ - 1) / n + 1) * n - 1);
    w.x0 = x0;
    w.z0 = z0;
    w.width = x1 - x0 + 1;
    w.height = z1 - z0 + 1;
    w.mask = areaMask;
    // The cells must be in place before the two calls below, which work from the filled window.
    FillWindow(w.window, w.x0, w.z0, w.width, w.height, areaMask);
    w.window.RebuildColumns();
    w.search.Analyse(w.window);
    w.valid = true;
    w.lastUse = _searches;
    ++_windowsBuilt;
    return w;
}

void NavGrid::FillWindow(nav::Window& window, int x0, int z0, int width, int height, uint32_t areaMask) {
    // Cell x0 of the band lands in column 1 of the window and z0 in row 1, hence the + 1 in the
    // calls below. Cells no tile provides are left as Reset made them.
    window.Reset(width, height);
    const int n = _tileCells;
    const int x1 = x0 + width, z1 = z0 + height;  // exclusive
    for (int tz = z0 / n; tz <= (z1 - 1) / n; ++tz)
        for (int tx = x0 / n; tx <= (x1 - 1) / n; ++tx) {
            const Tile* t = TileAt(tx, tz);
            if (!t) continue;
            // The part of the tile inside the window, with the end exclusive, so the difference is
            // the number of cells to copy.
            const int cxa = std::max(x0, tx * n), cxb = std::min(x1, (tx + 1) * n);
            const int cza = std::max(z0, tz * n), czb = std::min(z1, (tz + 1) * n);
            // No area in this tile is outside the mask, so walkable and allowed mean the same here
            // and whole runs of row bits can be copied.
            if ((t->areas & ~areaMask) == 0) {
                for (int cz = cza; cz < czb; ++cz)
                    window.OrRowBits(cz - z0 + 1, cxa - x0 + 1,
                                     &t->rowBits[static_cast<size_t>((cz - tz * n) * _tileWords)], cxa - tx * n,
                                     cxb - cxa);
            } else {
                // An area this query may not use: cell by cell.
                for (int cz = cza; cz < czb; ++cz)
                    for (int cx = cxa; cx < cxb; ++cx) {
                        const uint8_t a = t->area[static_cast<size_t>((cz - tz * n) * n + cx - tx * n)];
                        if (a != kNavNotWalkable && ((areaMask >> a) & 1u)) window.SetOpen(cx - x0 + 1, cz - z0 + 1);
                    }
            }
        }
}

// Returns None only for input that is not finite or a start with no open cell near it. In other
// cases there is a path of at least two corners, Partial when it stops short of the goal asked
// for.
NavPathStatus NavGrid::FindPath(const glm::vec3& from, const glm::vec3& to, NavPath& out, uint32_t areaMask) {
    out.corners.clear();
    out.status = NavPathStatus::None;
    if (!Finite(from) || !Finite(to)) return out.status;
    const float cs = _settings.cellSize;
    glm::vec2 start{from.x, from.z};
    const glm::vec2 goal{to.x, to.z};
    glm::ivec2 sc = CellOf(start.x, start.y);
    if (!CellOpen(sc.x, sc.y, areaMask)) {
        // An agent pressed against a wall may stand a hair inside a blocked cell.
        const auto s = NearestInCells(start, std::max(2 * cs, _settings.walkableRadius + cs), areaMask, nullptr);
        if (!s) return out.status;
        start = *s;
        sc = CellOf(start.x, start.y);
    }

    bool partial = false;
    glm::vec2 target = goal;
    const float distance = glm::distance(start, goal);
    if (distance > _settings.maxSearchDistance) {
        // A goal beyond the reach is replaced by a point on the straight line to it: with a reach
        // of 100 and a goal 250 away, the point 0.4 of the way there. NavAgent searches again from
        // farther on to carry such a path further.
        target = start + (goal - start) * (_settings.maxSearchDistance / distance);
        partial = true;
    }
    // A goal on no walkable cell: the search ends at the nearest one it can reach.
    const glm::ivec2 tc = CellOf(target.x, target.y);
    if (!CellOpen(tc.x, tc.y, areaMask)) partial = true;

    // A straight way over open cells needs no search, nor the window one would be made in.
    _route.clear();
    if (CellOpen(tc.x, tc.y, areaMask) && SightClear(start, target, areaMask)) {
        _route.push_back(start);
        _route.push_back(target);
        return FinishPath(partial, out);
    }

    // The window: at least the box of both ends plus a margin, within the band.
    const float m = _settings.searchMargin;
    const glm::ivec2 lo = CellOf(std::min(start.x, target.x) - m, std::min(start.y, target.y) - m);
    const glm::ivec2 hi = CellOf(std::max(start.x, target.x) + m, std::max(start.y, target.y) + m);
    SearchWindow& sw = CoverWindow(std::max(lo.x, 0), std::max(lo.y, 0), std::min(hi.x, _cellsX - 1),
                                   std::min(hi.y, _cellsZ - 1), areaMask);
    const nav::Window& window = sw.window;
    // In window cell units from here on.
    const double ox = _settings.groundMinX + (sw.x0 - 1) * static_cast<double>(cs);
    const double oz = _settings.groundMinZ + (sw.z0 - 1) * static_cast<double>(cs);
    const auto local = [&](const glm::vec2& p) { return glm::dvec2((p.x - ox) * _invCell, (p.y - oz) * _invCell); };
    const auto world = [&](const glm::dvec2& p) {
        return glm::vec2(static_cast<float>(ox + p.x * cs), static_cast<float>(oz + p.y * cs));
    };
    const glm::dvec2 a = local(start), b = local(target);

    if (CellOpen(tc.x, tc.y, areaMask) && window.Clear(a.x, a.y, b.x, b.y)) {
        _route.push_back(start);
        _route.push_back(target);
    } else {
        // Leaves the route in _chain as cell numbers. Running out of nodes or finding no way both
        // come back as not reached, with the cell to end in instead.
        const nav::JumpSearch::Result result =
            sw.search.Run(sc.x - sw.x0 + 1, sc.y - sw.z0 + 1, b.x, b.y, _settings.maxSearchNodes, _chain);
        partial = partial || !result.reached;
        glm::dvec2 end = b;
        if (!result.reached) {
            // The point of the nearest reachable cell closest to the goal, a hair inside it.
            const double inset = 1e-3;
            end = {std::clamp(b.x, result.endX + inset, result.endX + 1 - inset),
                   std::clamp(b.y, result.endY + inset, result.endY + 1 - inset)};
        }
        // The route as points, each consecutive pair a line of open cells; a turning point that
        // carries on in the same direction is no turn.
        std::vector<glm::dvec2>& points = _points;
        points.clear();
        points.push_back(a);
        const int stride = window.width();
        // A cell number holds column and row together: the remainder by the stride is the column,
        // the quotient the row.
        for (size_t i = 0; i < _chain.size(); ++i) {
            const int cell = _chain[i];
            if (i > 0 && i + 1 < _chain.size()) {
                const int prev = _chain[i - 1], next = _chain[i + 1];
                const auto sign = [](int v) { return (v > 0) - (v < 0); };
                // Compares the direction into the cell with the direction out of it. Cells (3,3),
                // (5,5), (8,8) give (1,1) both times, so the middle one is dropped.
                if (sign(cell % stride - prev % stride) == sign(next % stride - cell % stride) &&
                    sign(cell / stride - prev / stride) == sign(next / stride - cell / stride))
                    continue;
            }
            points.push_back({cell % stride + 0.5, cell / stride + 0.5});
        }
        points.push_back(end);
        // Pull it straight: from each corner, on to the farthest point it can see (looked for by
        // halving, since what a corner sees of a route is nearly always a stretch from its start).
        _route.push_back(start);
        size_t anchor = 0;
        const size_t last = points.size() - 1;
        while (anchor < last) {
            const glm::dvec2& p = points[anchor];
            // `seen` starts at the next point without a test, as neighbours on the route are
            // joined by open cells. That also makes the loop advance at least one point each
            // round.
            size_t seen = anchor + 1, hidden = last + 1;
            if (window.Clear(p.x, p.y, points[last].x, points[last].y))
                seen = last;
            else
                hidden = last;
            // Keeps `seen` in view and `hidden` out of it until they are neighbours. From point 0
            // with 8 points beyond and sight as far as 5, it tries 4 (seen), 6 (hidden), 5 (seen)
            // and stops at 5.
            while (hidden - seen > 1) {
                const size_t mid = (seen + hidden) / 2;
                if (window.Clear(p.x, p.y, points[mid].x, points[mid].y))
                    seen = mid;
                else
                    hidden = mid;
            }
            anchor = seen;
            // The last point is left out here because the end is added once after the loop.
            if (anchor < last) _route.push_back(world(points[anchor]));
        }
        _route.push_back(world(end));
    }

    return FinishPath(partial, out);
}

NavPathStatus NavGrid::FinishPath(bool partial, NavPath& out) const {
    out.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    const float y = _settings.groundY;
    for (const glm::vec2& p : _route) {
        // Drops a point that falls on the one before it, so no leg has a length of nearly zero.
        if (!out.corners.empty() && glm::distance(glm::vec2(out.corners.back().x, out.corners.back().z), p) < 1e-5f)
            continue;
        out.corners.emplace_back(p.x, y, p.y);
    }
    // When start and goal coincide one corner is left; doubling it keeps a first and a last corner
    // for callers.
    if (out.corners.size() == 1) out.corners.push_back(out.corners.front());
    return out.status;
}

// ---------------------------------------------------------------- agents

uint64_t NavGrid::BucketOf(const glm::vec2& p) const {
    const float inv = 1.0f / _settings.agentCellSize;
    // Floor keeps buckets the same size on both sides of zero: with a size of 2, 0.5 is in bucket
    // 0 and -0.5 in bucket -1.
    return nav::PackCell(static_cast<int32_t>(std::floor(p.x * inv)), static_cast<int32_t>(std::floor(p.y * inv)));
}

// Puts the agent at the front of its bucket's list. The list runs through slot numbers rather than
// pointers, so it survives _agents growing; -1 ends it in both directions.
void NavGrid::LinkAgent(int slot) {
    AgentSlot& s = _agents[static_cast<size_t>(slot)];
    s.bucket = BucketOf(s.position);
    const int32_t head = _buckets.Find(s.bucket);
    s.prev = -1;
    s.next = head;
    if (head >= 0) _agents[static_cast<size_t>(head)].prev = slot;
    _buckets.Set(s.bucket, slot);
}

// Works from the stored bucket, not the position, which MoveAgent has already changed by then. A
// first agent hands the head to its successor, and the last one out erases the bucket.
void NavGrid::UnlinkAgent(int slot) {
    AgentSlot& s = _agents[static_cast<size_t>(slot)];
    if (s.prev >= 0) {
        _agents[static_cast<size_t>(s.prev)].next = s.next;
    } else if (s.next >= 0) {
        _buckets.Set(s.bucket, s.next);
    } else {
        _buckets.Erase(s.bucket);
    }
    if (s.next >= 0) _agents[static_cast<size_t>(s.next)].prev = s.prev;
    s.prev = s.next = -1;
}

// The slot returned is the agent's handle for the later calls and is reused after removal.
int NavGrid::AddAgent(NavAgent* agent, const glm::vec2& position, float radius) {
    int slot;
    if (_freeAgents.empty()) {
        slot = static_cast<int>(_agents.size());
        _agents.emplace_back();
    } else {
        slot = _freeAgents.back();
        _freeAgents.pop_back();
    }
    AgentSlot& s = _agents[static_cast<size_t>(slot)];
    s.agent = agent;
    s.position = position;
    s.radius = radius;
    LinkAgent(slot);
    ++_agentCount;
    // The reach of neighbour searches is built on this maximum. RemoveAgent does not lower it; too
    // large a value only makes them look at more agents.
    _maxAgentRadius = std::max(_maxAgentRadius, radius);
    return slot;
}

// Takes a slot that is in use. The null pointer is what marks it as free to EndFrame and the
// destructor, which walk over all slots.
void NavGrid::RemoveAgent(int slot) {
    UnlinkAgent(slot);
    _agents[static_cast<size_t>(slot)].agent = nullptr;
    _freeAgents.push_back(slot);
    --_agentCount;
}

void NavGrid::MoveAgent(int slot, const glm::vec2& position) {
    AgentSlot& s = _agents[static_cast<size_t>(slot)];
    s.position = position;
    // Most steps stay within a bucket and end here, with only the position stored.
    if (BucketOf(position) == s.bucket) return;
    UnlinkAgent(slot);
    LinkAgent(slot);
}

void NavGrid::EndFrame() {
    if (_agentCount == 0 || !std::isfinite(_settings.releaseDistance)) return;
    float rear = std::numeric_limits<float>::infinity();
    // The agent farthest back counts, walking or not, so one left standing holds the tiles ahead
    // of it.
    for (const AgentSlot& s : _agents)
        if (s.agent) rear = std::min(rear, s.position.y);
    const float behind = rear - _settings.releaseDistance;
    // With the rearmost agent at 100, a release distance of 30 and tiles of 16 from 0, the line is
    // at 70 in row 4, and rows 0 to 3 are let go.
    const int row = static_cast<int>(std::floor((behind - _settings.groundMinZ) / _settings.tileSize));
    // Only worth a look once the line has crossed a tile row or new tiles exist.
    if (row == _sweptRow && !_tilesSinceSweep) return;
    _sweptRow = row;
    _tilesSinceSweep = false;
    ReleaseTilesBehind(behind);
}

}  // namespace engine
