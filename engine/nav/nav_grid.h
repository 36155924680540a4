#pragma once
// NavGrid: where agents can walk, as a grid of cells built in tiles around them as the world
// advances. A service of one engine::World (World::Emplace<NavGrid>(world, settings)).
//
// Index: settings · obstacles · queries (paths, nearest point, line of sight) · tiles · agents.
//
// The walkable world is a ground band, bounded across x and endless along +z, minus the box
// footprints of obstacles. A cell is walkable only when no obstacle footprint overlaps it at all,
// so a straight line through walkable cells never crosses a footprint. Cells carry an area:
// kNavNotWalkable (0) or kNavWalkable (1) by default; an obstacle may paint another area (2..31)
// that only agents and queries whose area mask includes it may use.
#include <glm/glm.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/nav/cell_map.h"
#include "engine/nav/nav_search.h"

namespace engine {

class World;
class NavAgent;

constexpr uint8_t kNavNotWalkable = 0;
constexpr uint8_t kNavWalkable = 1;
constexpr uint32_t kNavAllAreas = ~uint32_t{0};
// The mask that lets a query or an agent use one area.
constexpr uint32_t NavAreaMask(uint8_t area) { return uint32_t{1} << area; }

// ---------------------------------------------------------------- settings

struct NavGridSettings {
    float cellSize = 0.5f;
    float tileSize = 32.0f;  // a whole number of cells, at most 256
    // The ground band on the plane y = groundY.
    float groundMinX = -50.0f;
    float groundMaxX = 50.0f;
    float groundMinZ = -50.0f;
    float groundMaxZ = std::numeric_limits<float>::infinity();
    float groundY = 0.0f;
    // Obstacles grow and the ground's edges shrink by this much, to keep bodies off walls.
    float walkableRadius = 0.0f;
    // Tiles whose far edge is this far behind the rearmost agent are dropped.
    float releaseDistance = 64.0f;
    // A path may leave the box of its two ends by at least `searchMargin`. A new search window
    // reaches `maxSearchMargin` beyond them (to whole tiles), so later searches nearby share it.
    float searchMargin = 8.0f;
    float maxSearchMargin = 32.0f;
    // A goal farther than this gives a partial path toward it; agents extend it as they walk.
    float maxSearchDistance = 96.0f;
    // Turning points one search may expand before it settles for the nearest it has reached.
    int maxSearchNodes = 4096;
    // Cell of the spatial hash that keeps agents apart; about twice the largest agent radius.
    float agentCellSize = 2.0f;
};

// ---------------------------------------------------------------- obstacles

// The footprint of a box: its centre, its full size (y is ignored) and its turn about +y.
struct NavBox {
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    float yawDegrees = 0.0f;
    uint8_t area = kNavNotWalkable;
};

// A handle that goes stale once its obstacle is removed.
struct NavObstacleId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: no obstacle
    bool valid() const { return generation != 0; }
    friend bool operator==(NavObstacleId a, NavObstacleId b) {
        return a.index == b.index && a.generation == b.generation;
    }
};

// ---------------------------------------------------------------- queries

enum class NavPathStatus {
    None,      // no walkable cell at or near the start
    Partial,   // ends at the reachable point nearest the goal (or toward a goal out of range)
    Complete,  // ends at the goal
};

struct NavPath {
    NavPathStatus status = NavPathStatus::None;
    std::vector<glm::vec3> corners;  // start, turning points, end; on the ground plane
    float Length() const;
};

struct NavHit {
    glm::vec3 position{0.0f};
    float distance = 0.0f;
    uint8_t area = kNavNotWalkable;
};

class NavGrid {
public:
    // Throws std::invalid_argument naming the first setting that makes no sense.
    explicit NavGrid(World& world, const NavGridSettings& settings = {});
    ~NavGrid();
    NavGrid(const NavGrid&) = delete;
    NavGrid& operator=(const NavGrid&) = delete;

    const NavGridSettings& settings() const { return _settings; }
    World& world() const { return *_world; }

    // ---- obstacles (throw std::invalid_argument for a footprint that is not finite and positive,
    // or an area above 31). Tiles under a change are rebuilt when next needed, and so is a search
    // window over them: an obstacle that moves every frame among agents is better made an agent.
    NavObstacleId AddObstacle(const NavBox& box);
    // False for a stale or unknown handle.
    bool RemoveObstacle(NavObstacleId id);
    // Gives a registered obstacle a new footprint; false, and nothing changes, for a stale handle.
    bool MoveObstacle(NavObstacleId id, const NavBox& box);
    int obstacleCount() const { return _obstacleCount; }
    // Rises whenever the walkable area changes; agents re-check their paths against it.
    uint64_t version() const { return _version; }

    // ---- queries (each builds the tiles it touches; none allocates once buffers have grown)
    // A* on the grid, smoothed by line of sight into straight segments. Fills `out` (reusing its
    // storage) and gives its status. A start a hair off the walkable area (an agent pressed to a
    // wall) begins at the nearest walkable point within two cells.
    NavPathStatus FindPath(const glm::vec3& from, const glm::vec3& to, NavPath& out, uint32_t areaMask = kNavAllAreas);
    // The walkable point nearest `position` no farther than `radius` (a circle on the ground).
    std::optional<NavHit> FindNearest(const glm::vec3& position, float radius, uint32_t areaMask = kNavAllAreas);
    // The first point where the segment leaves the walkable area; none when all of it is walkable.
    std::optional<NavHit> Raycast(const glm::vec3& from, const glm::vec3& to, uint32_t areaMask = kNavAllAreas);
    bool IsWalkable(const glm::vec3& position, uint32_t areaMask = kNavAllAreas);
    uint8_t AreaAt(const glm::vec3& position);

    // ---- tiles
    int liveTileCount() const { return _liveTiles; }
    // Path searches share an analysed window (one of two) until a search falls outside it or the
    // walkable area under it changes; then one is rebuilt, which costs about as much as a few
    // hundred searches.
    uint64_t searchWindowsBuilt() const { return _windowsBuilt; }
    uint64_t tilesBuilt() const { return _tilesBuilt; }
    bool IsTileLive(const glm::vec3& position) const;
    // Drops every tile whose far edge lies behind `z` (done each frame behind the rearmost agent).
    void ReleaseTilesBehind(float z);

    // ---- agents
    int agentCount() const { return _agentCount; }

private:
    friend class NavAgent;

    struct Obstacle {
        NavBox box;
        glm::vec2 center{0.0f}, axisX{1, 0}, axisZ{0, 1}, half{0.0f};  // grown by walkableRadius
        glm::ivec2 tileMin{0}, tileMax{-1};
        uint32_t generation = 1;
        bool alive = false;
    };
    struct Tile {
        int32_t tx = 0, tz = 0;
        bool dirty = false;
        bool live = false;
        uint32_t areas = 0;             // bit per area among its walkable cells
        std::vector<uint8_t> area;      // row by row (z), then x
        std::vector<uint64_t> rowBits;  // walkable bits for every walkable area
    };
    // An analysed window, its place in cells, the mask it was filled for, and whether the ground
    // under it is still what it was filled with.
    struct SearchWindow {
        nav::Window window;
        nav::JumpSearch search;
        int x0 = 0, z0 = 0, width = 0, height = 0;
        uint32_t mask = 0;
        bool valid = false;
        uint64_t lastUse = 0;
    };
    // An agent as the separation hash sees it.
    struct AgentSlot {
        NavAgent* agent = nullptr;
        glm::vec2 position{0.0f};
        float radius = 0.0f;
        uint64_t bucket = 0;
        int32_t prev = -1, next = -1;
    };

    // cells and tiles
    glm::ivec2 CellOf(float x, float z) const;
    bool CellInBand(int cx, int cz) const;
    Tile* TileAt(int tx, int tz);  // builds it when needed; null outside the band
    const Tile* FindTile(int tx, int tz) const;
    uint8_t CellArea(int cx, int cz);
    bool CellOpen(int cx, int cz, uint32_t areaMask) {
        const uint8_t a = CellArea(cx, cz);
        return a != kNavNotWalkable && ((areaMask >> a) & 1u);
    }
    void BuildTile(Tile& tile);
    void RasterizeObstacle(Tile& tile, const Obstacle& o) const;
    void IndexObstacle(uint32_t index, bool add);
    void Prepare(Obstacle& o, const NavBox& box) const;
    void ReleaseTile(int index);
    // Spare tiles and search windows for steady play, made with the grid (see the constructor).
    void PrepareSpares();
    bool SegmentClear(const glm::vec2& a, const glm::vec2& b, uint32_t areaMask, float* fraction = nullptr);
    // A search window's line of sight (nav::Window::Clear), asked of the grid's cells themselves.
    bool SightClear(const glm::vec2& a, const glm::vec2& b, uint32_t areaMask);
    // A window covering cells [x0, x1] × [z0, z1] for `areaMask`: one kept from earlier searches
    // when it does, else the least recently used one rebuilt.
    // The route found (_route) as `out`'s corners on the ground plane, and its status.
    NavPathStatus FinishPath(bool partial, NavPath& out) const;
    SearchWindow& CoverWindow(int x0, int z0, int x1, int z1, uint32_t areaMask);
    void FillWindow(nav::Window& window, int x0, int z0, int width, int height, uint32_t areaMask);
    std::optional<glm::vec2> NearestInCells(const glm::vec2& p, float radius, uint32_t areaMask, uint8_t* area);

    // agents
    int AddAgent(NavAgent* agent, const glm::vec2& position, float radius);
    void RemoveAgent(int slot);
    void MoveAgent(int slot, const glm::vec2& position);
    uint64_t BucketOf(const glm::vec2& p) const;
    void LinkAgent(int slot);
    void UnlinkAgent(int slot);
    // Calls fn(other) for each other agent in the buckets within `range` of `slot`'s position.
    template <class Fn>
    void ForEachAgentNear(int slot, float range, Fn&& fn) const;
    void EndFrame();

    World* _world;
    NavGridSettings _settings;
    float _invCell = 2.0f;
    int _tileCells = 64;
    int _tileShift = 6;  // log2 of _tileCells when it is a power of two, else -1
    int _tileWords = 1;
    int _cellsX = 0;  // cells across the band
    int _cellsZ = 0;  // cells along it (large when endless)
    int _tilesX = 0;
    // The walkable band after shrinking by walkableRadius, in world units.
    float _bandMinX = 0, _bandMaxX = 0, _bandMinZ = 0, _bandMaxZ = 0;

    std::vector<Obstacle> _obstacles;
    std::vector<uint32_t> _freeObstacles;
    // The obstacles over each tile: the tile's key to its list in _tileLists. A list left empty goes
    // back to _freeTileLists with its room, so obstacles that move along with the run (a row of
    // buildings leaping ahead) allocate nothing once the lists have grown.
    nav::CellMap _obstaclesByTile;
    std::vector<std::vector<uint32_t>> _tileLists;
    std::vector<int32_t> _freeTileLists;
    int _obstacleCount = 0;
    uint64_t _version = 1;

    std::vector<Tile> _tiles;
    std::vector<int> _freeTiles;
    nav::CellMap _tileIndex;
    int _liveTiles = 0;
    uint64_t _tilesBuilt = 0;
    // The last tile looked up, since neighbouring cells nearly always share one.
    int _lastTile = -1;
    uint64_t _lastTileKey = ~uint64_t{0};

    // Two, so agents in two places (or with two masks) do not rebuild each other's all the time.
    SearchWindow _windows[2];
    uint64_t _searches = 0;
    uint64_t _windowsBuilt = 0;
    std::vector<int> _chain;
    std::vector<glm::vec2> _route;
    std::vector<glm::dvec2> _points;
    int _sweptRow = std::numeric_limits<int>::min();
    bool _tilesSinceSweep = false;

    std::vector<AgentSlot> _agents;
    std::vector<int> _freeAgents;
    nav::CellMap _buckets;  // bucket key -> first slot
    int _agentCount = 0;
    float _maxAgentRadius = 0.0f;

    std::shared_ptr<NavGrid*> _self;  // lets the world's frame hook outlive a grid safely
};

template <class Fn>
void NavGrid::ForEachAgentNear(int slot, float range, Fn&& fn) const {
    const AgentSlot& s = _agents[static_cast<size_t>(slot)];
    const float inv = 1.0f / _settings.agentCellSize;
    const int x0 = static_cast<int>(std::floor((s.position.x - range) * inv));
    const int x1 = static_cast<int>(std::floor((s.position.x + range) * inv));
    const int z0 = static_cast<int>(std::floor((s.position.y - range) * inv));
    const int z1 = static_cast<int>(std::floor((s.position.y + range) * inv));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            for (int32_t i = _buckets.Find(nav::PackCell(x, z)); i >= 0; i = _agents[static_cast<size_t>(i)].next)
                if (i != slot) fn(i);
}

}  // namespace engine
