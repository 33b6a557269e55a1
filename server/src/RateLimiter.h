#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace mapserver {

// Read requests per client address, counted in this process's memory (a token bucket per
// address): a client may send `perMinute` at once, then one more each 60/perMinute seconds.
// Nothing is written anywhere, so reads stay cheap and keep working when the disk is full.
class RateLimiter {
public:
    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}

    // 0 when the request may go on (it is counted); else the seconds to wait (at least 1).
    int64_t Take(const std::string& client, int64_t now);

private:
    struct Bucket {
        double tokens = 0;
        int64_t at = 0;
    };
    void Prune(int64_t now);

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    int64_t prunedAt_ = 0;
};

}  // namespace mapserver
