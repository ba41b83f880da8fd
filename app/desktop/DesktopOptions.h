#pragma once
// The desktop game's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/common/ScriptedInput.h"

namespace hop::desktop {

struct Screenshot {
    double t = 0;      // unscaled seconds since start
    std::string file;  // PNG; empty: only handed to the run's hooks
};

struct DesktopOptions {
    int width = 540, height = 960;  // window size in points
    // No size asked for: the largest portrait window the display has room for (set by the
    // command line when --window is absent).
    bool fitDisplay = false;
    bool fullscreen = false;
    std::optional<std::string> dataDir;
    std::optional<uint64_t> seed;
    std::vector<app::ScriptedInput> inputs;
    std::optional<std::string> traceFile;  // "-" for standard output
    std::vector<Screenshot> screenshots;
    std::optional<double> quitAt;
};

// Parses the command line; false with `error` naming the problem. `helpShown` when --help printed
// the usage (then nothing is to be run).
bool ParseCommandLine(int argc, char** argv, DesktopOptions& out, std::string& error, bool& helpShown);

}  // namespace hop::desktop
