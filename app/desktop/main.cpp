// hopscale: the desktop game. See the README for the options.
#include <chrono>
#include <cstdio>

#include "app/desktop/DesktopOptions.h"
#include "app/desktop/DesktopRunner.h"
#include "testing/CountingAllocator.h"

// Turns the command line into options, runs the game and passes the outcome on as the exit status:
// 2 for a bad command line, 0 after help, otherwise whatever RunGame returns.
int main(int argc, char** argv) {
    hop::desktop::RunHooks hooks;
    // Taken before parsing, so the time to the first frame includes it.
    hooks.started = std::chrono::steady_clock::now();
    hop::desktop::DesktopOptions options;
    std::string error;
    bool help = false;
    if (!hop::desktop::ParseCommandLine(argc, argv, options, error, help)) {
        std::fprintf(stderr, "hopscale: %s\nTry hopscale --help.\n", error.c_str());
        return 2;
    }
    if (help) return 0;
    if (engine::test::AllocationCountingAvailable()) options.allocations = engine::test::AllocationCount;
    hop::desktop::RunReport report;
    const int status = hop::desktop::RunGame(options, hooks, report, error);
    // The message may already end in a newline; one is added only when missing.
    if (status != 0) std::fprintf(stderr, "%s%s", error.c_str(), error.empty() || error.back() == '\n' ? "" : "\n");
    return status;
}
