// Samples of one measured quantity and the figures the benchmarks print: median, spread
// (10th to 90th percentile), 99th percentile. Ratios are always taken between medians measured
// in the same run, so a noisy machine shifts both sides alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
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

    // "median 4.12 (3.90–4.60) p99 5.01 <unit>, n=600"
    void Print(const char* label, const char* unit) const {
        std::printf("  %-28s median %9.3f (%.3f-%.3f) p99 %9.3f %s, n=%zu\n", label, Median(), Quantile(0.1),
                    Quantile(0.9), P99(), unit, Count());
    }

private:
    std::vector<double> values_;
};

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

}  // namespace bench
