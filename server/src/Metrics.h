#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace mapserver {

// What the admin port's /metrics tells a monitoring system, in the Prometheus text format:
// requests by service, route and status, a latency histogram, open connections and database
// errors. Safe to update from any thread.
class Metrics {
public:
    void CountRequest(const std::string& service, const std::string& route, int status, double seconds);
    void ConnectionOpened() { ++open_; }
    void ConnectionClosed() { --open_; }
    void ConnectionRefused() { ++refused_; }
    int64_t OpenConnections() const { return open_; }

    // Everything, with the service's count of failed database operations.
    std::string Text(int64_t databaseErrors) const;

private:
    static constexpr std::array<double, 10> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,  0.1,    0.25,  1.0,  5.0};
    mutable std::mutex mutex_;
    std::map<std::tuple<std::string, std::string, int>, int64_t> requests_;
    std::array<int64_t, kBuckets.size() + 1> histogram_{};
    double secondsSum_ = 0;
    int64_t count_ = 0;
    std::atomic<int64_t> open_ = 0;
    std::atomic<int64_t> refused_ = 0;
};

}  // namespace mapserver
