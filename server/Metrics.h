#pragma once
// The server's counters in the Prometheus text format. Request counters are atomics per route
// (routes are registered before serving), so the hot paths take no lock; the verification
// counters are rarer and share a mutex.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hop::server {

class Histogram {
public:
    static constexpr std::array<double, 12> kBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                       0.05,   0.1,   0.25,   0.5,   1,    5};
    void Observe(double seconds);
    // Lines for `name` with `labels` ("route=\"x\"", or empty).
    void Write(std::string& out, const std::string& name, const std::string& labels) const;

private:
    std::array<std::atomic<uint64_t>, kBounds.size() + 1> counts_{};
    std::atomic<uint64_t> micros_{0};
};

class Metrics {
public:
    // Before serving: a route's index for Request.
    int Route(const std::string& name);
    void Request(int route, int status, double seconds);
    void Verification(const std::string& result, double seconds);
    void Refusal(const std::string& reason);
    // The text; `gauges` are added as they are ("name{labels} value" lines, with their TYPE).
    std::string Text(const std::vector<std::pair<std::string, double>>& gauges) const;

private:
    static constexpr std::array<int, 13> kStatuses = {200, 201, 400, 401, 404, 405, 409, 413, 422, 429, 500, 503, 0};
    struct RouteCounters {
        std::string name;
        std::array<std::atomic<uint64_t>, kStatuses.size()> byStatus{};
        Histogram latency;
    };
    std::vector<std::unique_ptr<RouteCounters>> routes_;
    mutable std::mutex mutex_;
    std::map<std::string, uint64_t> verifications_, refusals_;
    Histogram verifySeconds_;
};

}  // namespace hop::server
