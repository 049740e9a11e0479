// The whole game, frame by frame: the real home scene content with N characters (a stored record asks for
// them) walking under joystick input, the leader steered round a loop inside the home fences (clear of the
// buildings and the gate, past the farm upgrade zone) the way a player walks a long file round the yard.
// Each timed frame is a whole engine frame as the windowed game runs it, but drawing into a frame without GL:
// physics steps (fixed updates, the army, the physics world and its events), starts and updates, routines,
// animation, late updates, the render pass, batching and the UI layout.
//
// Frame/<characters>: the timed frames start once the whole file walks and the leader has gone round the
// loop twice; "walking" is the fewest characters seen walking at any timed frame (it must equal
// "characters"). Read p50_us, p99_us (percentiles over single frames) and allocs_per_frame (malloc, calloc,
// realloc and operator new alike; it must read 0).
// Scaling: the 1,000-character p50 over the 100-character p50 (at most 10).
// TenMinuteWalk/100: ten minutes of game time (36,000 frames of 1/60 s) from boot, headless as the headless
// runner plays it (nothing draws, so no render frame is built); reports the wall seconds it took and how many
// times faster than real time that is.
//
// Measure on a release build.
#include "ShippedGameRun.h"
#include "app/session/GameSession.h"
#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "platform/graphics/RenderPass.h"
#include "platform/render/DrawBatches.h"
#include "platform/ui/UiLayout.h"
#include "support/Percentiles.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace tw;

constexpr float FRAME = 1.0f / 60.0f;

// The loop's corners on the ground (x, z), taken in turn from the army's spawn point at (9.5, -50): up the
// path between the farm rows and the buildings, across in front of the farms, down between the farms and
// the left fence, and back along the back fence past the farm upgrade zone; about 275 m round, some 46 s
// for the leader. The home camera looks along +z, so the stick's x and y are the world's x and z.
constexpr std::array<glm::vec2, 4> LOOP = {glm::vec2(9.5f, 44.0f), glm::vec2(-19.0f, 44.0f),
                                           glm::vec2(-19.0f, -65.0f), glm::vec2(9.5f, -65.0f)};
constexpr float CORNER_REACHED = 2.0f;

class GameRun : public bench::ShippedGameRun {
public:
    enum class Drawing { Frames, None };

    explicit GameRun(int characters, Drawing drawing = Drawing::Frames)
        : ShippedGameRun(Setup{"tarnwick-game-bench", characters, "", -1, drawing == Drawing::Frames}),
          m_Army(PlayerController::instance.Get()) {}

    // One frame with the stick pushed fully towards the loop's next corner.
    void Frame() {
        if (const CharController* leader = m_Army->GetFirstCharacter()) {
            const glm::vec3 at = leader->GetTransform().Position();
            glm::vec2 to = LOOP[m_Corner % LOOP.size()] - glm::vec2(at.x, at.z);
            if (glm::length(to) < CORNER_REACHED) {
                ++m_Corner;
                to = LOOP[m_Corner % LOOP.size()] - glm::vec2(at.x, at.z);
            }
            m_Session->Input().joystick = glm::length(to) > 0.0f ? glm::normalize(to) : glm::vec2(0.0f);
        }
        m_Session->Frame(FRAME);
    }
    // Times the leader has gone all the way round.
    std::size_t Laps() const { return m_Corner / LOOP.size(); }

    int Walking() const {
        int walking = 0;
        for (const Ref<CharController>& ref : m_Army->m_SpawnedCharacters) {
            const CharController* character = ref.Get();
            walking += character != nullptr && character->m_MoveAnimSpeed > 0.0f ? 1 : 0;
        }
        return walking;
    }
    int Characters() const { return m_Army->SnakeSize(); }
    std::size_t Objects() { return m_Session->GetEngine().GetScene().Objects().size(); }
    std::size_t DrawCalls() const { return m_Batches.DrawCalls().Total(); }
    std::size_t DrawItems() const { return m_RenderFrame.items.size(); }

private:
    PlayerController* m_Army = nullptr;
    std::size_t m_Corner = 0;
};

std::map<int, double>& MedianByCharacters() {
    static std::map<int, double> medians;
    return medians;
}

void Frame(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    GameRun run(characters);
    // Warm up until the whole file walks (each follower sets off some steps after the one ahead) and the
    // leader has gone round twice, so the file has passed every zone on its way (first panels shown, first
    // pairs met) and every buffer has reached its size.
    int warmUp = 0;
    for (; warmUp < 200000 && (run.Walking() < characters || run.Laps() < 2); ++warmUp) {
        run.Frame();
    }
    int walking = characters;
    bench::Percentiles p;
    std::size_t allocs = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        const std::size_t before = bench::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        run.Frame();
        const auto end = std::chrono::steady_clock::now();
        allocs += bench::AllocationCount() - before;
        p.Add(end - start);
        ++frames;
        walking = std::min(walking, run.Walking());
    }
    p.Report(state);
    MedianByCharacters()[characters] = p.At(0.50);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["characters"] = run.Characters();
    state.counters["walking"] = walking;
    state.counters["warm_up_frames"] = warmUp;
    state.counters["objects"] = static_cast<double>(run.Objects());
    state.counters["draw_calls"] = static_cast<double>(run.DrawCalls());
    state.counters["draw_items"] = static_cast<double>(run.DrawItems());
}
BENCHMARK(Frame)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(1000)->Iterations(3000)->Unit(
    benchmark::kMillisecond);

void Scaling(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(MedianByCharacters().size());
    }
    const auto& m = MedianByCharacters();
    if (m.count(100) != 0 && m.count(1000) != 0) {
        state.counters["p50_1000_over_100"] = m.at(1000) / m.at(100);
    }
    if (m.count(30) != 0 && m.count(1000) != 0) {
        // The exponent of N in the frame's cost between 30 and 1,000 characters.
        state.counters["exponent_30_1000"] = std::log(m.at(1000) / m.at(30)) / std::log(1000.0 / 30.0);
    }
}
BENCHMARK(Scaling)->Iterations(1);

void TenMinuteWalk(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    constexpr int FRAMES = 36000;
    double seconds = 0.0;
    for (auto _ : state) {
        GameRun run(characters, GameRun::Drawing::None);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < FRAMES; ++i) {
            run.Frame();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["wall_s"] = seconds;
    state.counters["times_real_time"] = 600.0 / seconds;
}
BENCHMARK(TenMinuteWalk)->Arg(5)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
