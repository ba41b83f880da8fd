#pragma once
// Runs the real main scene on the headless backend for a while, feeding it the given touches,
// and writes the trace.
#include <ostream>
#include <string>

#include "app/sim/SimOptions.h"
#include "app/sim/Trace.h"

namespace hop::sim {

// Returns 0 on success; on a problem that stops the run (the data folder cannot be made) writes
// `error` and returns 1. `trace` receives every line.
int RunSimulation(const SimOptions& options, Trace& trace, std::string& error);

}  // namespace hop::sim
