#pragma once

#include <exception>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ml {

// How read-ahead work starts: on a worker thread, or, in the browser build (whose page is not
// served cross-origin isolated, so has no threads), in place.
#ifdef __EMSCRIPTEN__
inline constexpr std::launch kReadAheadLaunch = std::launch::deferred;
#else
inline constexpr std::launch kReadAheadLaunch = std::launch::async;
#endif

// Values made ahead on a worker thread (files read, images decoded while the window opens), each
// taken once by the main thread where it is first needed. Only the main thread calls these; the
// workers only fill their promises. The program's end waits for workers still running.
template <class T>
class ReadAhead {
public:
    // One worker makes the keys' values in turn, with make(key); keys already waiting are skipped.
    template <class Make>
    void Start(const std::vector<std::string>& keys, Make make) {
        std::vector<std::pair<std::string, std::promise<T>>> jobs;
        for (const std::string& key : keys) {
            auto& slot = pending_[key];
            if (slot.valid()) continue;
            std::promise<T> made;
            slot = made.get_future();
            jobs.emplace_back(key, std::move(made));
        }
        if (jobs.empty()) return;
        workers_.push_back(std::async(kReadAheadLaunch, [jobs = std::move(jobs), make]() mutable {
            for (auto& [key, made] : jobs) {
                try {
                    made.set_value(make(key));
                } catch (...) {
                    made.set_exception(std::current_exception());
                }
            }
        }));
        // Without a worker the values are made now, in place.
        if (kReadAheadLaunch == std::launch::deferred) workers_.back().wait();
    }

    // The value made ahead for key (waiting for it if need be); nothing when none was started.
    std::optional<T> Take(const std::string& key) {
        auto it = pending_.find(key);
        if (it == pending_.end()) return std::nullopt;
        std::future<T> made = std::move(it->second);
        pending_.erase(it);
        return made.get();
    }

    // Every value not taken yet, once made.
    std::vector<T> TakeAll() {
        std::vector<T> out;
        for (auto& [key, made] : pending_) out.push_back(made.get());
        pending_.clear();
        return out;
    }

private:
    std::map<std::string, std::future<T>> pending_;
    std::vector<std::future<void>> workers_;
};

}  // namespace ml
