#pragma once
// A seeded generator of our own (PCG32), so a seed gives the same game on every platform: the
// standard distributions differ between libstdc++ and the browser's libc++.
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }
    void Seed(uint64_t seed);

    uint32_t NextU32();
    // [0, 1)
    float Value();
    // [min, max) for integers; an empty range gives min.
    int Range(int min, int maxExclusive);
    // [min, max] for floats
    float Range(float min, float max);
    bool Chance(float probability) { return Value() < probability; }

private:
    uint64_t _state = 0;
    uint64_t _inc = 0;
};

}  // namespace engine
