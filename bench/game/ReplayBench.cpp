// What recording a session costs: the real game booted on the shipped content with N characters (a stored
// record asks for them), fed one FrameInput per frame as the window feeds it, with the recorder writing
// into a scratch folder.
//
// Record/<characters>: per frame, the recorder's share alone (the frame's input encoded before it runs, the
// hash of the save record and the army's positions after it, a checkpoint every 10 s, the buffer written out
// whole when it fills), next to the game frame it records (headless, nothing drawn). The input is a player's
// walk: the frame's length jitters as a window's does, the stick turns every frame, the pointer moves with
// it. Read p50_us, p99_us and max_us (the recorder's percentiles over single frames; max includes the 64 KB
// writes), allocs_per_frame (it must read 0), frame_p50_us (the game frame), share_of_frame (recorder p50
// over frame p50), bytes_per_frame and MB_per_hour (bytes_per_frame times 216,000 frames: an hour at 60 Hz).
// RecordIdle/100: the same with the stick let go and the pointer still (a player watching).
//
// Measure on a release build.
#include "app/session/GameSession.h"
#include "app/session/SessionRecording.h"
#include "game/army/PlayerController.h"
#include "support/Percentiles.h"
#include "support/ScratchDir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace tw;

constexpr double FRAMES_PER_HOUR = 60.0 * 60.0 * 60.0;

void Record(benchmark::State& state, bool walking) {
    const int characters = static_cast<int>(state.range(0));
    bench::ScratchDir scratch("tarnwick-replay-bench");
    SessionOptions options;
    options.contentDir = TW_CONTENT_DIR;
    options.dataDir = scratch.Path();
    options.seed = 1;
    options.clockStart = UtcTime::FromCivil(2026, 1, 1, 9, 0, 0);
    GameSession session(options);
    // Size levels enough for the army asked for: the stored army is held to what its levels allow.
    session.Settings().SetString("Tarnwick", "{\"m_SnakeCount\":" + std::to_string(characters) +
                                                 ",\"m_SnakeSizeLvl\":" + std::to_string(characters) + "}");
    session.Settings().SetInt("TutorialID", 6);
    session.SimulatedClock()->Hold(true);
    RecordingHeader header;
    header.game = GameVersion();
    header.clockStart = *options.clockStart;
    header.settings = DumpSettings(session.Settings());
    auto recorder = SessionRecorder::Create(scratch / "bench.twrec", header);
    session.Boot();
    // The army spawns on the first frame (not recorded: the recording here is only measured).
    session.Frame(1.0f / 60.0f);
    const PlayerController* army = PlayerController::instance.Get();
    if (army == nullptr || army->SnakeSize() != characters) {
        throw std::runtime_error("the army did not spawn " + std::to_string(characters) + " characters");
    }
    FrameInput input;
    input.drawable = {540.0f, 960.0f};
    input.window = input.drawable;
    UtcTime clock = *options.clockStart;
    bench::Percentiles recording;
    bench::Percentiles frames;
    std::size_t allocs = 0;
    long n = 0;
    const std::uint64_t startBytes = recorder->BytesWritten();
    for (auto _ : state) {
        // A window's frames: 1/60 s give or take a little, never twice the same.
        input.dt = 1.0f / 60.0f + 0.0004f * std::sin(static_cast<float>(n) * 0.7f);
        clock = clock.Plus(static_cast<double>(input.dt));
        input.clock = clock;
        if (walking) {
            const float a = static_cast<float>(n) * 0.004f;
            input.joystick = {std::sin(a), std::cos(a)};
            input.pointer = glm::vec2(270.0f, 600.0f) + input.joystick * 80.0f;
        }
        const std::size_t before = bench::AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        recorder->Frame(input);
        const auto t1 = std::chrono::steady_clock::now();
        allocs += bench::AllocationCount() - before;
        ApplyFrameInput(session, input, {});
        const auto t2 = std::chrono::steady_clock::now();
        const std::size_t after = bench::AllocationCount();
        recorder->FrameRan(input.dt);
        const auto t3 = std::chrono::steady_clock::now();
        allocs += bench::AllocationCount() - after;
        recording.Add((t1 - t0) + (t3 - t2));
        frames.Add(t2 - t1);
        ++n;
    }
    recording.Report(state);
    const double frameP50 = frames.At(0.5);
    state.counters["frame_p50_us"] = frameP50;
    state.counters["share_of_frame"] = frameP50 > 0.0 ? recording.At(0.5) / frameP50 : 0.0;
    state.counters["allocs_per_frame"] = n > 0 ? static_cast<double>(allocs) / static_cast<double>(n) : 0.0;
    const double bytes =
        n > 0 ? static_cast<double>(recorder->BytesWritten() - startBytes) / static_cast<double>(n) : 0.0;
    state.counters["bytes_per_frame"] = bytes;
    state.counters["MB_per_hour"] = bytes * FRAMES_PER_HOUR / 1.0e6;
}

void RecordWalking(benchmark::State& state) {
    Record(state, true);
}
void RecordIdle(benchmark::State& state) {
    Record(state, false);
}

} // namespace

BENCHMARK(RecordWalking)->Name("Record")->Arg(10)->Arg(100)->Iterations(7200)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordIdle)->Name("RecordIdle")->Arg(100)->Iterations(7200)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
