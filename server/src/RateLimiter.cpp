#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace mapserver {

int64_t RateLimiter::Take(const std::string& client, int64_t now) {
    const double capacity = perMinute_;
    const double perSecond = perMinute_ / 60.0;
    const std::lock_guard lock(mutex_);
    if (now - prunedAt_ >= 60) Prune(now);
    auto [it, added] = buckets_.try_emplace(client, Bucket{capacity, now});
    Bucket& b = it->second;
    if (!added && now > b.at) {
        b.tokens = std::min(capacity, b.tokens + static_cast<double>(now - b.at) * perSecond);
        b.at = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return 0;
    }
    return std::max<int64_t>(1, static_cast<int64_t>(std::ceil((1.0 - b.tokens) / perSecond)));
}

// Buckets that have filled up again are the same as none.
void RateLimiter::Prune(int64_t now) {
    prunedAt_ = now;
    const double perSecond = perMinute_ / 60.0;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double tokens = it->second.tokens + static_cast<double>(now - it->second.at) * perSecond;
        it = tokens >= perMinute_ ? buckets_.erase(it) : std::next(it);
    }
}

}  // namespace mapserver
