#pragma once
// Runs hopscale-sim in process with command-line arguments and returns its trace lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim/SimOptions.h"
#include "app/sim/SimRunner.h"

namespace hop::test {

// A file in the test's temporary folder that no other test process shares: builds and checkouts
// run their suites side by side in the same folder.
inline std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
}

inline std::vector<nlohmann::json> RunSim(std::vector<std::string> args) {
    args.insert(args.begin(), "hopscale-sim");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    hop::sim::SimOptions options;
    std::string error;
    bool help = false;
    EXPECT_TRUE(hop::sim::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error, help)) << error;
    hop::sim::Trace trace(nullptr, true);
    EXPECT_EQ(hop::sim::RunSimulation(options, trace, error), 0) << error;
    return trace.lines();
}

struct SimResult {
    std::vector<nlohmann::json> lines;
    nlohmann::json stats;
    std::string bytes;  // the trace as the simulator writes it
};

// The same, with the statistics and the trace's bytes.
inline SimResult RunSimWithStats(std::vector<std::string> args) {
    args.insert(args.begin(), "hopscale-sim");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    hop::sim::SimOptions options;
    std::string error;
    bool help = false;
    EXPECT_TRUE(hop::sim::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error, help)) << error;
    std::ostringstream out;
    hop::sim::Trace trace(&out, true);
    SimResult r;
    EXPECT_EQ(hop::sim::RunSimulation(options, trace, error, &r.stats), 0) << error;
    r.lines = trace.lines();
    r.bytes = out.str();
    return r;
}

}  // namespace hop::test
