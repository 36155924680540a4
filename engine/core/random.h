#pragma once
// A seeded generator of our own (PCG32), so a seed gives the same game on every platform: the
// standard distributions differ between libstdc++ and the browser's libc++.
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }
    void Seed(uint64_t seed);

    // Inline, with the two draws built on it: particles and the fields' regrowth draw thousands.
    uint32_t NextU32() {
        const uint64_t old = _state;
        _state = old * 6364136223846793005ULL + _inc;
        const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    // [0, 1)
    float Value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }
    // [min, max) for integers; an empty range gives min.
    int Range(int min, int maxExclusive);
    // [min, max] for floats
    float Range(float min, float max) {
        const float t = static_cast<float>(NextU32()) * (1.0f / 4294967295.0f);
        return min + (max - min) * t;
    }
    bool Chance(float probability) { return Value() < probability; }

private:
    uint64_t _state = 0;
    uint64_t _inc = 0;
};

}  // namespace engine
