#pragma once
// The static colliders' grid: square columns over the x/z plane (the game is a field), hashed into
// a table of buckets so the world can run on without end. Entries keep their height too, so a
// query passes over what lies far below (blades hidden under the ground) without a shape test.
//
// An entry may carry a sphere (centre and radius) beside its extent, so the common exact test, a
// shape against a blade, reads the grid alone.
//
// Each entry is filed in the one column that holds its centre, so filing, moving and removing cost
// one bucket each, and a query never sees an entry twice. A query widens its rectangle by the
// largest half-size filed (kept exact by a histogram of sizes), so it misses nothing whose centre
// lies just outside. Entries wider than two columns go to a short list every query scans: the
// ground, buildings.
//
// Cost: a query pays for the columns its rectangle covers and the entries filed there, not for the
// entries elsewhere; a rectangle wider than the table scans the table once instead.
//
// Memory. A bucket is a chain of fixed blocks drawn from one pool and given back when they empty, so
// entries moving between columns (a field's rows moved ahead as the player advances) allocate
// nothing once the pool has held as many blocks as the busiest moment needed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/physics/collider.h"

namespace engine {

class Grid {
public:
    static constexpr uint32_t kNone = ~0u;

    struct Entry {
        float minX, minZ, maxX, maxZ;  // the entry's extent
        float minY, maxY;
        int32_t cx, cz;  // its column
        uint32_t id;
        uint32_t sizeBin;  // its bin in the size histogram; kNone when in the oversize list
        glm::vec4 sphere;  // centre and radius; the radius is negative when the entry is no sphere

        bool isSphere() const { return sphere.w >= 0; }

        // Without early outs: a query's border entries go either way, which branch prediction
        // cannot learn.
        bool Overlaps(const Bounds& b) const {
            return (maxX >= b.min.x) & (minX <= b.max.x) & (maxZ >= b.min.z) & (minZ <= b.max.z) & (maxY >= b.min.y) &
                   (minY <= b.max.y);
        }
    };

    explicit Grid(float cellSize = 1.0f);

    float cellSize() const { return _cell; }
    // Re-files every entry.
    void SetCellSize(float cellSize);

    static constexpr glm::vec4 kNoSphere{0, 0, 0, -1};

    // `id` is the caller's (dense, small): the grid keeps a table indexed by it. `sphere` is what
    // the entry carries (see above).
    void Insert(uint32_t id, const Bounds& bounds, const glm::vec4& sphere = kNoSphere);
    void Update(uint32_t id, const Bounds& bounds, const glm::vec4& sphere = kNoSphere);
    void Remove(uint32_t id);
    bool Contains(uint32_t id) const { return id < _where.size() && _where[id].bucket != kNone; }
    int size() const { return _count; }

    // visit(const Entry&) for each entry whose extent overlaps `area`. `visit` must not change the
    // grid.
    template <class Visit>
    void Query(const Bounds& area, const Visit& visit) const;

    // A round shape (segment a + axis·t, t in [0, 1], with a radius) as the sweep through grass asks
    // it. `inverse` is 1 / |axis|², or 0 for a sphere.
    struct RoundProbe {
        glm::vec3 a;
        glm::vec3 axis;
        float inverse;
        float radius;
    };
    // A block's share of a round query's answer. Bit i of `spheres`: the sphere (x, y, z, r)[i] of
    // entry ids[i] overlaps the probe (touching is not overlapping), whose closest point to its centre
    // is at t[i] along it. Bit i of `others`: entries[i] is no sphere, or one of the oversize list,
    // and its extent overlaps the area; the caller tests it.
    struct RoundHits {
        const Entry* entries;
        const uint32_t* ids;
        const float *x, *y, *z, *r, *t;
        uint32_t spheres;
        uint32_t others;
    };
    // Query's entries in Query's order (the bits of spheres | others, ascending), a block at a time,
    // with the sphere test done in the grid's own arrays: visit(const RoundHits&). Sphere entries it
    // misses are never visited, nor are the entries of the spheres it hits read. A block at a time
    // lets the caller fetch what it needs of all the hits before it works on the first. A column
    // the probe cannot reach is tested no further than its entries that are no sphere, and not read
    // at all while every entry filed in a column is a sphere.
    template <class Visit>
    void QueryRound(const Bounds& area, const RoundProbe& probe, const Visit& visit) const;

    int Column(float v) const;
    // The column an entry is filed in; false if absent or in the oversize list.
    bool ColumnOf(uint32_t id, int& cx, int& cz) const;
    int CountInColumn(int cx, int cz) const;
    int oversizeCount() const { return static_cast<int>(_oversize.size()); }
    // A box every entry lies within; false when empty. It grows as entries go further and starts
    // afresh when the grid empties.
    bool Occupied(Bounds& extent) const;
    float maxHalfSize() const { return _maxHalf; }
    int bucketCount() const { return static_cast<int>(_heads.size()); }
    // Blocks the pool has made, in use or free.
    int blockCount() const { return static_cast<int>(_blocks.size()); }

private:
    static constexpr uint32_t kOversize = kNone - 1;
    static constexpr int kBins = 32;  // size histogram over (0, cell]
    // Entries a block holds: a column of grass at the default cell size is one block or a few.
    static constexpr uint32_t kBlockEntries = 16;

    // Every block of a bucket's chain is full but its head, so filing and removing touch the head.
    // Beside the entries, the fields a round query tests, one array each, so the test of a block runs
    // over contiguous floats without a branch per entry.
    struct Block {
        std::array<Entry, kBlockEntries> entries;
        std::array<float, kBlockEntries> x{}, y{}, z{}, r{};  // the sphere; r negative when none
        std::array<int32_t, kBlockEntries> cx{}, cz{};
        std::array<uint32_t, kBlockEntries> ids{};
        uint32_t plain = 0;  // bit i: entry i is no sphere
        uint32_t count = 0;
        uint32_t next = kNone;
        // The column of entry 0, and the entries filed in another (bit i): a block of one column,
        // which is every block while the field is narrower than the table, is tested without
        // comparing each entry's column.
        int32_t homeX = 0, homeZ = 0;
        uint32_t strays = 0;

        void Set(uint32_t slot, const Entry& e) {
            entries[slot] = e;
            plain = (plain & ~(1u << slot)) | static_cast<uint32_t>(!e.isSphere()) << slot;
            x[slot] = e.sphere.x;
            y[slot] = e.sphere.y;
            z[slot] = e.sphere.z;
            r[slot] = e.sphere.w;
            cx[slot] = e.cx;
            cz[slot] = e.cz;
            ids[slot] = e.id;
            if (slot == 0) {
                homeX = e.cx;
                homeZ = e.cz;
                strays = 0;
                for (uint32_t i = 1; i < kBlockEntries; ++i)
                    strays |= static_cast<uint32_t>(cx[i] != homeX || cz[i] != homeZ) << i;
            } else {
                strays = (strays & ~(1u << slot)) | static_cast<uint32_t>((e.cx != homeX) | (e.cz != homeZ)) << slot;
            }
        }
        // The block's RoundHits for entries in column (x, z) (any column when `anyColumn`); `t` is
        // where the lanes' t go.
        RoundHits Round(int colX, int colZ, bool anyColumn, const Bounds& area, const RoundProbe& p, float* t) const;
    };

    struct Where {
        uint32_t bucket = kNone;  // or kOversize
        uint32_t block = kNone;
        uint32_t slot = 0;  // in the block, or in the oversize list
    };

    // Columns wrap onto a square table (side a power of two), so neighbouring columns share
    // nearby buckets and a field narrower than the table never puts two columns in one bucket.
    uint32_t Bucket(int cx, int cz) const {
        return (static_cast<uint32_t>(cx) & _mask) | ((static_cast<uint32_t>(cz) & _mask) << _shift);
    }
    Entry MakeEntry(uint32_t id, const Bounds& bounds, const glm::vec4& sphere) const;
    void Place(const Entry& e);
    void File(const Entry& e);  // into its bucket only
    uint32_t NewBlock();
    template <class Visit>
    void ForEachInBucket(uint32_t bucket, const Visit& visit) const;
    template <class Visit>
    void RoundInBucket(uint32_t bucket, int colX, int colZ, bool anyColumn, const Bounds& area, const RoundProbe& probe,
                       const Visit& visit) const;
    // The plain entries of column (x, z) whose extent meets the area: what a round query owes of a
    // column its probe cannot reach.
    template <class Visit>
    void PlainInBucket(uint32_t bucket, int colX, int colZ, const Bounds& area, const Visit& visit) const;
    void Extend(const Entry& e);
    void Unplace(uint32_t id);
    void CountSize(uint32_t bin, int delta);
    void Grow();

    float _cell = 1.0f;
    float _inverseCell = 1.0f;
    float _maxHalf = 0;
    int _count = 0;
    int _plainFiled = 0;           // entries that are no sphere, filed in a column
    uint32_t _mask = 0;            // table side − 1
    uint32_t _shift = 0;           // log2 of the table side
    std::vector<uint32_t> _heads;  // per bucket: its chain's first block, or kNone
    std::vector<Block> _blocks;
    std::vector<uint32_t> _freeBlocks;  // reserved as large as _blocks: giving back never allocates
    std::vector<Entry> _oversize;
    std::vector<Where> _where;
    std::array<int, kBins + 1> _sizes{};
    bool _hasExtent = false;
    Bounds _extent;
};

template <class Visit>
void Grid::ForEachInBucket(uint32_t bucket, const Visit& visit) const {
    for (uint32_t b = _heads[bucket]; b != kNone;) {
        const Block& block = _blocks[b];
        for (uint32_t i = 0; i < block.count; ++i) visit(block.entries[i]);
        b = block.next;
    }
}

template <class Visit>
void Grid::Query(const Bounds& area, const Visit& visit) const {
    for (const Entry& e : _oversize)
        if (e.Overlaps(area)) visit(e);
    if (_count == static_cast<int>(_oversize.size())) return;
    const int x0 = Column(area.min.x - _maxHalf), x1 = Column(area.max.x + _maxHalf);
    const int z0 = Column(area.min.z - _maxHalf), z1 = Column(area.max.z + _maxHalf);
    if (x1 < x0 || z1 < z0) return;
    const uint64_t columns = static_cast<uint64_t>(x1 - x0 + 1) * static_cast<uint64_t>(z1 - z0 + 1);
    if (columns > _heads.size()) {
        for (uint32_t bucket = 0; bucket < _heads.size(); ++bucket)
            ForEachInBucket(bucket, [&](const Entry& e) {
                if (e.Overlaps(area)) visit(e);
            });
        return;
    }
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            ForEachInBucket(Bucket(x, z), [&](const Entry& e) {
                if ((e.cx == x) & (e.cz == z) & e.Overlaps(area)) visit(e);
            });
}

namespace detail {
using GridI4 = int32_t __attribute__((vector_size(16)));
// Bit k: lane k is all ones.
inline uint32_t LaneBits(const GridI4& lanes) {
#if defined(__SSE__)
    return static_cast<uint32_t>(
        __builtin_ia32_movmskps(reinterpret_cast<float __attribute__((vector_size(16)))>(lanes)));
#else
    return static_cast<uint32_t>((lanes[0] & 1) | (lanes[1] & 2) | (lanes[2] & 4) | (lanes[3] & 8));
#endif
}

// A round probe's test of a group of spheres, four lanes (F, I) or as many as the caller's target
// has: the one arithmetic, in one order, of the grid's blocks and the near lists' lanes, so both
// agree to the bit. Filled and answered in place: a vector wider than four is no value to pass
// where the caller's target lacks it.
template <class F, class I>
struct RoundLanes {
    F ax, ay, az, vx, vy, vz, inv, radius, zero, one;

    void Set(const glm::vec3& a, const glm::vec3& axis, float inverse, float probeRadius) {
        for (uint32_t k = 0; k < sizeof(F) / sizeof(float); ++k) {
            ax[k] = a.x, ay[k] = a.y, az[k] = a.z;
            vx[k] = axis.x, vy[k] = axis.y, vz[k] = axis.z;
            inv[k] = inverse, radius[k] = probeRadius, zero[k] = 0.0f, one[k] = 1.0f;
        }
    }
    // `hit`: the lanes whose sphere (px, py, pz, pr; pr negative for none) the probe overlaps;
    // `t`: each lane's closest point along the probe, in [0, 1].
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((always_inline))
#endif
    void
    Test(const F& px, const F& py, const F& pz, const F& pr, F& t, I& hit) const {
        t = ((px - ax) * vx + (py - ay) * vy + (pz - az) * vz) * inv;
        const I below = t < zero;
        t = reinterpret_cast<F>(reinterpret_cast<I>(t) & ~below);
        const I above = one < t;
        t = reinterpret_cast<F>((reinterpret_cast<I>(one) & above) | (reinterpret_cast<I>(t) & ~above));
        const F dx = (ax + vx * t) - px, dy = (ay + vy * t) - py, dz = (az + vz * t) - pz;
        const F reach = radius + pr;
        hit = (pr >= zero) & ((dx * dx + dy * dy + dz * dz) < reach * reach);
    }
};
}  // namespace detail

#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline Grid::RoundHits
Grid::Block::Round(int colX, int colZ, bool anyColumn, const Bounds& area, const RoundProbe& p, float* tOut) const {
    const uint32_t filled = (1u << count) - 1u;
    RoundHits hits{entries.data(), ids.data(), x.data(), y.data(), z.data(), r.data(), tOut, 0, 0};
    uint32_t mask = 0, inColumn = 0;
    if ((plain & filled) == filled) {
        // No sphere here (capsule blades): the extent test alone.
        for (uint32_t i = 0; i < count; ++i) {
            const Entry& e = entries[i];
            mask |= static_cast<uint32_t>((anyColumn | ((e.cx == colX) & (e.cz == colZ))) & e.Overlaps(area)) << i;
        }
        hits.others = mask;
        return hits;
    }
    // Four lanes at a time in the compilers' vector types (SSE here, wasm SIMD or scalar code in the
    // browser): no branch per entry, which the border of a query would make unpredictable.
    using F4 = float __attribute__((vector_size(16)));
    using I4 = detail::GridI4;
    using detail::LaneBits;
    const auto load = [](const auto* from, auto& to) { std::memcpy(&to, from, sizeof to); };
    detail::RoundLanes<F4, I4> lanes;
    lanes.Set(p.a, p.axis, p.inverse, p.radius);
    const I4 colXs = {colX, colX, colX, colX}, colZs = {colZ, colZ, colZ, colZ};
    const bool whole = anyColumn | (((strays & filled) == 0) & (homeX == colX) & (homeZ == colZ));
    if (whole) inColumn = ~0u;
    for (uint32_t i = 0; i < kBlockEntries; i += 4) {
        F4 px, py, pz, pr;
        I4 qx, qz;
        load(&x[i], px);
        load(&y[i], py);
        load(&z[i], pz);
        load(&r[i], pr);
        F4 t;
        I4 hit;
        lanes.Test(px, py, pz, pr, t, hit);
        std::memcpy(tOut + i, &t, sizeof t);
        if (!whole) {
            load(&cx[i], qx);
            load(&cz[i], qz);
            const I4 in = (qx == colXs) & (qz == colZs);
            hit &= in;
            inColumn |= LaneBits(in) << i;
        }
        mask |= LaneBits(hit) << i;
    }
    hits.spheres = mask & filled;
    // The rare entries that are no sphere (a capsule blade, a box) take the extent test one by one.
    for (uint32_t rest = plain & inColumn & filled; rest; rest &= rest - 1) {
        const uint32_t i = static_cast<uint32_t>(__builtin_ctz(rest));
        hits.others |= static_cast<uint32_t>(entries[i].Overlaps(area)) << i;
    }
    return hits;
}

template <class Visit>
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline void
Grid::RoundInBucket(uint32_t bucket, int colX, int colZ, bool anyColumn, const Bounds& area, const RoundProbe& probe,
                    const Visit& visit) const {
    float t[kBlockEntries];
    for (uint32_t b = _heads[bucket]; b != kNone;) {
        const Block& block = _blocks[b];
        const RoundHits hits = block.Round(colX, colZ, anyColumn, area, probe, t);
        if (hits.spheres | hits.others) visit(hits);
        b = block.next;
    }
}

template <class Visit>
void Grid::PlainInBucket(uint32_t bucket, int colX, int colZ, const Bounds& area, const Visit& visit) const {
    for (uint32_t b = _heads[bucket]; b != kNone;) {
        const Block& block = _blocks[b];
        RoundHits hits{block.entries.data(),
                       block.ids.data(),
                       block.x.data(),
                       block.y.data(),
                       block.z.data(),
                       block.r.data(),
                       nullptr,
                       0,
                       0};
        for (uint32_t rest = block.plain & ((1u << block.count) - 1u); rest; rest &= rest - 1) {
            const uint32_t i = static_cast<uint32_t>(__builtin_ctz(rest));
            const Entry& e = block.entries[i];
            hits.others |= static_cast<uint32_t>((e.cx == colX) & (e.cz == colZ) & e.Overlaps(area)) << i;
        }
        if (hits.others) visit(hits);
        b = block.next;
    }
}

template <class Visit>
void Grid::QueryRound(const Bounds& area, const RoundProbe& probe, const Visit& visit) const {
    for (const Entry& e : _oversize)
        if (e.Overlaps(area)) visit(RoundHits{&e, &e.id, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1});
    if (_count == static_cast<int>(_oversize.size())) return;
    const int x0 = Column(area.min.x - _maxHalf), x1 = Column(area.max.x + _maxHalf);
    const int z0 = Column(area.min.z - _maxHalf), z1 = Column(area.max.z + _maxHalf);
    if (x1 < x0 || z1 < z0) return;
    const uint64_t columns = static_cast<uint64_t>(x1 - x0 + 1) * static_cast<uint64_t>(z1 - z0 + 1);
    if (columns > _heads.size()) {
        for (uint32_t bucket = 0; bucket < _heads.size(); ++bucket)
            RoundInBucket(bucket, 0, 0, true, area, probe, visit);
        return;
    }
    // A column the probe cannot reach holds no sphere it overlaps. Why: what is filed in column
    // (x, z) has its extent's centre in the column and its half size, counting a sphere's reach
    // from that centre (MakeEntry), at most _maxHalf, so it lies within the column's square widened
    // by _maxHalf, and that square within `corner` of the column's middle. The probe is the segment
    // a + axis·t, t in [0, 1] (the lanes clamp t, whatever `inverse` says), grown by its radius; in
    // x/z no point of it comes nearer the middle than the flat segment does, less the radius. So
    // when the flat segment keeps further than radius + corner from the middle, no sphere of the
    // column comes within the radius plus its own. `slack` keeps that true of the lanes' rounded
    // arithmetic, and of this test's, however far from the origin the field has gone.
    const float half = 0.5f * _cell;
    const float corner = (half + _maxHalf) * 1.41422f;
    const float vx = probe.axis.x, vz = probe.axis.z;
    const float flat2 = vx * vx + vz * vz;
    const float flatInverse = flat2 > 0 ? 1.0f / flat2 : 0.0f;
    const float span = std::max(std::max(std::abs(probe.a.x), std::abs(probe.a.x + vx)),
                                std::max(std::abs(probe.a.z), std::abs(probe.a.z + vz)));
    const float slack = 1e-5f * (span + probe.radius + corner + _cell);
    const float far = probe.radius + corner + slack;
    const float far2 = far * far;
    const bool spheresOnly = _plainFiled == 0;
    const auto reaches = [&](int x, int z) {
        const float px = (static_cast<float>(x) * _cell + half) - probe.a.x;
        const float pz = (static_cast<float>(z) * _cell + half) - probe.a.z;
        const float t = std::clamp((px * vx + pz * vz) * flatInverse, 0.0f, 1.0f);
        const float dx = px - vx * t, dz = pz - vz * t;
        return !(dx * dx + dz * dz >= far2);
    };
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            if (reaches(x, z))
                RoundInBucket(Bucket(x, z), x, z, false, area, probe, visit);
            else if (!spheresOnly)
                PlainInBucket(Bucket(x, z), x, z, area, visit);
        }
}

}  // namespace engine
