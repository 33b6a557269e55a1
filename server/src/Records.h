#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "RateLimiter.h"
#include "RecordStore.h"
#include "Service.h"
#include "Settings.h"
#include "Store.h"

struct Replay;

namespace mapserver {

// Verified records (docs/Records.md): a player sends the replay file of a win; what can be told
// from the file at once (a replay of this version, a win, a map the server has, the author name)
// is answered at once, and the replay is then played back by the replay checker, a program of
// its own under a CPU time and memory limit, on a small pool of workers off the request path.
// A record that checks out is kept as its author's time on that map; the sender follows the
// check with the ticket it got.
class Records {
public:
    Records(Store& maps, RecordStore& records, const Settings& settings);
    ~Records();
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    // Why records are off (no game Resources folder or no checker), or empty when they are on.
    const std::string& Off() const { return off_; }

    // The method of a records path, or nullptr when the path is none of them.
    static const char* MethodFor(std::string_view path);
    // One request to a records path (its method already checked).
    Reply Handle(const Request& request);

    // Seconds since the epoch; replaceable so that tests can move time.
    std::function<int64_t()> clock = [] { return static_cast<int64_t>(std::time(nullptr)); };

    static constexpr size_t kMaxReplayBytes = 1 << 20;
    static constexpr int kTopCount = 10;
    // Checks waiting for a worker, per worker; more are answered "busy".
    static constexpr size_t kQueuedPerChecker = 8;
    // A ticket still "checking" this long after it was given lost its check (its server stopped).
    static constexpr int64_t kLostAfterSeconds = 3600;
    static constexpr int64_t kKeepTicketsSeconds = 7 * 24 * 3600;

private:
    struct Job {
        std::string ticket, replay, document, mapKey, author;
        double claimedSeconds = 0;
    };
    Reply Submit(const Request& request);
    Reply Status(const Request& request);
    Reply Get(const Request& request);
    // The record's map key and, for a community map, its document; or the reason it has none.
    bool FindMap(const ::Replay& replay, std::string& key, std::string& document, std::string& why);
    void Work();
    RecordStore::Ticket Check(const Job& job);

    Store& maps_;
    RecordStore& records_;
    Limits limits_;
    std::string checker_, resources_, scratch_, off_;
    std::array<std::vector<std::string>, 3> builtIn_;  // the game's built-in maps by category
    RateLimiter reads_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace mapserver
