// hopscale-sim: runs the real scene headlessly; see the README for the options and the trace.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/sim/SimOptions.h"
#include "app/sim/SimRunner.h"
#include "testing/CountingAllocator.h"

// Exit status: 2 for a bad command line or a trace file that cannot be opened, 1 when the trace
// cannot be flushed, otherwise what RunSimulation returned.
int main(int argc, char** argv) {
    hop::sim::SimOptions options;
    std::string error;
    bool help = false;
    if (!hop::sim::ParseCommandLine(argc, argv, options, error, help)) {
        std::fprintf(stderr, "hopscale-sim: %s\n", error.c_str());
        return 2;
    }
    // Leaves before the trace file is opened, so asking for help never creates or empties one.
    if (help) return 0;
    if (engine::test::AllocationCountingAvailable()) options.allocations = engine::test::AllocationCount;
    // Lives outside the branch that opens it because `out` may point to it until the final flush.
    std::ofstream file;
    std::ostream* out = nullptr;
    if (options.traceFile) {
        if (*options.traceFile == "-") {
            out = &std::cout;
        } else {
            file.open(*options.traceFile);
            if (!file) {
                std::fprintf(stderr, "hopscale-sim: --trace '%s' cannot be written\n", options.traceFile->c_str());
                return 2;
            }
            out = &file;
        }
    }
    hop::sim::Trace trace(out, false);
    if (const int status = hop::sim::RunSimulation(options, trace, error); status != 0) {
        std::fprintf(stderr, "hopscale-sim: %s\n", error.c_str());
        return status;
    }
    // A short trace can sit in the stream's buffer until now, so a write error may first show
    // here.
    if (out != nullptr && !out->flush()) {
        std::fprintf(stderr, "hopscale-sim: --trace '%s' could not be written\n", options.traceFile->c_str());
        return 1;
    }
    return 0;
}
