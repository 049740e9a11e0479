// Frames of real play on the shipped content, each a whole engine frame as the windowed game runs it (physics
// steps, starts, updates, routines, animation, late updates, the render pass, batching and the UI layout),
// timed one by one after a warm-up; every heap allocation in the frame is counted (malloc, calloc, realloc
// and operator new alike, whoever makes it: our code, Bullet, SQLite).
//
// Play/<characters>: a loop round the home yard as a player plays it: the army mows its plot, the crops fly
// to it as material, the leader picks up the main base's produce, hands the material in at the exchange,
// buys an upgrade at the barracks, and stops for a moment in the open and sets off again (the whole file
// stops and starts together). The warm-up is two rounds; the timed frames are the next two.
// Battle/<battle>/<characters>: the army walks out through the gate into that battle and fights it as a
// player does (the leader goes at the nearest enemy and keeps a little off it): enemies come, projectiles
// fly, characters and enemies fall, recruits are picked up. After each battle the army goes home with the
// same number of characters and the same battle comes again. The first battle is the warm-up; the timed
// frames are the battle frames of the next ones (the end screens and the scene load between are not
// timed).
//
// Read p50_us, p99_us and max_us (percentiles over single frames), allocs_per_frame (the mean),
// allocs_p99 and allocs_max (over single frames) and allocating_frames (the share of frames that allocated
// at all), all of them the frame's own (the thread that runs it); writer_thread_allocs_per_frame is what the
// store's writer thread allocated meanwhile, writing what frames handed over. Measure on a release build.
//
// To find what allocates, run with TW_ALLOC_TRACE=FILE: every allocation in a timed frame appends its call
// stack to FILE, and `scripts/alloc-trace FILE` lists the stacks by how often they came (built with -g, it
// names the lines too).
#include "ShippedGameRun.h"
#include "app/session/GameSession.h"
#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/battle/EnemyBase.h"
#include "game/battle/WaveController.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerData.h"
#include "game/farming/MainBaseController.h"
#include "game/farming/WoodPickupObject.h"
#include "platform/core/Scene.h"
#include "platform/graphics/RenderPass.h"
#include "platform/render/DrawBatches.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiLayout.h"
#include "support/Percentiles.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tw;

constexpr float FRAME = 1.0f / 60.0f;

// One game on a scratch data directory, drawn into a frame without GL as the window draws.
class PlayRun : public bench::ShippedGameRun {
public:
    PlayRun(int characters, const std::string& record, int battleId)
        : ShippedGameRun(Setup{"tarnwick-play-bench", characters, record, battleId, true}) {}

    PlayerController* Army() const { return PlayerController::instance.Get(); }
    Scene& GetScene() { return m_Session->GetEngine().GetScene(); }
    GameSession& Session() { return *m_Session; }

    glm::vec2 Leader() const {
        const PlayerController* army = Army();
        const CharController* leader = army != nullptr ? army->GetFirstCharacter() : nullptr;
        if (leader == nullptr) {
            return glm::vec2(0.0f);
        }
        const glm::vec3 p = leader->GetTransform().Position();
        return {p.x, p.z};
    }
    GameState State() const {
        const GameManager* manager = GameManager::instance.Get();
        return manager != nullptr ? manager->m_CurrentGameState : GameState::Gathering;
    }
    // The stick pushed towards a point on the ground (x, z), at most fully; still once within `within`.
    bool Steer(glm::vec2 to, float within, float speed = 1.0f) {
        const glm::vec2 d = to - Leader();
        const bool there = glm::length(d) <= within;
        m_Session->Input().joystick = there ? glm::vec2(0.0f) : glm::normalize(d) * speed;
        return there;
    }
    void Hold() { m_Session->Input().joystick = glm::vec2(0.0f); }
    // Taps the button on the object at path, when it is shown.
    bool Press(const char* path) {
        GameObject* object = GetScene().Find(path);
        if (object == nullptr || !object->ActiveInHierarchy()) {
            return false;
        }
        UIButton* button = object->GetComponentInChildren<UIButton>();
        return button != nullptr && button->Press();
    }
    bool Shown(const char* path) {
        const GameObject* object = GetScene().Find(path);
        return object != nullptr && object->ActiveInHierarchy();
    }

    // One frame, timed, with the allocations in it counted (and traced, when asked for): the frame's own,
    // on the thread that runs it; what the store's writer thread allocates meanwhile, writing what earlier
    // frames handed over, is counted apart.
    void TimedFrame(bench::Percentiles& times, std::vector<double>& allocs) {
        const int trace = TraceFile();
        const std::size_t before = bench::ThreadAllocationCount();
        const std::size_t everywhereBefore = bench::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        if (trace >= 0) {
            bench::TraceAllocations(trace);
        }
        m_Session->Frame(FRAME);
        if (trace >= 0) {
            bench::TraceAllocations(-1);
        }
        const auto end = std::chrono::steady_clock::now();
        const std::size_t own = bench::ThreadAllocationCount() - before;
        allocs.push_back(static_cast<double>(own));
        m_OtherThreads += bench::AllocationCount() - everywhereBefore - own;
        times.Add(end - start);
    }
    // Allocations of other threads (the store's writer) during the timed frames.
    std::size_t OtherThreadAllocations() const { return m_OtherThreads; }
    void Frame() { m_Session->Frame(FRAME); }

private:
    // The file named by TW_ALLOC_TRACE, opened once for the whole program; -1 without it.
    static int TraceFile() {
        static const int fd = [] {
            const char* path = std::getenv("TW_ALLOC_TRACE");
            return path != nullptr && path[0] != '\0' ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
        }();
        return fd;
    }

    std::size_t m_OtherThreads = 0;
};

void ReportAllocations(benchmark::State& state, std::vector<double>& allocs, const PlayRun& run) {
    if (allocs.empty()) {
        return;
    }
    state.counters["writer_thread_allocs_per_frame"] =
        static_cast<double>(run.OtherThreadAllocations()) / static_cast<double>(allocs.size());
    double total = 0.0;
    std::size_t allocating = 0;
    for (double a : allocs) {
        total += a;
        allocating += a > 0.0 ? 1 : 0;
    }
    std::sort(allocs.begin(), allocs.end());
    const auto at = [&](double q) {
        return allocs[std::min(allocs.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(allocs.size())))];
    };
    state.counters["allocs_per_frame"] = total / static_cast<double>(allocs.size());
    state.counters["allocs_p99"] = at(0.99);
    state.counters["allocs_max"] = allocs.back();
    state.counters["allocating_frames"] =
        static_cast<double>(allocating) / static_cast<double>(allocs.size());
    state.counters["frames"] = static_cast<double>(allocs.size());
}

// The play loop's legs, on the ground (x, z). The army starts at (9.5, -50) on the path beside the
// buildings; the plot it owns lies at (-13.5, -56) with its crops 1.1 m apart.
struct Leg {
    enum class Kind { Walk, Mow, Produce, Buy, Stop };
    Kind kind;
    glm::vec2 to{0.0f};
    float within = 1.0f;
};
const std::array<Leg, 14> PLAY_LOOP = {{
    {Leg::Kind::Walk, {9.5f, -61.0f}, 1.5f},
    {Leg::Kind::Walk, {-9.0f, -61.0f}, 1.5f},
    // Across the plot's rows, east to west and back.
    {Leg::Kind::Mow, {-9.5f, -57.1f}, 0.6f},
    {Leg::Kind::Mow, {-17.0f, -57.1f}, 0.6f},
    {Leg::Kind::Mow, {-17.0f, -54.9f}, 0.6f},
    {Leg::Kind::Mow, {-9.5f, -54.9f}, 0.6f},
    {Leg::Kind::Walk, {-6.0f, -61.0f}, 1.5f},
    {Leg::Kind::Walk, {9.5f, -61.0f}, 1.5f},
    // The main base's produce (wherever it lies), then the exchange's zone.
    {Leg::Kind::Produce, {12.5f, -44.0f}, 0.5f},
    {Leg::Kind::Walk, {9.5f, -36.0f}, 1.5f},
    {Leg::Kind::Walk, {12.9f, -28.0f}, 0.6f},
    // The barracks' zone: its panel opens and something is bought.
    {Leg::Kind::Buy, {12.3f, -12.0f}, 0.6f},
    {Leg::Kind::Walk, {9.5f, -20.0f}, 1.5f},
    // The whole army stops in the open, then sets off again.
    {Leg::Kind::Stop, {9.5f, -30.0f}, 1.5f},
}};

class PlayDriver {
public:
    explicit PlayDriver(PlayRun& run) : m_Run(run) {}

    // Sets the stick for the next frame.
    void Steer() {
        const Leg& leg = PLAY_LOOP[m_Leg % PLAY_LOOP.size()];
        ++m_LegFrames;
        bool done = false;
        switch (leg.kind) {
        case Leg::Kind::Walk:
            done = m_Run.Steer(leg.to, leg.within);
            break;
        case Leg::Kind::Mow:
            // Slowly, as a player mows.
            done = m_Run.Steer(leg.to, leg.within, 0.5f);
            break;
        case Leg::Kind::Produce: {
            glm::vec2 at = leg.to;
            if (const MainBaseController* base = MainBaseController::instance.Get()) {
                if (const WoodPickupObject* produce = base->m_CurrentWoodPickup.Get();
                    produce != nullptr && produce->GetGameObject().ActiveInHierarchy()) {
                    const glm::vec3 p = produce->GetTransform().Position();
                    at = {p.x, p.z};
                }
            }
            done = m_Run.Steer(at, leg.within) && m_LegFrames > 30;
            break;
        }
        case Leg::Kind::Buy:
            if (m_Run.Steer(leg.to, leg.within)) {
                if (m_Wait == 0) {
                    m_Wait = 1;
                } else if (++m_Wait == 45) {
                    for (const char* row :
                         {"/UpgradesCanvas/BarracksCard/DamageRow", "/UpgradesCanvas/BarracksCard/MergeRow",
                          "/UpgradesCanvas/RefillCard/RefillRow"}) {
                        if (m_Run.Press(row)) {
                            ++m_Purchases;
                            break;
                        }
                    }
                } else if (m_Wait > 75) {
                    done = true;
                }
            }
            break;
        case Leg::Kind::Stop:
            if (m_Run.Steer(leg.to, leg.within)) {
                m_Run.Hold();
                done = ++m_Wait > 90;
            }
            break;
        }
        // A leg that cannot be finished (something stands in the way) is given up after 20 s.
        if (done || m_LegFrames > 1200) {
            m_GivenUp += done ? 0 : 1;
            ++m_Leg;
            m_LegFrames = 0;
            m_Wait = 0;
        }
    }
    std::size_t Rounds() const { return m_Leg / PLAY_LOOP.size(); }
    int Purchases() const { return m_Purchases; }
    int GivenUp() const { return m_GivenUp; }

private:
    PlayRun& m_Run;
    std::size_t m_Leg = 0;
    int m_LegFrames = 0;
    int m_Wait = 0;
    int m_Purchases = 0;
    int m_GivenUp = 0;
};

void Play(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    // A plot of one's own, material to hand in and coins enough to buy on every round.
    PlayRun run(characters, ",\"m_FarmSize\":1,\"m_ResourcesCount\":20,\"m_CoinCount\":100000000", -1);
    PlayDriver driver(run);
    run.Press("/HudCanvas/StartPanel");
    while (driver.Rounds() < 2) {
        driver.Steer();
        run.Frame();
    }
    int materialPeak = 0;
    bench::Percentiles times;
    std::vector<double> allocs;
    allocs.reserve(1 << 16);
    const int purchasesBefore = driver.Purchases();
    const std::size_t objectsBefore = run.GetScene().Objects().size();
    for (auto _ : state) {
        while (driver.Rounds() < 4) {
            driver.Steer();
            run.TimedFrame(times, allocs);
            if (PlayerData::m_Player) {
                materialPeak = std::max(materialPeak, PlayerData::m_Player->m_ResourcesCount);
            }
        }
    }
    times.Report(state);
    ReportAllocations(state, allocs, run);
    const PlayerController* army = run.Army();
    state.counters["characters"] = army != nullptr ? army->SnakeSize() : 0;
    state.counters["purchases"] = driver.Purchases() - purchasesBefore;
    state.counters["legs_given_up"] = driver.GivenUp();
    // The most material the army carried at once: the mowing must have paid.
    state.counters["material_peak"] = materialPeak;
    state.counters["objects"] = static_cast<double>(run.GetScene().Objects().size());
    // What the timed rounds left behind in the scene (a round of play should leave it as it found it).
    state.counters["objects_added"] =
        static_cast<double>(run.GetScene().Objects().size()) - static_cast<double>(objectsBefore);
}
BENCHMARK(Play)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(1000)->Iterations(1)->Unit(
    benchmark::kMillisecond);

constexpr const char* START_PANEL = "/HudCanvas/StartPanel";
constexpr const char* WON_PANEL = "/HudCanvas/BattleWonPanel";
constexpr const char* WON_HOME = "/HudCanvas/BattleWonPanel/Card/BtnGoHome";
constexpr const char* LOST_PANEL = "/HudCanvas/GameOverPanel";
constexpr const char* LOST_HOME = "/HudCanvas/GameOverPanel/Card/BtnGoHome";

class BattleDriver {
public:
    BattleDriver(PlayRun& run, int battleId, int characters)
        : m_Run(run), m_BattleId(battleId), m_Characters(characters) {}

    // Sets the stick for the next frame; true when the next frame is one of a battle.
    bool Steer() {
        const GameState state = m_Run.State();
        if (state == GameState::Battle) {
            m_InBattle = true;
            Fight();
            return true;
        }
        if (m_InBattle) {
            m_InBattle = false;
            ++m_Battles;
        }
        m_Run.Hold();
        const bool won = m_Run.Shown(WON_PANEL);
        if (won || m_Run.Shown(LOST_PANEL)) {
            if (++m_ScreenFrames > 30) {
                m_ScreenFrames = 0;
                m_Won += won ? 1 : 0;
                // Home again with the army it came out with, for the same battle.
                m_Run.Session().Settings().SetInt(WaveController::BATTLE_ID_SAVE_KEY, m_BattleId);
                if (PlayerData::m_Player) {
                    PlayerData::m_Player->m_SnakeCount = m_Characters;
                }
                m_Run.Press(won ? WON_HOME : LOST_HOME);
            }
            return false;
        }
        if (state == GameState::Gathering) {
            if (m_Run.Shown(START_PANEL)) {
                m_Run.Press(START_PANEL);
                return false;
            }
            // Out through the gate: up the path to its zone, then on through it.
            const glm::vec2 leader = m_Run.Leader();
            if (leader.y < 50.0f) {
                m_Run.Steer({9.5f, 52.0f}, 0.5f);
            } else {
                m_Run.Steer({9.5f, 70.0f}, 0.5f);
            }
        }
        return false;
    }
    int Battles() const { return m_Battles; }
    int Won() const { return m_Won; }

private:
    void Fight() {
        const glm::vec2 leader = m_Run.Leader();
        m_Run.GetScene().FindObjectsOfType(m_Enemies);
        const EnemyBase* nearest = nullptr;
        float nearestDistance = 0.0f;
        for (const EnemyBase* enemy : m_Enemies) {
            if (enemy->IsDied()) {
                continue;
            }
            const glm::vec3 p = enemy->GetTransform().Position();
            const float d = glm::distance(glm::vec2(p.x, p.z), leader);
            if (nearest == nullptr || d < nearestDistance) {
                nearest = enemy;
                nearestDistance = d;
            }
        }
        if (nearest == nullptr) {
            m_Run.Steer({9.5f, 62.0f}, 2.0f);
            return;
        }
        const glm::vec3 e = nearest->GetTransform().Position();
        if (nearestDistance > 2.5f) {
            m_Run.Steer({e.x, e.z}, 2.0f);
        } else if (nearestDistance < 1.0f) {
            m_Run.Steer(leader + (leader - glm::vec2(e.x, e.z)), 0.0f, 0.7f);
        } else {
            m_Run.Hold();
        }
    }

    PlayRun& m_Run;
    int m_BattleId;
    int m_Characters;
    bool m_InBattle = false;
    int m_Battles = 0;
    int m_Won = 0;
    int m_ScreenFrames = 0;
    std::vector<EnemyBase*> m_Enemies;
};

void Battle(benchmark::State& state) {
    const int battle = static_cast<int>(state.range(0));
    const int characters = static_cast<int>(state.range(1));
    PlayRun run(characters, "", battle - 1);
    BattleDriver driver(run, battle - 1, characters);
    // The first battle warms up.
    int frames = 0;
    while (driver.Battles() < 1 && frames < 200000) {
        driver.Steer();
        run.Frame();
        ++frames;
    }
    bench::Percentiles times;
    std::vector<double> allocs;
    allocs.reserve(1 << 16);
    constexpr std::size_t TIMED = 3000;
    for (auto _ : state) {
        while (allocs.size() < TIMED && frames < 400000) {
            if (driver.Steer()) {
                run.TimedFrame(times, allocs);
            } else {
                run.Frame();
            }
            ++frames;
        }
    }
    times.Report(state);
    ReportAllocations(state, allocs, run);
    state.counters["battles"] = driver.Battles();
    state.counters["won"] = driver.Won();
    state.counters["objects"] = static_cast<double>(run.GetScene().Objects().size());
}
BENCHMARK(Battle)
    ->ArgsProduct({{10, 20}, {10, 30, 100, 300, 1000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
