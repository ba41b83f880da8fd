/*
 * Counts events as they happen and renders the totals as Prometheus text on request. Route must
 * have filled the route table before requests run, because Request and Text read that table
 * without a lock. Counters use relaxed atomics, as each is a separate total, so a text made during
 * traffic may show a request in its status count and not yet in its latency.
 */
#include "server/Metrics.h"

#include <cstdio>

namespace hop::server {

void Histogram::Observe(double s) {
    size_t i = 0;
    while (i < kBounds.size() && s > kBounds[i]) ++i;
    // Each slot counts its own range and Write does the adding up. A time of 0.003 passes the
    // bounds 0.0005, 0.001 and 0.0025 and lands in slot 3 (up to 0.005); one equal to a bound
    // stays in that bound's slot, as "le" requires. Times above 5 go to the extra last slot.
    counts_[i].fetch_add(1, std::memory_order_relaxed);
    micros_.fetch_add(static_cast<uint64_t>(s * 1e6), std::memory_order_relaxed);
}

void Histogram::Write(std::string& out, const std::string& name, const std::string& labels) const {
    const std::string sep = labels.empty() ? "" : ",";
    uint64_t total = 0;
    char buf[64];
    for (size_t i = 0; i <= kBounds.size(); ++i) {
        // Prometheus buckets are cumulative, so the running total is printed. After the last slot
        // it is both the +Inf bucket and the _count below, which therefore agree even while
        // Observe runs.
        total += counts_[i].load(std::memory_order_relaxed);
        if (i < kBounds.size()) std::snprintf(buf, sizeof buf, "%g", kBounds[i]);
        out += name + "_bucket{" + labels + sep + "le=\"" + (i < kBounds.size() ? std::string(buf) : "+Inf") + "\"} " +
               std::to_string(total) + "\n";
    }
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(micros_.load(std::memory_order_relaxed)) / 1e6);
    const std::string braces = labels.empty() ? "" : "{" + labels + "}";
    out += name + "_sum" + braces + " " + buf + "\n";
    out += name + "_count" + braces + " " + std::to_string(total) + "\n";
}

int Metrics::Route(const std::string& name) {
    for (size_t i = 0; i < routes_.size(); ++i)
        if (routes_[i]->name == name) return static_cast<int>(i);
    // Held by pointer because the atomics cannot be moved when the vector grows.
    routes_.push_back(std::make_unique<RouteCounters>());
    routes_.back()->name = name;
    return static_cast<int>(routes_.size() - 1);
}

void Metrics::Request(int route, int status, double seconds) {
    if (route < 0 || route >= static_cast<int>(routes_.size())) return;
    auto& r = *routes_[route];
    // Stops at the last slot at the latest, whose 0 stands for the statuses not listed: 302 is
    // counted there and printed as "other".
    size_t i = 0;
    while (i + 1 < kStatuses.size() && kStatuses[i] != status) ++i;
    r.byStatus[i].fetch_add(1, std::memory_order_relaxed);
    r.latency.Observe(seconds);
}

void Metrics::Verification(const std::string& result, double seconds) {
    std::lock_guard lock(mutex_);
    ++verifications_[result];
    verifySeconds_.Observe(seconds);
}

void Metrics::Refusal(const std::string& reason) {
    std::lock_guard lock(mutex_);
    ++refusals_[reason];
}

std::string Metrics::Text(const std::vector<std::pair<std::string, double>>& gauges) const {
    std::string out;
    out += "# HELP hopscale_http_requests_total Requests answered, by route and status.\n";
    out += "# TYPE hopscale_http_requests_total counter\n";
    for (const auto& r : routes_)
        for (size_t i = 0; i < kStatuses.size(); ++i) {
            const uint64_t n = r->byStatus[i].load(std::memory_order_relaxed);
            if (n == 0) continue;
            const std::string status = kStatuses[i] ? std::to_string(kStatuses[i]) : "other";
            out += "hopscale_http_requests_total{route=\"" + r->name + "\",status=\"" + status + "\"} " + std::to_string(n) + "\n";
        }
    out += "# HELP hopscale_http_request_seconds Time from a request's arrival to its answer, by route.\n";
    out += "# TYPE hopscale_http_request_seconds histogram\n";
    for (const auto& r : routes_) r->latency.Write(out, "hopscale_http_request_seconds", "route=\"" + r->name + "\"");
    // Taken after the route counters are written; the maps and verifySeconds_ below change under
    // this mutex.
    std::lock_guard lock(mutex_);
    out += "# HELP hopscale_verifications_total Runs played again, by result.\n";
    out += "# TYPE hopscale_verifications_total counter\n";
    for (const auto& [k, v] : verifications_)
        out += "hopscale_verifications_total{result=\"" + k + "\"} " + std::to_string(v) + "\n";
    out += "# HELP hopscale_refusals_total Posted runs refused, by reason.\n";
    out += "# TYPE hopscale_refusals_total counter\n";
    for (const auto& [k, v] : refusals_) out += "hopscale_refusals_total{reason=\"" + k + "\"} " + std::to_string(v) + "\n";
    out += "# HELP hopscale_verify_seconds Time a worker took to play a run again.\n";
    out += "# TYPE hopscale_verify_seconds histogram\n";
    verifySeconds_.Write(out, "hopscale_verify_seconds", "");
    std::string lastName;
    for (const auto& [line, value] : gauges) {
        // A gauge without labels has no '{', and substr then takes the whole line. The TYPE line
        // is written when the name changes, so gauges of one name must stand next to each other.
        const std::string name = line.substr(0, line.find('{'));
        if (name != lastName) out += "# TYPE " + name + " gauge\n";
        lastName = name;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", value);
        out += line + " " + buf + "\n";
    }
    return out;
}

}  // namespace hop::server
