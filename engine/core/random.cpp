#include "engine/core/random.h"

namespace engine {

void Random::Seed(uint64_t seed) {
    _state = 0;
    _inc = (seed << 1u) | 1u;
    NextU32();
    _state += seed;
    NextU32();
}

uint32_t Random::NextU32() {
    const uint64_t old = _state;
    _state = old * 6364136223846793005ULL + _inc;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::Value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<int64_t>(NextU32() % span));
}

float Random::Range(float min, float max) {
    const float t = static_cast<float>(NextU32()) * (1.0f / 4294967295.0f);
    return min + (max - min) * t;
}

}  // namespace engine
