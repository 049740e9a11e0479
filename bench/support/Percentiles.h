#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace tw::bench {

// Collects one duration per iteration and reports p50/p99 (microseconds) as counters, so the output
// reads as percentiles rather than a mean.
class Percentiles {
public:
    explicit Percentiles(std::size_t reserve = 1 << 16) { m_Samples.reserve(reserve); }
    void Add(std::chrono::nanoseconds d) { m_Samples.push_back(static_cast<double>(d.count()) / 1000.0); }
    void Report(benchmark::State& state, const char* prefix = "") {
        if (m_Samples.empty()) {
            return;
        }
        std::sort(m_Samples.begin(), m_Samples.end());
        auto at = [&](double q) {
            return m_Samples[std::min(m_Samples.size() - 1,
                                      static_cast<std::size_t>(q * static_cast<double>(m_Samples.size())))];
        };
        state.counters[std::string(prefix) + "p50_us"] = at(0.50);
        state.counters[std::string(prefix) + "p99_us"] = at(0.99);
        state.counters[std::string(prefix) + "max_us"] = m_Samples.back();
    }

private:
    std::vector<double> m_Samples;
};

} // namespace tw::bench
