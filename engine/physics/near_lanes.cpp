#include "engine/physics/near_lanes.h"

#include <cstring>

#include "engine/physics/grid.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define LANES_INLINE __attribute__((always_inline))
#else
#define LANES_INLINE
#endif

namespace engine::detail {
namespace {

// For the lanes a group of four keeps (bits 0-3) and which of them are no sphere (bits 4-7): the
// kept lanes' numbers in order, bit 31 set on those that are no sphere.
struct LanePack {
    uint32_t lanes[256][4];
};
constexpr LanePack MakeLanePack() {
    LanePack p{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t n = 0;
        for (uint32_t k = 0; k < 4; ++k)
            if (i >> k & 1) p.lanes[i][n++] = k | (i >> (k + 4) & 1) << 31;
    }
    return p;
}
constexpr LanePack kLanePack = MakeLanePack();
constexpr uint8_t kLaneCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

using F4 = float __attribute__((vector_size(16)));
using F8 = float __attribute__((vector_size(32)));
using I8 = int32_t __attribute__((vector_size(32)));

// Bit k: lane k is all ones, for four lanes or eight.
template <class I>
LANES_INLINE inline uint32_t BitsOf(const I& lanes) {
    if constexpr (sizeof(I) == 16) {
        return LaneBits(lanes);
    } else {
        GridI4 low, high;
        std::memcpy(&low, &lanes, sizeof low);
        std::memcpy(&high, reinterpret_cast<const char*>(&lanes) + sizeof low, sizeof high);
        return LaneBits(low) | LaneBits(high) << 4;
    }
}

// Entries [from, to) of a list, in groups of as many lanes as F holds, by the grid's arithmetic
// (RoundLanes), so every width agrees with it to the bit: the entries
// that go on (a sphere that touches, one of the list's contacts that no longer does, anything no
// sphere; bit 31 on all but a touching sphere whose contact is the list's) are appended to
// `found` after the `found` already there, in order. Returns the new count.
template <class F, class I>
LANES_INLINE inline uint32_t LanesOf(const LaneQuery& q, const LaneArrays& a, uint32_t from, uint32_t to,
                                     uint32_t found) {
    constexpr uint32_t kWidth = sizeof(F) / sizeof(float);
    RoundLanes<F, I> lanes;
    lanes.Set({q.ax, q.ay, q.az}, {q.vx, q.vy, q.vz}, q.inverse, q.radius);
    I none;
    for (uint32_t k = 0; k < kWidth; ++k) none[k] = -1;  // an entry with no contact
    const auto load = [](const auto* from, auto& to) { std::memcpy(&to, from, sizeof to); };
    // Held here: the stores below are byte copies, after which the arrays' addresses would
    // otherwise be read again.
    const float *xs = a.x, *ys = a.y, *zs = a.z, *rs = a.r;
    const uint32_t* contacts = a.contacts;
    float* ts = a.t;
    uint32_t* out = a.found;
    constexpr uint32_t kAll = (1u << kWidth) - 1;
    for (uint32_t base = from; base < to; base += kWidth) {
        I own;
        load(contacts + base, own);
        const uint32_t owned = BitsOf(own != none);
        F px, py, pz, pr;
        load(xs + base, px);
        load(ys + base, py);
        load(zs + base, pz);
        load(rs + base, pr);
        F t;
        I hit;
        lanes.Test(px, py, pz, pr, t, hit);
        std::memcpy(ts + base, &t, sizeof t);
        const uint32_t spheres = BitsOf(hit);
        const uint32_t others = ~BitsOf(pr >= lanes.zero) & kAll;
        const uint32_t ends = owned & ~spheres;
        // Without a branch: how many of the lanes go on is what a predictor cannot learn.
        const uint32_t take = spheres | others | ends, flagged = take & ~(spheres & owned);
        const auto pack = [&](uint32_t h) LANES_INLINE {
            const uint32_t t4 = take >> h & 15u;
            const int32_t b = static_cast<int32_t>(base + h);
            GridI4 lanes;
            std::memcpy(&lanes, kLanePack.lanes[t4 | (flagged >> h & 15u) << 4], sizeof lanes);
            lanes += GridI4{b, b, b, b};
            std::memcpy(out + found, &lanes, sizeof lanes);
            found += kLaneCount[t4];
        };
        pack(0);
        if constexpr (kWidth == 8) pack(4);
    }
    return found;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GRAZE_NEAR_LANES_8 1
// The same operations, none fused (AVX2 without FMA), so the same bits. The list is padded to
// four, so a last four may remain.
__attribute__((target("avx2"))) uint32_t Lanes8(const LaneQuery& q, const LaneArrays& a, uint32_t count) {
    const uint32_t eights = count & ~7u;
    const uint32_t found = LanesOf<F8, I8>(q, a, 0, eights, 0);
    return LanesOf<F4, GridI4>(q, a, eights, count, found);
}

// Sixteen where there is AVX-512, in its own words: its comparisons give masks, and a mask
// compresses the lanes that go on in one instruction. The same operations in the same order as
// LanesOf, none fused (this file is built without contraction), so the same bits; the rest of the
// list, under sixteen, goes by eight and four.
__attribute__((target("avx512f"))) uint32_t Lanes16(const LaneQuery& q, const LaneArrays& a, uint32_t count) {
    const __m512 ax = _mm512_set1_ps(q.ax), ay = _mm512_set1_ps(q.ay), az = _mm512_set1_ps(q.az);
    const __m512 vx = _mm512_set1_ps(q.vx), vy = _mm512_set1_ps(q.vy), vz = _mm512_set1_ps(q.vz);
    const __m512 inv = _mm512_set1_ps(q.inverse), radius = _mm512_set1_ps(q.radius);
    const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
    const __m512i none = _mm512_set1_epi32(-1), flag = _mm512_set1_epi32(static_cast<int32_t>(1u << 31));
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const float *xs = a.x, *ys = a.y, *zs = a.z, *rs = a.r;
    const uint32_t* contacts = a.contacts;
    float* ts = a.t;
    uint32_t* out = a.found;
    const uint32_t sixteens = count & ~15u;
    uint32_t found = 0;
    for (uint32_t base = 0; base < sixteens; base += 16) {
        const __mmask16 owned = _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(contacts + base), none);
        const __m512 px = _mm512_loadu_ps(xs + base), py = _mm512_loadu_ps(ys + base);
        const __m512 pz = _mm512_loadu_ps(zs + base), pr = _mm512_loadu_ps(rs + base);
        __m512 t = _mm512_mul_ps(_mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(px, ax), vx),
                                                             _mm512_mul_ps(_mm512_sub_ps(py, ay), vy)),
                                               _mm512_mul_ps(_mm512_sub_ps(pz, az), vz)),
                                 inv);
        t = _mm512_mask_mov_ps(t, _mm512_cmp_ps_mask(t, zero, _CMP_LT_OQ), zero);
        t = _mm512_mask_mov_ps(t, _mm512_cmp_ps_mask(one, t, _CMP_LT_OQ), one);
        _mm512_storeu_ps(ts + base, t);
        const __m512 dx = _mm512_sub_ps(_mm512_add_ps(ax, _mm512_mul_ps(vx, t)), px);
        const __m512 dy = _mm512_sub_ps(_mm512_add_ps(ay, _mm512_mul_ps(vy, t)), py);
        const __m512 dz = _mm512_sub_ps(_mm512_add_ps(az, _mm512_mul_ps(vz, t)), pz);
        const __m512 reach = _mm512_add_ps(radius, pr);
        const __mmask16 sphere = _mm512_cmp_ps_mask(pr, zero, _CMP_GE_OQ);
        const __m512 d2 =
            _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy)), _mm512_mul_ps(dz, dz));
        const auto spheres =
            static_cast<uint32_t>(_mm512_mask_cmp_ps_mask(sphere, d2, _mm512_mul_ps(reach, reach), _CMP_LT_OQ));
        const uint32_t others = ~static_cast<uint32_t>(sphere) & 0xffffu;
        const uint32_t ends = owned & ~spheres;
        const auto take = static_cast<__mmask16>(spheres | others | ends);
        __m512i ids = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(base)), lanes);
        ids = _mm512_mask_or_epi32(ids, static_cast<__mmask16>(take & ~(spheres & owned)), ids, flag);
        // Written whole, the lanes that go on first: `found` has room past the list for it.
        _mm512_storeu_si512(out + found, _mm512_maskz_compress_epi32(take, ids));
        found += static_cast<uint32_t>(__builtin_popcount(take));
    }
    const uint32_t eights = count & ~7u;
    found = LanesOf<F8, I8>(q, a, sixteens, eights, found);
    return LanesOf<F4, GridI4>(q, a, eights, count, found);
}

#endif

}  // namespace

uint32_t NearLanes4(const LaneQuery& q, const LaneArrays& a, uint32_t count) {
    return LanesOf<F4, GridI4>(q, a, 0, count, 0);
}

#ifdef GRAZE_NEAR_LANES_8
NearLanesFn NearLanes8() { return __builtin_cpu_supports("avx2") ? &Lanes8 : nullptr; }
NearLanesFn NearLanes16() { return __builtin_cpu_supports("avx512f") ? &Lanes16 : nullptr; }

uint32_t NearLanes(const LaneQuery& q, const LaneArrays& a, uint32_t count) {
    // The widest there is, once.
    static const NearLanesFn chosen = [] {
        __builtin_cpu_init();
        if (const NearLanesFn sixteen = NearLanes16()) return sixteen;
        if (const NearLanesFn eight = NearLanes8()) return eight;
        return NearLanesFn{&NearLanes4};
    }();
    return chosen(q, a, count);
}
#else
NearLanesFn NearLanes8() { return nullptr; }
NearLanesFn NearLanes16() { return nullptr; }

uint32_t NearLanes(const LaneQuery& q, const LaneArrays& a, uint32_t count) { return NearLanes4(q, a, count); }
#endif

}  // namespace engine::detail
