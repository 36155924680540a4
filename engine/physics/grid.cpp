/*
 * Files entries in a hash table of buckets, by the x and z column their extent's middle lies in.
 * Each bucket is a chain of blocks; entries too large for a cell, or not finite, go to a separate
 * list. Place and Unplace put entries in and take them out for Insert, Update and Remove, and
 * _where holds each id's present spot, so moving an entry means updating its record too.
 */
#include "engine/physics/grid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
constexpr uint32_t kFirstSide = 16;  // 16 × 16 buckets
// Columns far past any playable distance still hash; this only keeps the arithmetic in range.
constexpr float kColumnLimit = 1 << 30;
}  // namespace

Grid::Grid(float cellSize) {
    _heads.assign(kFirstSide * kFirstSide, kNone);
    _mask = kFirstSide - 1;
    // The side is a power of two, with _mask = side - 1 and side = 1 << _shift; Grow moves them on
    // together. SetCellSize comes last because it walks _heads.
    _shift = 4;
    SetCellSize(cellSize);
}

int Grid::Column(float v) const {
    const float c = std::floor(v * _inverseCell);
    // Negated so that NaN lands on the limit too: converting NaN or an out-of-range float to int
    // is undefined.
    if (!(c > -kColumnLimit)) return -static_cast<int>(kColumnLimit);
    if (!(c < kColumnLimit)) return static_cast<int>(kColumnLimit);
    return static_cast<int>(c);
}

void Grid::SetCellSize(float cellSize) {
    if (!(cellSize > 0) || !std::isfinite(cellSize)) {
        log::Error("Grid: the cell size must be a positive number, not {}; keeping {}", cellSize, _cell);
        return;
    }
    // The entries are copied out first, since their blocks are reused while they are filed again.
    std::vector<Entry> all;
    all.reserve(static_cast<size_t>(_count));
    for (uint32_t bucket = 0; bucket < _heads.size(); ++bucket)
        ForEachInBucket(bucket, [&](const Entry& e) { all.push_back(e); });
    std::fill(_heads.begin(), _heads.end(), kNone);
    _freeBlocks.clear();
    for (uint32_t b = static_cast<uint32_t>(_blocks.size()); b-- > 0;) _freeBlocks.push_back(b);
    // Oversize entries go round again too: a larger cell may now hold them.
    all.insert(all.end(), _oversize.begin(), _oversize.end());
    _oversize.clear();
    _sizes.fill(0);
    _maxHalf = 0;
    _count = 0;
    _plainFiled = 0;
    for (auto& w : _where) w = Where{};
    _cell = cellSize;
    _inverseCell = 1.0f / cellSize;
    for (const Entry& e : all) {
        Bounds b;
        b.min = glm::vec3(e.minX, e.minY, e.minZ);
        b.max = glm::vec3(e.maxX, e.maxY, e.maxZ);
        Insert(e.id, b, e.sphere);
    }
}

Grid::Entry Grid::MakeEntry(uint32_t id, const Bounds& bounds, const glm::vec4& sphere) const {
    Entry e;
    e.sphere = sphere;
    e.minX = bounds.min.x;
    e.minZ = bounds.min.z;
    e.maxX = bounds.max.x;
    e.maxZ = bounds.max.z;
    e.minY = bounds.min.y;
    e.maxY = bounds.max.y;
    e.id = id;
    const float midX = (e.minX + e.maxX) * 0.5f, midZ = (e.minZ + e.maxZ) * 0.5f;
    float half = std::max(e.maxX - e.minX, e.maxZ - e.minZ) * 0.5f;
    // A sphere counts as far as it reaches from the extent's centre, should it stick out: a round
    // query passes over columns by that size (QueryRound).
    if (e.isSphere())
        half = std::max({half, std::abs(sphere.x - midX) + sphere.w, std::abs(sphere.z - midZ) + sphere.w});
    // A bin of kNone is what sends an entry to the oversize list in Place; its column of 0, 0
    // means nothing. An entry in a bucket thus reaches at most one cell from its middle.
    if (!std::isfinite(half) || !std::isfinite(midX) || !std::isfinite(midZ) || half > _cell) {
        e.cx = e.cz = 0;
        e.sizeBin = kNone;
        return e;
    }
    e.cx = Column(midX);
    e.cz = Column(midZ);
    // Rounded up, so that the size CountSize derives from the bin does not understate the entry; a
    // half of one full cell gives kBins.
    e.sizeBin = static_cast<uint32_t>(std::clamp(static_cast<int>(std::ceil(half * kBins * _inverseCell)), 0, kBins));
    return e;
}

void Grid::CountSize(uint32_t bin, int delta) {
    _sizes[bin] += delta;
    const float half = static_cast<float>(bin) * _cell / kBins;
    if (delta > 0) {
        _maxHalf = std::max(_maxHalf, half);
    } else if (_sizes[bin] == 0 && half >= _maxHalf) {
        // Only emptying the largest bin in use can lower the maximum, so the search downward is
        // kept for that case. With no bin in use it ends at 0.
        int top = kBins;
        while (top > 0 && _sizes[static_cast<size_t>(top)] == 0) --top;
        _maxHalf = static_cast<float>(top) * _cell / kBins;
    }
}

void Grid::Place(const Entry& e) {
    if (e.id >= _where.size()) _where.resize(std::max<size_t>(e.id + 1, _where.size() * 2));
    Where& w = _where[e.id];
    if (e.sizeBin == kNone) {
        w.bucket = kOversize;
        w.slot = static_cast<uint32_t>(_oversize.size());
        _oversize.push_back(e);
    } else {
        File(e);
        CountSize(e.sizeBin, +1);
    }
    ++_count;
    Extend(e);
}

uint32_t Grid::NewBlock() {
    if (_freeBlocks.empty()) {
        _blocks.emplace_back();
        // Any block may be freed later, so room is made here and Unplace need not allocate to give
        // one back.
        _freeBlocks.reserve(_blocks.capacity());
        return static_cast<uint32_t>(_blocks.size() - 1);
    }
    const uint32_t b = _freeBlocks.back();
    _freeBlocks.pop_back();
    return b;
}

void Grid::File(const Entry& e) {
    const uint32_t bucket = Bucket(e.cx, e.cz);
    uint32_t head = _heads[bucket];
    // Only the head block of a chain may be part full, so a new block goes in front. Unplace keeps
    // to this by taking its filler from the head.
    if (head == kNone || _blocks[head].count == kBlockEntries) {
        const uint32_t fresh = NewBlock();
        _blocks[fresh].count = 0;
        _blocks[fresh].next = head;
        _heads[bucket] = head = fresh;
    }
    // Taken only now, as NewBlock may move the blocks in memory.
    Block& block = _blocks[head];
    _where[e.id] = Where{bucket, head, block.count};
    block.Set(block.count++, e);
    _plainFiled += !e.isSphere();
}

void Grid::Extend(const Entry& e) {
    const Bounds b{glm::vec3(e.minX, e.minY, e.minZ), glm::vec3(e.maxX, e.maxY, e.maxZ)};
    // One NaN or infinite bound makes the sum non-finite, so such an entry never spoils the
    // extent.
    if (!std::isfinite(b.min.x + b.min.y + b.min.z + b.max.x + b.max.y + b.max.z)) return;
    if (!_hasExtent) {
        _extent = b;
        _hasExtent = true;
    } else {
        _extent.min = glm::min(_extent.min, b.min);
        _extent.max = glm::max(_extent.max, b.max);
    }
}

void Grid::Unplace(uint32_t id) {
    const Where w = _where[id];
    if (w.bucket == kOversize) {
        if (w.slot + 1 != _oversize.size()) {
            _oversize[w.slot] = _oversize.back();
            _where[_oversize[w.slot].id].slot = w.slot;
        }
        _oversize.pop_back();
    } else {
        // The chain's last filed entry, at its head, fills the hole.
        Block& at = _blocks[w.block];
        // The leaving entry's bin and kind must be read before its slot is overwritten.
        CountSize(at.entries[w.slot].sizeBin, -1);
        _plainFiled -= !at.entries[w.slot].isSphere();
        const uint32_t headIndex = _heads[w.bucket];
        Block& head = _blocks[headIndex];
        const uint32_t last = head.count - 1;
        if (headIndex != w.block || last != w.slot) {
            at.Set(w.slot, head.entries[last]);
            _where[at.entries[w.slot].id] = Where{w.bucket, w.block, w.slot};
        }
        if (--head.count == 0) {
            _heads[w.bucket] = head.next;
            _freeBlocks.push_back(headIndex);
        }
    }
    _where[id] = Where{};
    // The next entry then starts the extent afresh instead of widening the old one.
    if (--_count == 0) _hasExtent = false;
}

void Grid::Insert(uint32_t id, const Bounds& bounds, const glm::vec4& sphere) {
    if (Contains(id)) {
        Update(id, bounds, sphere);
        return;
    }
    Place(MakeEntry(id, bounds, sphere));
    // Oversize entries take no bucket and are left out. The first table, with 16 × 16 = 256
    // buckets, grows once an insert leaves more than 512 entries filed.
    if (_count - static_cast<int>(_oversize.size()) > static_cast<int>(_heads.size()) * 2) Grow();
}

void Grid::Update(uint32_t id, const Bounds& bounds, const glm::vec4& sphere) {
    if (!Contains(id)) {
        Insert(id, bounds, sphere);
        return;
    }
    const Entry e = MakeEntry(id, bounds, sphere);
    Where& w = _where[id];
    if (e.sizeBin != kNone && w.bucket != kOversize) {
        Block& block = _blocks[w.block];
        const Entry& old = block.entries[w.slot];
        if (old.cx == e.cx && old.cz == e.cz) {
            // Same column: refresh the extent where it lies.
            if (old.sizeBin != e.sizeBin) {
                CountSize(old.sizeBin, -1);
                CountSize(e.sizeBin, +1);
            }
            // `old` refers to the slot that Set overwrites, so the counts are settled first.
            _plainFiled += static_cast<int>(!e.isSphere()) - static_cast<int>(!old.isSphere());
            block.Set(w.slot, e);
            Extend(e);
            return;
        }
    }
    Unplace(id);
    Place(e);
}

void Grid::Remove(uint32_t id) {
    if (Contains(id)) Unplace(id);
}

void Grid::Grow() {
    std::vector<Entry> all;
    all.reserve(static_cast<size_t>(_count));
    for (uint32_t bucket = 0; bucket < _heads.size(); ++bucket)
        ForEachInBucket(bucket, [&](const Entry& e) { all.push_back(e); });
    // From 15 the mask goes to 31 and the shift from 4 to 5, giving 32 × 32 = 1024 buckets. The
    // entries had to be gathered before this, while the old chains could still be walked.
    _mask = _mask * 2 + 1;
    ++_shift;
    _heads.assign(static_cast<size_t>(_mask + 1) * (_mask + 1), kNone);
    _plainFiled = 0;
    _freeBlocks.clear();
    for (uint32_t b = static_cast<uint32_t>(_blocks.size()); b-- > 0;) _freeBlocks.push_back(b);
    // File and not Place: the total, size counts and extent do not depend on the number of
    // buckets. Oversize entries stay where they are.
    for (const Entry& e : all) File(e);
}

// Fails for an unknown id or an oversize entry, leaving cx and cz as they were.
bool Grid::ColumnOf(uint32_t id, int& cx, int& cz) const {
    if (!Contains(id) || _where[id].bucket == kOversize) return false;
    const Entry& e = _blocks[_where[id].block].entries[_where[id].slot];
    cx = e.cx;
    cz = e.cz;
    return true;
}

int Grid::CountInColumn(int cx, int cz) const {
    int n = 0;
    // Different columns can share a bucket, so each entry's own column is checked.
    ForEachInBucket(Bucket(cx, cz), [&](const Entry& e) { n += e.cx == cx && e.cz == cz; });
    return n;
}

// The extent may be wider than the present entries need, as moves and removals do not narrow it
// while any entry is left.
bool Grid::Occupied(Bounds& extent) const {
    if (!_hasExtent) return false;
    extent = _extent;
    return true;
}

}  // namespace engine
