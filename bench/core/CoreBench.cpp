// Frame-loop costs of the scene core.
//   Routines_1000 / DelayedCalls_1000: one frame with 1,000 routines resumed (or 1,000 delayed calls due);
//     allocs_per_frame must read 0 in steady state.
//   InstantiateDestroy_10x3: one copy of a 10-object template with 3 components each, created and
//     destroyed; time per instance (target under 20 us).
// Read p50_us / p99_us: the percentiles of single iterations.
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/services/AudioMixer.h"
#include "platform/services/Haptics.h"
#include "support/AllocationCounter.h"
#include "support/Percentiles.h"
#include "support/ScratchDir.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

using namespace tw;

// Times three costs of the scene core: resuming routines, running delayed calls, and copying and
// destroying a template. Each benchmark builds its own BenchEngine, so no scene objects carry over
// between them. Spinner supplies the load: IE_Spin and Tick each do one increment and then ask to
// run again, so the work per frame stays constant and is nearly all scheduling. The first two
// benchmarks time whole engine frames through MeasureFrames, while the third times the scene calls
// directly.
class Spinner : public Component {
public:
    int m_Count = 0;
    float m_Speed = 1.0f;
    Ref<GameObject> m_Other;
    static void Reflect(TypeBuilder<Spinner>& t) {
        t.Field("m_Count", &Spinner::m_Count);
        t.Field("m_Speed", &Spinner::m_Speed);
        t.Field("m_Other", &Spinner::m_Other);
    }
    // Never finishes by itself, so starting it once is enough for the whole run.
    Routine IE_Spin() {
        for (;;) {
            ++m_Count;
            co_await NextFrame();
        }
    }
    // Queues itself again on each run, so a single Invoke keeps one call pending. With a delay of
    // 0 this relies on the new call waiting for a later frame; run in the same pass, it would
    // never end.
    void Tick() {
        ++m_Count;
        Invoke<&Spinner::Tick>(0.0);
    }
};

struct BenchEngine {
    BenchEngine()
        : content(contentTime), clock(UtcTime::FromCivil(2026, 1, 1, 0, 0, 0)),
          settings(scratch / "settings.db") {
        TypeRegistry::Global().Register<Spinner>("Spinner");
        // Ten objects with three Spinners each make 30 components per copy. Two m_Other references
        // lead inside the tree, from the root to C3 and from C3 to itself, so a copy has
        // references as well as plain values.
        content.AddTemplateText(
            "Ten",
            R"({"components": [{"type": "Spinner"}, {"type": "Spinner"}, {"type": "Spinner", "m_Other": "C3"}],
          "children": [
            {"name": "C1", "components": [{"type": "Spinner"}, {"type": "Spinner"}, {"type": "Spinner"}]},
            {"name": "C2", "components": [{"type": "Spinner"}, {"type": "Spinner"}, {"type": "Spinner"}]},
            {"name": "C3", "components": [{"type": "Spinner"}, {"type": "Spinner"}, {"type": "Spinner", "m_Other": "."}]},
            {"name": "C4", "components": [{"type": "Spinner"}, {"type": "Spinner"}, {"type": "Spinner"}]},
            {"name": "C5", "components": [{"type": "Spinner"}, {"type": "Spinner"}, {"type": "Spinner"}],
             "children": [
               {"name": "D1", "components": [{"type": "Spinner"}, {"type": "Spinner"}, {"type": "Spinner"}]},
               {"name": "D2", "components": [{"type": "Spinner"}, {"type": "Spinner"}, {"type": "Spinner"}]},
               {"name": "D3", "components": [{"type": "Spinner"}, {"type": "Spinner"}, {"type": "Spinner"}]},
               {"name": "D4", "components": [{"type": "Spinner"}, {"type": "Spinner"}, {"type": "Spinner"}]}]}]})",
            "Ten.json");
        content.Resolve();
        services.haptics = &haptics;
        services.audioMixer = &audio;
        engine = std::make_unique<Engine>(content, EngineOptions{1, &settings, &clock, services});
        engine->Boot(-1);
    }
    Time contentTime;
    ContentLibrary content;
    SimulatedWallClock clock;
    bench::ScratchDir scratch{"tarnwick-core-bench"};
    SettingsStore settings;
    HeadlessHaptics haptics;
    HeadlessAudioMixer audio;
    Services services;
    // Declared last and so destroyed first, while the content, settings, clock and services it was
    // built with still exist.
    std::unique_ptr<Engine> engine;
};

// Times single frames after a warm-up in which pools and lists reach their steady size.
void MeasureFrames(benchmark::State& state, Engine& engine) {
    for (int i = 0; i < 10; ++i) {
        engine.Frame(1.0f / 60.0f);
    }
    bench::MeasureEach(state, [&] { engine.Frame(1.0f / 60.0f); });
}

void Routines_1000(benchmark::State& state) {
    BenchEngine b;
    Scene& scene = b.engine->GetScene();
    for (int i = 0; i < 1000; ++i) {
        GameObject& o = scene.CreateObject("R");
        auto* s = o.AddComponent<Spinner>();
        s->StartCoroutine<&Spinner::IE_Spin>();
    }
    MeasureFrames(state, *b.engine);
}
BENCHMARK(Routines_1000);

void DelayedCalls_1000(benchmark::State& state) {
    BenchEngine b;
    Scene& scene = b.engine->GetScene();
    for (int i = 0; i < 1000; ++i) {
        GameObject& o = scene.CreateObject("I");
        // Only the first call is queued here; Tick renews it, so the load stays at 1,000 through
        // the warm-up and the timed frames.
        o.AddComponent<Spinner>()->Invoke<&Spinner::Tick>(0.0);
    }
    MeasureFrames(state, *b.engine);
}
BENCHMARK(DelayedCalls_1000);

void InstantiateDestroy_10x3(benchmark::State& state) {
    BenchEngine b;
    Scene& scene = b.engine->GetScene();
    GameObject* tmpl = b.content.FindTemplate("Ten");
    bench::Percentiles p;
    // There is no warm-up here, so the first copies count in the percentiles too.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        GameObject& copy = scene.Instantiate(*tmpl);
        // Destroying the copy at once keeps the scene from growing between iterations. The
        // reference is dead after this call.
        scene.DestroyImmediate(copy);
        // The clock is read before Add runs, so storing the sample is not part of the time.
        p.Add(std::chrono::steady_clock::now() - start);
    }
    p.Report(state);
}
BENCHMARK(InstantiateDestroy_10x3);

} // namespace

BENCHMARK_MAIN();
