#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace mapserver {

// Writes one line to stderr (a newline is added); lines of several threads never interleave.
void LogLine(const std::string& line);

// The current UTC time as 2027-01-04T21:00:00Z, for log lines.
std::string LogTime();

// A failure that may repeat thousands of times a second (a full disk, a lost database, a flood
// of slow clients) is written once per interval: the first one at once, later ones as one line
// with their count when the interval is over and the next one comes.
class ThrottledLog {
public:
    explicit ThrottledLog(int64_t intervalSeconds = 10) : interval_(intervalSeconds) {}

    // Logs `message` under `key` unless that key was logged less than an interval ago.
    void Report(const std::string& key, const std::string& message);

    // Seconds since the epoch; replaceable so that tests can move time.
    std::function<int64_t()> clock;
    // Where the lines go; LogLine unless replaced.
    std::function<void(const std::string&)> write;

private:
    struct Entry {
        int64_t loggedAt = 0;
        int64_t suppressed = 0;
    };
    int64_t interval_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

// The server's one throttled log.
ThrottledLog& Failures();

}  // namespace mapserver
