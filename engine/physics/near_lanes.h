#pragma once
// The lanes of a near list's search: the bulk of a sweep through grass. Each entry of a round
// body's near list (physics_world.h) is tested against the body's core several at a time, without
// a branch per entry, by the grid's arithmetic in the grid's order (Grid::Block::Round), so the
// list and a query of the grid agree to the bit. Four lanes everywhere (SSE, or what the browser's
// compiler makes of vectors); eight where the processor has AVX2 and sixteen with AVX-512, chosen
// once at start.
#include <cstdint>

namespace engine::detail {

// The body's core: the segment a + v·t, t in [0, 1], `inverse` 1 / |v|² (0 for a sphere), and its
// radius.
struct LaneQuery {
    float ax, ay, az, vx, vy, vz, inverse, radius;
};

// A list's arrays. An entry is the sphere (x, y, z, r), r negative when the static is no sphere,
// and `contacts` holds its contact with the body or ~0u; `count` (a multiple of four) entries are
// read. The pass writes each entry's t along the core, and the entries that go on to `found`, in
// order: a sphere that touches the core's volume, an entry with a contact that no longer touches
// and any that is no sphere; all with bit 31 set but the bulk, a touching sphere with a contact
// (a stay). `found` has room for `count` + 16.
struct LaneArrays {
    const float *x, *y, *z, *r;
    const uint32_t* contacts;
    float* t;
    uint32_t* found;
};

using NearLanesFn = uint32_t (*)(const LaneQuery& query, const LaneArrays& arrays, uint32_t count);

// Returns how many entries went to `found`. All widths give the same answer to the bit.
uint32_t NearLanes4(const LaneQuery& query, const LaneArrays& arrays, uint32_t count);
// Eight lanes, sixteen, or null where the processor (or the build) has none.
NearLanesFn NearLanes8();
NearLanesFn NearLanes16();
// The widest there is here.
uint32_t NearLanes(const LaneQuery& query, const LaneArrays& arrays, uint32_t count);

}  // namespace engine::detail
