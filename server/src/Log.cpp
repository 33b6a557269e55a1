#include "Log.h"

#include <cstdio>
#include <ctime>

namespace mapserver {

namespace {

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void LogLine(const std::string& line) {
    // One write a line: stderr is unbuffered, and the journal reads it through a pipe.
    std::string out;
    out.reserve(line.size() + 1);
    out += line;
    out += '\n';
    const std::lock_guard lock(LogMutex());
    std::fwrite(out.data(), 1, out.size(), stderr);
}

std::string LogTime() {
    const std::time_t wall = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&wall, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return when;
}

void ThrottledLog::Report(const std::string& key, const std::string& message) {
    const int64_t now = clock ? clock() : static_cast<int64_t>(std::time(nullptr));
    std::string line;
    {
        const std::lock_guard lock(mutex_);
        Entry& e = entries_[key];
        if (e.loggedAt != 0 && now - e.loggedAt < interval_) {
            ++e.suppressed;
            return;
        }
        line = LogTime() + " " + message;
        if (e.suppressed > 0) {
            line += " (" + std::to_string(e.suppressed + 1) + " times since " +
                    std::to_string(now - e.loggedAt) + " s ago)";
        }
        e.loggedAt = now;
        e.suppressed = 0;
    }
    if (write) {
        write(line);
    } else {
        LogLine(line);
    }
}

ThrottledLog& Failures() {
    static ThrottledLog log;
    return log;
}

}  // namespace mapserver
