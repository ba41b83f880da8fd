#pragma once
// What one simulated run is given: seed, frame step, length, screen, store and the touches.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/sim/ServiceSettings.h"
#include "app/common/ScriptedInput.h"

namespace hop::sim {

using SimInput = hop::app::ScriptedInput;

struct SimOptions {
    uint64_t seed = 1;
    double dt = 1.0 / 60.0;
    double seconds = 10;
    int width = 1080, height = 1920;
    std::optional<std::string> dataDir;
    std::vector<std::pair<std::string, int>> prefs;
    std::vector<std::pair<std::string, std::string>> prefTexts;
    std::vector<SimInput> inputs;
    std::optional<std::string> traceFile;  // "-" for standard output
    // The local ad and games services (--ads, --games; app/sim/ServiceSettings.h).
    SimServiceOptions services;
};

// Parses the command line; on a problem returns false with `error` naming it (nothing is run).
bool ParseCommandLine(int argc, char** argv, SimOptions& out, std::string& error, bool& helpShown);

}  // namespace hop::sim
