// Latency of one stored-setting write, as the game makes them: SetInt with a changing value, SetString with
// a ~300 byte value, and Flush() after a write (what saving the record costs).
//
// Each benchmark times every iteration on its own (manual time) and reports, besides Google Benchmark's
// mean per iteration, the percentiles of the single-write latency as counters:
//   p50_us  the median write, in microseconds
//   p99_us  one write in a hundred is slower than this
//   p999_us one in a thousand (checkpoints run at the save points, outside the timed writes)
//   max_us  the slowest write seen
// Read p50 as the usual cost and p99 as the hitch a frame may see. Run with --benchmark_min_time=2 or
// more for a stable p99. The database lives in a fresh directory next to this program (on the build
// disk, not a tmpfs) or under $TW_BENCH_DIR, and is removed at the end.
#include "platform/storage/SettingsStore.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path BenchDirectory() {
    const char* chosen = std::getenv("TW_BENCH_DIR");
    std::filesystem::path root = chosen != nullptr
                                     ? std::filesystem::path(chosen)
                                     : std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return root / ("tw-storage-bench-" + std::to_string(::getpid()));
}

class TempStore {
public:
    explicit TempStore(const std::string& name) : m_Dir(BenchDirectory() / name) {
        std::filesystem::remove_all(m_Dir);
        m_Store = std::make_unique<tw::SettingsStore>(m_Dir / "settings.db");
    }
    ~TempStore() {
        m_Store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir.parent_path(), ignored);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    tw::SettingsStore& Store() { return *m_Store; }

private:
    std::filesystem::path m_Dir;
    std::unique_ptr<tw::SettingsStore> m_Store;
};

double Percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0.0;
    }
    const auto index =
        static_cast<std::size_t>(std::llround(fraction * static_cast<double>(sorted.size() - 1)));
    return sorted[std::min(index, sorted.size() - 1)];
}

// The game reaches a save point (a pause, going home) every so many writes; what a save point costs is
// not a frame's and is left out of the write times.
constexpr long long WRITES_PER_SAVE_POINT = 500;

// Times body() once per iteration and publishes the percentiles; savePoint (if any) runs untimed every
// WRITES_PER_SAVE_POINT iterations.
template <typename Body>
void TimeEachIteration(benchmark::State& state, Body body, tw::SettingsStore* savePoint = nullptr) {
    std::vector<double> micros;
    micros.reserve(1 << 16);
    long long i = 0;
    for (auto _ : state) {
        if (savePoint != nullptr && i > 0 && i % WRITES_PER_SAVE_POINT == 0) {
            savePoint->SavePoint();
        }
        const auto start = std::chrono::steady_clock::now();
        body(i++);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = Percentile(micros, 0.50);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["p999_us"] = Percentile(micros, 0.999);
    state.counters["max_us"] = micros.empty() ? 0.0 : micros.back();
}

void BM_SetInt(benchmark::State& state) {
    TempStore temp("set-int");
    TimeEachIteration(
        state, [&temp](long long i) { temp.Store().SetInt("Coins", static_cast<int>(i % 100000)); },
        &temp.Store());
}
BENCHMARK(BM_SetInt)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetString300(benchmark::State& state) {
    TempStore temp("set-string");
    std::string value(300, 'r');
    TimeEachIteration(
        state,
        [&temp, &value](long long i) {
            // A different value each time, as a save record would be.
            value[static_cast<std::size_t>(i % 300)] = static_cast<char>('a' + i % 26);
            temp.Store().SetString("SaveRecord", value);
        },
        &temp.Store());
}
BENCHMARK(BM_SetString300)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetStringThenFlush(benchmark::State& state) {
    TempStore temp("flush");
    std::string value(300, 'r');
    TimeEachIteration(state, [&temp, &value](long long i) {
        value[static_cast<std::size_t>(i % 300)] = static_cast<char>('a' + i % 26);
        temp.Store().SetString("SaveRecord", value);
        temp.Store().Flush();
    });
}
BENCHMARK(BM_SetStringThenFlush)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A per-feature key as the game writes it: the key and the ~300 byte save record in one transaction.
void BM_CommitKeyWithRecord(benchmark::State& state) {
    TempStore temp("commit");
    std::string record(300, 'r');
    TimeEachIteration(
        state,
        [&temp, &record](long long i) {
            record[static_cast<std::size_t>(i % 300)] = static_cast<char>('a' + i % 26);
            const tw::StoreChange changes[2] = {{"ResourcesBagCount", static_cast<int>(i % 30)},
                                                {"Tarnwick", record}};
            temp.Store().Commit(changes);
        },
        &temp.Store());
}
BENCHMARK(BM_CommitKeyWithRecord)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
