#include "Metrics.h"

#include <cstdio>

namespace mapserver {

void Metrics::CountRequest(const std::string& service, const std::string& route, int status, double seconds) {
    const std::lock_guard lock(mutex_);
    ++requests_[{service, route, status}];
    size_t bucket = 0;
    while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
    ++histogram_[bucket];
    secondsSum_ += seconds;
    ++count_;
}

std::string Metrics::Text(int64_t databaseErrors) const {
    std::string out;
    char line[512];
    const std::lock_guard lock(mutex_);
    out += "# HELP marchlands_requests_total Requests answered, by service, route and status.\n";
    out += "# TYPE marchlands_requests_total counter\n";
    for (const auto& [key, n] : requests_) {
        const auto& [service, route, status] = key;
        std::snprintf(line, sizeof line,
                      "marchlands_requests_total{service=\"%s\",route=\"%s\",status=\"%d\"} %lld\n",
                      service.c_str(), route.c_str(), status, static_cast<long long>(n));
        out += line;
    }
    out += "# HELP marchlands_request_duration_seconds Time from a complete request to its answer.\n";
    out += "# TYPE marchlands_request_duration_seconds histogram\n";
    int64_t cumulative = 0;
    for (size_t i = 0; i <= kBuckets.size(); ++i) {
        cumulative += histogram_[i];
        if (i < kBuckets.size()) {
            std::snprintf(line, sizeof line, "marchlands_request_duration_seconds_bucket{le=\"%g\"} %lld\n",
                          kBuckets[i], static_cast<long long>(cumulative));
        } else {
            std::snprintf(line, sizeof line, "marchlands_request_duration_seconds_bucket{le=\"+Inf\"} %lld\n",
                          static_cast<long long>(cumulative));
        }
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "marchlands_request_duration_seconds_sum %.6f\nmarchlands_request_duration_seconds_count "
                  "%lld\n",
                  secondsSum_, static_cast<long long>(count_));
    out += line;
    std::snprintf(line, sizeof line,
                  "# HELP marchlands_open_connections Client connections open now.\n"
                  "# TYPE marchlands_open_connections gauge\nmarchlands_open_connections %lld\n"
                  "# HELP marchlands_refused_connections_total Connections closed at once for the "
                  "per-address cap.\n# TYPE marchlands_refused_connections_total counter\n"
                  "marchlands_refused_connections_total %lld\n",
                  static_cast<long long>(open_.load()), static_cast<long long>(refused_.load()));
    out += line;
    std::snprintf(line, sizeof line,
                  "# HELP marchlands_database_errors_total Database operations that failed.\n"
                  "# TYPE marchlands_database_errors_total counter\nmarchlands_database_errors_total %lld\n",
                  static_cast<long long>(databaseErrors));
    out += line;
    return out;
}

}  // namespace mapserver
