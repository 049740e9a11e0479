#pragma once

#include "support/AllocationCounter.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

namespace tw::bench {

// Collects one duration per iteration and reports p50/p99 (microseconds) as counters, so the output
// reads as percentiles of single iterations rather than a mean.
class Percentiles {
public:
    explicit Percentiles(std::size_t reserve = 1 << 16) { m_Samples.reserve(reserve); }
    void Add(std::chrono::nanoseconds d) { m_Samples.push_back(static_cast<double>(d.count()) / 1000.0); }
    double At(double q) {
        if (m_Samples.empty()) {
            return 0.0;
        }
        std::sort(m_Samples.begin(), m_Samples.end());
        return m_Samples[std::min(m_Samples.size() - 1,
                                  static_cast<std::size_t>(q * static_cast<double>(m_Samples.size())))];
    }
    void Report(benchmark::State& state, const char* prefix = "") {
        if (m_Samples.empty()) {
            return;
        }
        state.counters[std::string(prefix) + "p50_us"] = At(0.50);
        state.counters[std::string(prefix) + "p99_us"] = At(0.99);
        state.counters[std::string(prefix) + "max_us"] = m_Samples.back();
    }

private:
    std::vector<double> m_Samples;
};

// Times each call of step as one sample and counts the heap allocations inside it; the counter is read
// before the sample is stored, so the sample list's own growth is never counted. Reports the percentiles
// and "<what>" (allocations per call). check, when given, runs after each call outside the timing.
struct NoCheck {
    void operator()() const {}
};
template <class Step, class Check = NoCheck>
void MeasureEach(benchmark::State& state, Step&& step, const char* what = "allocs_per_frame",
                 Check&& check = Check{}) {
    Percentiles p;
    std::size_t allocs = 0;
    std::size_t calls = 0;
    for (auto _ : state) {
        const std::size_t before = AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        step();
        const auto end = std::chrono::steady_clock::now();
        allocs += AllocationCount() - before;
        p.Add(end - start);
        ++calls;
        check();
    }
    p.Report(state);
    state.counters[what] = calls > 0 ? static_cast<double>(allocs) / static_cast<double>(calls) : 0.0;
}

} // namespace tw::bench
