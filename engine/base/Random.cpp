/*
 * Draws random values from one shared generator state: the other draws all get their bits from
 * NextU32, so the order and number of draws decide what later callers receive until InitState
 * restarts the sequence.
 */
#include "engine/base/Random.h"

namespace engine {
namespace {
struct Pcg {
    uint64_t state = 0x853c49e6748fea9bULL, inc = 0xda3e39cb94b95bdbULL;
};
Pcg g_rng;
uint64_t g_seed = 0;
}  // namespace

uint64_t Random::seed() { return g_seed; }

void Random::InitState(uint64_t seed) {
    g_seed = seed;
    g_rng.state = 0;
    g_rng.inc = (seed << 1u) | 1u;
    NextU32();
    g_rng.state += seed;
    NextU32();
}

uint32_t Random::NextU32() {
    uint64_t old = g_rng.state;
    g_rng.state = old * 6364136223846793005ULL + g_rng.inc;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    // With rot 0 the mask makes the left shift 0 instead of an undefined 32.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    // Rejection keeps every value equally likely.
    uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    // For span 10 the limit is 4294967290; the six draws from there up are thrown away, since they
    // would favour 0 to 5.
    uint32_t r;
    do r = NextU32();
    while (r >= limit);
    return static_cast<int>(min + static_cast<int64_t>(r % span));
}

// 24 bits fit a float exactly, and the largest draw, 16777215, divides to exactly 1.
float Random::value() { return static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

Vec3 Random::insideUnitSphere() {
    for (;;) {
        Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

}  // namespace engine
