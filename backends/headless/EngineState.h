#pragma once
// Puts every piece of process-wide engine state back to its start (clock, tweens, physics,
// touches, UI pointer, quit request, overlay guard, random seed, screen size), so that several
// runs in one process (tests, the simulator, benchmarks) each begin alike.
#include <cstdint>

namespace engine::headless {

void ResetEngineState(uint64_t seed, int width = 1080, int height = 1920);

}  // namespace engine::headless
