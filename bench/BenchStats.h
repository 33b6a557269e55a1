// Samples of one measured quantity and the figures the benchmarks print: median, spread
// (10th to 90th percentile), and the 99th percentile once there are enough samples for it to
// mean something. Ratios are always taken between medians measured in the same run, so a noisy
// machine shifts both sides alike.
//
// Goals: Goal() prints a figure against the goal it must stay under and remembers a miss, and
// ExitCode() is what main returns (1 when any goal was missed). Gated() prints a ratio as a line
// "gate NAME VALUE" for scripts/bench --check, which holds it against bench/limits.json.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

class Samples {
public:
    void Add(double v) { values_.push_back(v); }
    std::size_t Count() const { return values_.size(); }
    bool Empty() const { return values_.empty(); }
    const std::vector<double>& Values() const { return values_; }

    // The value below which `q` (0..1) of the samples lie, by nearest rank.
    double Quantile(double q) const {
        if (values_.empty()) return 0;
        std::vector<double> v = values_;
        std::size_t k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
        return v[k];
    }
    double Median() const { return Quantile(0.5); }
    double P99() const { return Quantile(0.99); }

    // Fewer samples than this say nothing about one frame in a hundred.
    static constexpr std::size_t kP99Samples = 100;

    // "median 4.12 (3.90-4.60) p99 5.01 <unit>, n=600"; the p99 is left out below 100 samples.
    void Print(const char* label, const char* unit) const {
        if (Count() >= kP99Samples)
            std::printf("  %-28s median %9.3f (%.3f-%.3f) p99 %9.3f %s, n=%zu\n", label, Median(),
                        Quantile(0.1), Quantile(0.9), P99(), unit, Count());
        else
            std::printf("  %-28s median %9.3f (%.3f-%.3f) %s, n=%zu\n", label, Median(), Quantile(0.1),
                        Quantile(0.9), unit, Count());
    }

private:
    std::vector<double> values_;
};

// A fixed piece of plain work (a sort, then a walk through memory in a scattered order, about a
// millisecond in all): a reference for code that has no natural one, timed between its samples
// so that both see the same machine.
inline double ReferenceWork() {
    constexpr std::size_t kSorted = 20000, kWalked = 1 << 21;  // the walk covers 8 MiB
    static std::vector<double> values(kSorted);
    static std::vector<unsigned> next;
    if (next.empty()) {  // one cycle through every slot, in a scattered order
        next.resize(kWalked);
        std::vector<unsigned> order(kWalked);
        unsigned state = 99;
        for (unsigned i = 0; i < kWalked; ++i) order[i] = i;
        for (std::size_t i = kWalked - 1; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            std::swap(order[i], order[state % (i + 1)]);
        }
        for (std::size_t i = 0; i < kWalked; ++i) next[order[i]] = order[(i + 1) % kWalked];
    }
    unsigned state = 12345;
    for (double& v : values) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<double>(state >> 8);
    }
    auto t0 = Clock::now();
    std::sort(values.begin(), values.end());
    unsigned at = 0;
    for (int i = 0; i < 40000; ++i) at = next[at];
    volatile double sink = values[at % kSorted];
    (void)sink;
    return Seconds(Clock::now() - t0);
}

// Runs `body` `repeats` times and returns the wall seconds of each run.
template <class F>
Samples Time(int repeats, F&& body) {
    Samples s;
    for (int r = 0; r < repeats; ++r) {
        auto t0 = Clock::now();
        body();
        s.Add(Seconds(Clock::now() - t0));
    }
    return s;
}

inline bool& GoalMissed() {
    static bool missed = false;
    return missed;
}

// Prints `value` against `goal` (at most); a value over it is a missed goal.
inline void Goal(const char* what, double value, double goal, const char* unit = "x") {
    const bool met = value <= goal;
    std::printf("  goal %-40s %9.3f%s (goal <= %g%s) %s\n", what, value, unit, goal, unit,
                met ? "met" : "MISSED");
    if (!met) GoalMissed() = true;
}

inline int ExitCode() {
    if (GoalMissed()) std::printf("some goals were missed\n");
    return GoalMissed() ? 1 : 0;
}

// A ratio the gate checks (scripts/bench --check reads these lines).
inline void Gated(const char* name, double value) {
    std::printf("gate %s %.4f\n", name, value);
    std::fflush(stdout);
}

// The gate's ratio of two sets of samples: of their fastest tenths (the 10th percentiles), as a
// busy machine only ever adds time to a sample.
inline void Gated(const char* name, const Samples& measured, const Samples& reference) {
    Gated(name, measured.Quantile(0.1) / reference.Quantile(0.1));
}

// Whether the run is the gate's short version (--quick anywhere on the command line).
inline bool Quick(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0) return true;
    return false;
}

}  // namespace bench
