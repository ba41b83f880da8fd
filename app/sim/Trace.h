#pragma once
// The simulator's trace: one JSON object per line, each with the frame, the unscaled time since
// start and a kind (event, store, log, audio, url, scene, slot, final).
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

namespace hop::sim {

class Trace {
public:
    // Lines go to `out` when given, and are kept in memory when `keep` is true (tests).
    Trace(std::ostream* out, bool keep) : out_(out), keep_(keep) {}

    void Write(const char* kind, nlohmann::json fields);
    const std::vector<nlohmann::json>& lines() const { return lines_; }

private:
    std::ostream* out_;
    bool keep_;
    std::vector<nlohmann::json> lines_;
};

}  // namespace hop::sim
