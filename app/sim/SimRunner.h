#pragma once
// Runs the real main scene on the headless backend for a while, feeding it the given touches,
// and writes the trace.
#include <ostream>
#include <string>

#include "app/sim/SimOptions.h"
#include "app/sim/Trace.h"

namespace hop::sim {

// Returns 0 on success; on a problem that stops the run (the data folder cannot be made, the
// statistics cannot be written whole) writes `error` and returns 1; a record or statistics file
// that cannot be opened returns 2 before anything runs. The play stops early at the first frame
// after `options.stop` is set, and ends as any play does (the final line, the temporary folder
// removed). `trace` receives every line. With --stats, or when `stats` is
// given, the statistics are collected (and written to the file, or put in `stats`).
int RunSimulation(const SimOptions& options, Trace& trace, std::string& error, nlohmann::json* stats = nullptr);

}  // namespace hop::sim
