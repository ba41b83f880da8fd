// hopscale-sim: runs the real scene headlessly; see the README for the options and the trace.
#include <csignal>
#include <cstdio>

#include "app/sim/SimOptions.h"
#include "app/sim/SimRunner.h"
#include "app/tools/OptionFiles.h"
#include "testing/CountingAllocator.h"

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void Stop(int signal) { stopSignal = signal; }

// SIGTERM, SIGINT and SIGHUP end the play at the next frame, which then ends as any play does:
// the final line written, the temporary folder removed. Writes go on where they were.
void StopAtSignals() {
    struct sigaction action {};
    action.sa_handler = Stop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    hop::sim::SimOptions options;
    std::string error;
    bool help = false;
    if (!hop::sim::ParseCommandLine(argc, argv, options, error, help)) {
        std::fprintf(stderr, "hopscale-sim: %s\n", error.c_str());
        return 2;
    }
    if (help) return 0;
    if (engine::test::AllocationCountingAvailable()) options.allocations = engine::test::AllocationCount;
    hop::app::OutputFile file;
    if (options.traceFile && !file.Open("--trace", *options.traceFile, hop::app::OutputAccess::Private, true, error)) {
        std::fprintf(stderr, "hopscale-sim: %s\n", error.c_str());
        return 2;
    }
    StopAtSignals();
    options.stop = &stopSignal;
    hop::sim::Trace trace(file.isOpen() ? &file.stream() : nullptr, false);
    int status = hop::sim::RunSimulation(options, trace, error);
    if (status != 0) std::fprintf(stderr, "hopscale-sim: %s\n", error.c_str());
    if (file.isOpen() && !file.Close()) {
        std::fprintf(stderr, "hopscale-sim: --trace '%s' could not be written\n", options.traceFile->c_str());
        if (status == 0) status = 1;
    }
    if (stopSignal != 0) {
        // Ended as the signal asked: the parent sees that signal, as if nothing had caught it.
        std::signal(stopSignal, SIG_DFL);
        std::raise(stopSignal);
    }
    return status;
}
