// Cost of one physics step of the game's kind: N character movers (each with a sphere range volume) walking
// every step among 70 trigger zones and 50 rigid bodies on a 100 × 100 ground, and the overlap-sphere query.
//
// BM_PhysicsStep/<movers>/<bodies awake>/<stopping> times one whole step as the engine runs it: every
// mover's Move (what the army and the enemies do in FixedUpdate), PhysicsWorld::PhysicsStep and
// DeliverPhysicsEvents. With bodies awake = 0 the bodies have settled and sleep, as thrown pickups and
// ragdolls end up; with 1 they are kept awake on the ground, so Bullet solves their contacts every step.
// With stopping = 1 every mover stands still for 40 steps after each 60 it walks, out of step with the
// others, as characters do when the army halts and sets off. Counters, per step:
//   p50_us, p99_us, max_us   percentiles over every timed step (computed here, not by Google Benchmark)
//   moves_p50_us             the part of the median step spent in the movers' Move calls
//   allocs_per_step          heap allocations during the step (malloc, calloc, realloc and operator new)
//   bullet_allocs_per_step   Bullet's own allocations (btAlignedAllocSetCustom), also counted
//   overlaps, contacts       trigger overlaps and touching contacts at the end of the run
// BM_StepScaling reports the ratio of the 1,000-mover to the 100-mover step (p50 and p99), from the runs
// above. BM_OverlapSphere times one query of radius 3 among 1,000 colliders (p50_ns, p99_ns, hits).
//
// Measure on a release build (a build directory configured with -DCMAKE_BUILD_TYPE=Release).
#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "support/AllocationCounter.h"

#include <LinearMath/btAlignedAllocator.h>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

namespace {

std::atomic<std::uint64_t> g_BulletAllocs{0};

void* CountedBulletAlloc(std::size_t size) {
    g_BulletAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void CountedBulletFree(void* p) {
    std::free(p);
}

} // namespace

namespace {

using namespace tw;

constexpr float DT = Time::FIXED_DELTA_TIME;
constexpr float AREA = 50.0f; // half the side of the walking area

// A small deterministic generator for the layout.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : m_State(seed) {}
    float Next(float lo, float hi) {
        m_State = m_State * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(m_State >> 8) / static_cast<float>(1u << 24);
    }

private:
    std::uint32_t m_State;
};

// Hears the reports a character would, and counts them.
class Counter final : public Component {
public:
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerExit(Collider&) override { ++exits; }
    void OnCollisionEnter(const Collision&) override { ++contacts; }
    int enters = 0;
    int exits = 0;
    int contacts = 0;
};

double Percentile(std::vector<double> values, double q) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

class Arena {
public:
    Arena() : m_Content(m_ContentTime), m_Clock(UtcTime::FromCivil(2026, 3, 1, 9, 0, 0)) {
        RegisterPhysicsTypes(TypeRegistry::Global());
        TypeRegistry::Global().Register<Counter>("Counter");
        m_Content.DefineLayers({"Default", "TransparentFX", "IgnoreRaycast", "Ground", "Water", "UI",
                                "Player", "Enemy", "Trigger", "Pickup"});
        m_Content.Resolve();
        m_Engine = std::make_unique<Engine>(m_Content, EngineOptions{1, nullptr, &m_Clock, Services{}});
        m_Engine->AddSystem(m_World);
    }
    ~Arena() {
        m_Engine.reset(); // the world outlives the engine's objects
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    Scene& GetScene() { return m_Engine->GetScene(); }
    PhysicsWorld& World() { return m_World; }
    Engine& GetEngine() { return *m_Engine; }

    // An inactive object to fill in; Activate() puts it in the world with its fields set.
    GameObject& Make(const char* name, glm::vec3 position, const char* layer, Transform* parent = nullptr) {
        GameObject& o = GetScene().CreateObject(name, parent);
        o.SetActive(false);
        o.SetLayer(m_Content.Layers().NameToLayer(layer));
        o.GetTransform().SetLocalPosition(position);
        return o;
    }

private:
    PhysicsWorld m_World;
    Time m_ContentTime;
    ContentLibrary m_Content;
    SimulatedWallClock m_Clock;
    std::unique_ptr<Engine> m_Engine;
};

// The step scene: ground, 70 zones, 50 bodies, N walking movers with range volumes.
class StepScene {
public:
    StepScene(int movers, bool bodiesAwake, bool stopping)
        : m_BodiesAwake(bodiesAwake), m_Stopping(stopping) {
        Lcg rng(12345);
        GameObject& ground = m_Arena.Make("Ground", {0, -0.5f, 0}, "Ground");
        ground.AddComponent<BoxCollider>()->m_Size = {2 * AREA + 20, 1, 2 * AREA + 20};
        ground.SetActive(true);
        for (int i = 0; i < 70; ++i) {
            GameObject& zone =
                m_Arena.Make("Zone", {rng.Next(-AREA, AREA), 1, rng.Next(-AREA, AREA)}, "Trigger");
            if (i % 2 == 0) {
                auto* box = zone.AddComponent<BoxCollider>();
                box->m_IsTrigger = true;
                box->m_Size = {rng.Next(2, 6), 2, rng.Next(2, 6)};
            } else {
                auto* sphere = zone.AddComponent<SphereCollider>();
                sphere->m_IsTrigger = true;
                sphere->m_Radius = rng.Next(1, 3);
            }
            zone.AddComponent<Counter>();
            zone.SetActive(true);
        }
        for (int i = 0; i < 50; ++i) {
            GameObject& body = m_Arena.Make(
                "Body", {rng.Next(-AREA, AREA), rng.Next(0.5f, 2.0f), rng.Next(-AREA, AREA)}, "Pickup");
            body.AddComponent<Rigidbody>();
            if (i % 2 == 0) {
                body.AddComponent<BoxCollider>()->m_Size = glm::vec3(rng.Next(0.4f, 1.0f));
            } else {
                body.AddComponent<SphereCollider>()->m_Radius = rng.Next(0.2f, 0.5f);
            }
            body.AddComponent<Counter>();
            body.SetActive(true);
            m_Bodies.push_back(body.GetComponent<Rigidbody>());
        }
        for (int i = 0; i < movers; ++i) {
            GameObject& hero = m_Arena.Make("Mover", {rng.Next(-AREA, AREA), 0.04f, rng.Next(-AREA, AREA)},
                                            i % 2 ? "Player" : "Enemy");
            hero.AddComponent<CharacterMover>()->m_Center = {0, 1, 0};
            hero.AddComponent<Counter>();
            GameObject& range = m_Arena.Make("Range", {0, 1, 0}, "Trigger", &hero.GetTransform());
            auto* sphere = range.AddComponent<SphereCollider>();
            sphere->m_IsTrigger = true;
            sphere->m_Radius = 1.5f;
            range.SetActive(true);
            hero.SetActive(true);
            const float angle = rng.Next(0, 6.2831853f);
            m_Walkers.push_back({hero.GetComponent<CharacterMover>(), {std::cos(angle), 0, std::sin(angle)}});
        }
        // Movers walk through each other (their layers ignore each other); they meet through their range
        // volumes, on the trigger layer, which overlap movers, zones and other range volumes.
        PhysicsWorld& w = m_Arena.World();
        for (int a : {6, 7}) {
            for (int b : {6, 7}) {
                w.SetLayersCollide(a, b, false);
            }
        }
        m_Arena.World().SceneLoaded();
        m_Arena.GetScene().RunStarts();
        m_Arena.GetEngine().GetTime().inPhysicsStep = true;
    }

    // One physics step as the engine runs it; the time the movers took is kept apart.
    void Step() {
        const auto t0 = std::chrono::steady_clock::now();
        constexpr float SPEED = 3.0f;
        ++m_Steps;
        for (std::size_t i = 0; i < m_Walkers.size(); ++i) {
            Walker& w = m_Walkers[i];
            if (m_Stopping && (m_Steps + static_cast<int>(i) * 37) % 100 >= 60) {
                continue;
            }
            if (w.mover->LastHit(CharacterMover::Hit::Sides)) {
                w.dir = glm::vec3(-w.dir.z, 0, w.dir.x); // blocked: turn, as a character steering round does
            }
            const glm::vec3 p = w.mover->GetTransform().Position();
            if ((p.x > AREA && w.dir.x > 0) || (p.x < -AREA && w.dir.x < 0)) {
                w.dir.x = -w.dir.x;
            }
            if ((p.z > AREA && w.dir.z > 0) || (p.z < -AREA && w.dir.z < 0)) {
                w.dir.z = -w.dir.z;
            }
            glm::vec3 v = w.dir * SPEED;
            if (!w.mover->IsGrounded()) {
                v += m_Arena.World().Gravity();
            }
            w.mover->Move(v * DT);
        }
        if (m_BodiesAwake) {
            for (Rigidbody* b : m_Bodies) {
                b->WakeUp();
            }
        }
        m_MoveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        m_Arena.World().PhysicsStep(DT);
        m_Arena.World().DeliverPhysicsEvents();
    }

    PhysicsWorld& World() { return m_Arena.World(); }
    double MoveSeconds() const { return m_MoveSeconds; }

private:
    struct Walker {
        CharacterMover* mover;
        glm::vec3 dir;
    };
    Arena m_Arena;
    bool m_BodiesAwake;
    bool m_Stopping;
    int m_Steps = 0;
    std::vector<Walker> m_Walkers;
    std::vector<Rigidbody*> m_Bodies;
    double m_MoveSeconds = 0.0;
};

std::map<std::tuple<int, int, int>, std::pair<double, double>>& StepResults() {
    static std::map<std::tuple<int, int, int>, std::pair<double, double>> results;
    return results;
}

void BM_PhysicsStep(benchmark::State& state) {
    const int movers = static_cast<int>(state.range(0));
    const bool awake = state.range(1) != 0;
    const bool stopping = state.range(2) != 0;
    StepScene scene(movers, awake, stopping);
    for (int i = 0; i < 300; ++i) { // settle the bodies, let every buffer reach its size
        scene.Step();
    }
    std::vector<double> micros;
    std::vector<double> moveMicros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations) + 16);
    moveMicros.reserve(static_cast<std::size_t>(state.max_iterations) + 16);
    std::uint64_t news = 0;
    std::uint64_t bulletAllocs = 0;
    std::uint64_t steps = 0;
    for (auto _ : state) {
        const std::uint64_t n0 = tw::bench::AllocationCount();
        const std::uint64_t b0 = g_BulletAllocs.load(std::memory_order_relaxed);
        const auto t0 = std::chrono::steady_clock::now();
        scene.Step();
        const auto t1 = std::chrono::steady_clock::now();
        news += tw::bench::AllocationCount() - n0;
        bulletAllocs += g_BulletAllocs.load(std::memory_order_relaxed) - b0;
        ++steps;
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
        moveMicros.push_back(scene.MoveSeconds() * 1e6);
    }
    const double p50 = Percentile(micros, 0.50);
    const double p99 = Percentile(micros, 0.99);
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    state.counters["moves_p50_us"] = Percentile(moveMicros, 0.50);
    state.counters["max_us"] = micros.empty() ? 0.0 : *std::max_element(micros.begin(), micros.end());
    state.counters["allocs_per_step"] =
        steps > 0 ? static_cast<double>(news) / static_cast<double>(steps) : 0.0;
    state.counters["bullet_allocs_per_step"] =
        steps > 0 ? static_cast<double>(bulletAllocs) / static_cast<double>(steps) : 0.0;
    state.counters["overlaps"] = static_cast<double>(scene.World().TriggerOverlapCount());
    state.counters["contacts"] = static_cast<double>(scene.World().ContactCount());
    StepResults()[{movers, awake ? 1 : 0, stopping ? 1 : 0}] = {p50, p99};
}
BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"movers", "awake", "stopping"})
    ->Args({100, 0, 0})
    ->Args({1000, 0, 0})
    ->Args({100, 1, 0})
    ->Args({1000, 1, 0})
    ->Args({100, 0, 1})
    ->Args({1000, 0, 1})
    ->Iterations(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_StepScaling(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(StepResults().size());
    }
    for (int awake : {0, 1}) {
        const auto small = StepResults().find({100, awake, 0});
        const auto large = StepResults().find({1000, awake, 0});
        if (small == StepResults().end() || large == StepResults().end()) {
            continue;
        }
        const char* tag = awake != 0 ? "awake_" : "asleep_";
        state.counters[std::string(tag) + "p50_ratio"] = large->second.first / small->second.first;
        state.counters[std::string(tag) + "p99_ratio"] = large->second.second / small->second.second;
    }
}
BENCHMARK(BM_StepScaling)->Iterations(1);

void BM_OverlapSphere(benchmark::State& state) {
    Arena arena;
    Lcg rng(777);
    for (int i = 0; i < 1000; ++i) {
        GameObject& o = arena.Make("C", {rng.Next(-AREA, AREA), rng.Next(0, 2), rng.Next(-AREA, AREA)},
                                   i % 3 == 0 ? "Enemy" : "Player");
        switch (i % 3) {
        case 0:
            o.AddComponent<SphereCollider>()->m_Radius = rng.Next(0.3f, 1.5f);
            break;
        case 1:
            o.AddComponent<BoxCollider>()->m_Size = {rng.Next(0.5f, 3), rng.Next(0.5f, 3), rng.Next(0.5f, 3)};
            break;
        default: {
            auto* c = o.AddComponent<CapsuleCollider>();
            c->m_IsTrigger = true;
            break;
        }
        }
        o.SetActive(true);
    }
    arena.World().PhysicsStep(DT);
    arena.World().SceneLoaded(); // as the engine does once a scene is in
    std::vector<glm::vec3> centres;
    for (int i = 0; i < 1024; ++i) {
        centres.emplace_back(rng.Next(-AREA, AREA), 1.0f, rng.Next(-AREA, AREA));
    }
    std::vector<Collider*> out;
    out.reserve(256);
    std::vector<double> nanos;
    nanos.reserve(static_cast<std::size_t>(state.max_iterations) + 16);
    std::size_t i = 0;
    std::uint64_t hits = 0;
    std::uint64_t news = 0;
    for (auto _ : state) {
        const glm::vec3 c = centres[i++ & 1023u];
        const std::uint64_t n0 = tw::bench::AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        hits += static_cast<std::uint64_t>(arena.World().OverlapSphere(c, 3.0f, 0xFFFFFFFFu, out));
        const auto t1 = std::chrono::steady_clock::now();
        news += tw::bench::AllocationCount() - n0;
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        nanos.push_back(seconds * 1e9);
    }
    state.counters["p50_ns"] = Percentile(nanos, 0.50);
    state.counters["p99_ns"] = Percentile(nanos, 0.99);
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(std::max<std::size_t>(i, 1));
    state.counters["new_per_query"] =
        static_cast<double>(news) / static_cast<double>(std::max<std::size_t>(i, 1));
}
BENCHMARK(BM_OverlapSphere)->Iterations(200000)->UseManualTime()->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    // Before Bullet allocates anything, so every allocation and free goes through the counter.
    btAlignedAllocSetCustom(CountedBulletAlloc, CountedBulletFree);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
