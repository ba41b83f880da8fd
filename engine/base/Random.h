#pragma once
// The one seedable random generator (PCG32) behind every draw of the game, so a fixed seed, a
// fixed frame step and the same taps reproduce a run exactly on every platform.
#include <cstdint>

#include "engine/base/Math.h"

namespace engine {

class Random {
public:
    static void InitState(uint64_t seed);
    // The seed of the last InitState (what other generators of a run may derive theirs from).
    static uint64_t seed();
    // Integer in [min, max): the upper bound is excluded. Returns min when max <= min.
    static int Range(int min, int max);
    // Float in [min, max]: both bounds included.
    static float Range(float min, float max);
    // Float in [0, 1], both included.
    static float value();
    // A point inside the sphere of radius 1.
    static Vec3 insideUnitSphere();
    static uint32_t NextU32();
};

}  // namespace engine
