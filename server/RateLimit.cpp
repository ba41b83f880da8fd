/*
 * Refills a key's bucket from the time passed since its last call, then takes one token or reports
 * the wait.
 */
#include "server/RateLimit.h"

#include <algorithm>
#include <cmath>

namespace hop::server {

int RateLimit::Take(const std::string& key, int64_t nowMs) {
    if (rate_ <= 0) return 0;
    std::lock_guard lock(mutex_);
    if (nowMs - lastSweepMs_ > 60000) {
        std::erase_if(buckets_, [&](const auto& kv) { return nowMs - kv.second.lastMs > 60000; });
        lastSweepMs_ = nowMs;
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, nowMs});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(burst_, b.tokens + static_cast<double>(nowMs - b.lastMs) / 1000.0 * rate_);
        b.lastMs = nowMs;
    }
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return 0;
    }
    // Rounded up to whole seconds: with 0.25 tokens at a rate of 0.5, 0.75 / 0.5 = 1.5 gives 2.
    return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / rate_)));
}

}  // namespace hop::server
