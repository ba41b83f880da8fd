#pragma once
// Token buckets by key (a client address, a player): `rate` a second, bursts of `burst`. Keys
// unseen for a minute are forgotten, so the table stays the size of the recent clients.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace hop::server {

class RateLimit {
public:
    // rate 0: no limit.
    RateLimit(double rate, double burst) : rate_(rate), burst_(burst) {}
    // 0 when allowed (a token is taken); otherwise the whole seconds to wait.
    int Take(const std::string& key, int64_t nowMs);

private:
    struct Bucket {
        double tokens;
        int64_t lastMs;
    };
    double rate_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    int64_t lastSweepMs_ = 0;
};

}  // namespace hop::server
