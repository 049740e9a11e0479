// Frame cost of the animation system with the game's character controller (a walking/running base layer,
// an upper-body layer that harvests and throws, 9 animated properties on 5 objects, clip events).
//   Characters/N: one AnimationSystem::Animate of N characters whose parameters change every frame, so
//     states switch, blends run and events fire as in play. Reports p50_us / p99_us per frame,
//     ns_per_animator (p50 / N) and allocs_per_frame, which must read 0.
//   Blending/N: the same, with every character's layers inside a long blend: the most expensive pose.
// Read p50_us as the usual cost and p99_us as the hitch a frame may see.
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/services/AudioMixer.h"
#include "platform/services/Haptics.h"
#include "support/AllocationCounter.h"
#include "support/Percentiles.h"
#include "support/ScratchDir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tw;

// Builds a world of N copies of one character and times AnimationSystem::Animate on it, apart from
// the rest of the engine frame. Controller puts a blend length into the JSON text, BenchWorld
// loads it and instantiates the characters, and Run alternates Drive, which sets the parameters,
// with one Animate call, first untimed and then measured. Characters and Blending differ only in
// the blend length they pass and in their sizes. The clips' events name the method Step, which
// this component registers under that name and which merely counts, so an event has almost no work
// behind it.
class Footsteps : public Component {
public:
    int m_Count = 0;
    static void Reflect(TypeBuilder<Footsteps>& t) { t.Method("Step", &Footsteps::Step); }
    void Step() { ++m_Count; }
};

// DURATION stands bare in five transitions, so this is not valid JSON until Controller has
// replaced it. The transitions into and out of Attack keep their own 0.05 and 0.1, whatever length
// a benchmark asks for.
const char* const CHARACTER = R"({
  "parameters": [{"name": "MoveCondition", "type": "int"}, {"name": "MovementSpeed", "type": "float", "default": 1},
                 {"name": "IsHarvesting", "type": "bool"}, {"name": "TR_Attack", "type": "trigger"},
                 {"name": "FireRate", "type": "float", "default": 2}],
  "layers": [
    {"name": "Base", "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Walk", "clip": "Walk", "speedParameter": "MovementSpeed"},
                                {"name": "Run", "clip": "Walk", "speed": 1.5, "speedParameter": "MovementSpeed"}],
     "transitions": [
       {"from": "AnyState", "to": "Idle", "duration": DURATION, "conditions": [{"parameter": "MoveCondition", "equals": 0}]},
       {"from": "AnyState", "to": "Walk", "duration": DURATION, "conditions": [{"parameter": "MoveCondition", "equals": 1}]},
       {"from": "AnyState", "to": "Run", "duration": DURATION, "conditions": [{"parameter": "MoveCondition", "equals": 2}]}]},
    {"name": "UpperBody", "states": [{"name": "Empty"}, {"name": "Harvest", "clip": "Harvest"},
                                     {"name": "Attack", "clip": "Throw", "speedParameter": "FireRate"}],
     "transitions": [
       {"from": "AnyState", "to": "Attack", "conditions": [{"parameter": "TR_Attack"}], "duration": 0.05},
       {"from": "Empty", "to": "Harvest", "duration": DURATION, "conditions": [{"parameter": "IsHarvesting", "is": true}]},
       {"from": "Harvest", "to": "Empty", "duration": DURATION, "conditions": [{"parameter": "IsHarvesting", "is": false}]},
       {"from": "Attack", "to": "Empty", "exitTime": 1, "duration": 0.1}]}],
  "clips": [
    {"name": "Idle", "length": 2, "loop": true, "tracks": [{"path": "Body", "position": [[0, 0, 0, 0], [1, 0, 0.05, 0], [2, 0, 0, 0]]}]},
    {"name": "Walk", "length": 0.8, "loop": true, "tracks": [
      {"path": "Body/LegL", "rotation": [[0, 30, 0, 0], [0.4, -30, 0, 0], [0.8, 30, 0, 0]]},
      {"path": "Body/LegR", "rotation": [[0, -30, 0, 0], [0.4, 30, 0, 0], [0.8, -30, 0, 0]]},
      {"path": "Body/ArmL", "rotation": [[0, -20, 0, 0], [0.4, 20, 0, 0], [0.8, -20, 0, 0]]},
      {"path": "Body", "position": [[0, 0, 0, 0], [0.2, 0, 0.1, 0], [0.4, 0, 0, 0], [0.6, 0, 0.1, 0], [0.8, 0, 0, 0]]}],
     "events": [{"time": 0, "method": "Step"}, {"time": 0.5, "method": "Step"}]},
    {"name": "Harvest", "length": 0.6, "loop": true, "tracks": [
      {"path": "Body/ArmR", "rotation": [[0, 0, 0, 0], [0.3, -80, 0, 0], [0.6, 0, 0, 0]]},
      {"path": "Body/Scythe", "scale": [[0, 1, 1, 1], [0.3, 1.1, 1.1, 1.1], [0.6, 1, 1, 1]]}],
     "events": [{"time": 0.5, "method": "Step"}]},
    {"name": "Throw", "length": 1, "tracks": [
      {"path": "Body/ArmR", "rotation": [[0, 0, 0, 0], [0.5, -120, 0, 0], [1, 0, 0, 0]]},
      {"path": "Body/ArmL", "scale": [[0, 1, 1, 1], [1, 1.2, 1.2, 1.2]]},
      {"path": "Body", "rotation": [[0, 0, 0, 0], [0.5, 0, 20, 0], [1, 0, 0, 0]]}],
     "events": [{"time": 0.5, "method": "Step"}, {"time": 0.95, "method": "Step"}]}]})";

// The duration is pasted in without quotes, so it must read as a JSON number, such as 0.15. The
// search is case-sensitive and leaves the lower-case "duration" keys alone.
std::string Controller(const char* duration) {
    std::string text = CHARACTER;
    // Each search starts again from the front, so the loop ends only because every pass removes
    // one placeholder; a replacement that itself held DURATION would keep it running. The 8 is the
    // length of that word.
    for (std::size_t at = text.find("DURATION"); at != std::string::npos; at = text.find("DURATION")) {
        text.replace(at, 8, duration);
    }
    return text;
}

// Keeps the engine together with the settings, clock, services and system it is handed. The
// Animator pointers refer to components in the engine's scene and stay valid because no character
// is destroyed before the world is.
struct BenchWorld {
    explicit BenchWorld(int characters, const char* duration)
        : content(contentTime), clock(UtcTime::FromCivil(2026, 1, 1, 0, 0, 0)),
          settings(scratch / "settings.db") {
        // Types are registered before the template text that names them is added. The registry is
        // global while each run builds a new world, so these registrations repeat within one
        // process.
        RegisterAnimationTypes(TypeRegistry::Global());
        TypeRegistry::Global().Register<Footsteps>("Footsteps");
        library.AddControllerText("Character", Controller(duration), "Character.json");
        content.AddTemplateText("Character",
                                R"({"components": [{"type": "Animator", "m_Controller": "Character"},
                                                                {"type": "Footsteps"}],
          "children": [{"name": "Body", "children": [{"name": "LegL"}, {"name": "LegR"}, {"name": "ArmL"},
                                                     {"name": "ArmR", "children": [{"name": "Scythe"}]}]}]})",
                                "Character.json");
        content.Resolve();
        services.haptics = &haptics;
        services.audioMixer = &audio;
        engine = std::make_unique<Engine>(content, EngineOptions{1, &settings, &clock, services});
        engine->AddSystem(system);
        engine->Boot(-1);
        GameObject* tmpl = content.FindTemplate("Character");
        for (int i = 0; i < characters; ++i) {
            animators.push_back(engine->GetScene().Instantiate(*tmpl).GetComponent<Animator>());
        }
    }
    // The engine goes first, while the system, services and settings it was given still exist.
    ~BenchWorld() { engine.reset(); }

    // Parameters as the army sets them: conditions change every few dozen frames, out of step.
    void Drive(int frame) {
        static const int move = Animator::StringToHash("MoveCondition");
        static const int speed = Animator::StringToHash("MovementSpeed");
        static const int harvesting = Animator::StringToHash("IsHarvesting");
        static const int attack = Animator::StringToHash("TR_Attack");
        for (std::size_t i = 0; i < animators.size(); ++i) {
            Animator& a = *animators[i];
            // Neighbouring characters are 7 frames apart. At frame 49, character 3 has phase 70:
            // MoveCondition is 70 / 40 % 3 = 1, MovementSpeed is 0.5, IsHarvesting is false and
            // the throw trigger is set.
            const int phase = frame + static_cast<int>(i) * 7;
            a.SetInteger(move, (phase / 40) % 3);
            a.SetFloat(speed, 0.5f + static_cast<float>(phase % 10) / 10.0f);
            a.SetBool(harvesting, (phase / 90) % 2 == 1);
            // Layer 1 is UpperBody. It has weight while harvesting and for 30 frames from each
            // trigger, half a second at 1/60 s a frame. Phase 40 gives 0; phase 75 gives 1, since
            // 75 % 70 = 5.
            a.SetLayerWeight(1, (phase / 90) % 2 == 1 || phase % 70 < 30 ? 1.0f : 0.0f);
            // Ten offsets of 7 make 70, so every tenth character throws on the same frame, and
            // triggers come only on frames divisible by 7: five at once with 50 characters.
            if (phase % 70 == 0) {
                a.SetTrigger(attack);
            }
        }
    }

    // Members are built in this order: contentTime before content, scratch before the settings
    // file inside it, library before the system that takes it.
    Time contentTime;
    ContentLibrary content;
    SimulatedWallClock clock;
    bench::ScratchDir scratch{"tarnwick-animation-bench"};
    SettingsStore settings;
    HeadlessHaptics haptics;
    HeadlessAudioMixer audio;
    Services services;
    AnimatorControllerLibrary library;
    AnimationSystem system{library};
    std::unique_ptr<Engine> engine;
    std::vector<Animator*> animators;
};

void Run(benchmark::State& state, const char* duration) {
    const int count = static_cast<int>(state.range(0));
    BenchWorld world(count, duration);
    int frame = 0;
    // The counter runs on into the timed loop, so the first measured frame continues the parameter
    // pattern instead of jumping back to its start.
    for (; frame < 600; ++frame) {
        world.Drive(frame);
        world.system.Animate(1.0f / 60.0f); // warm up: every state, blend and event reached
    }
    bench::Percentiles p;
    std::size_t allocs = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        world.Drive(frame++);
        // Drive has already run, so neither its time nor its allocations count. The allocation
        // counter is read outside the two clock readings, which keeps its own cost out of the
        // time.
        const std::size_t before = bench::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        world.system.Animate(1.0f / 60.0f);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        allocs += bench::AllocationCount() - before; // before the sample store, which grows now and then
        p.Add(elapsed);
        ++frames;
    }
    p.Report(state);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    // Must follow Report, which supplies p50_us; looked up earlier, the counter would be created
    // as zero. A p50 of 100 us with 50 characters gives 2,000 ns each.
    state.counters["ns_per_animator"] = state.counters["p50_us"] * 1000.0 / count;
}

void Characters(benchmark::State& state) {
    Run(state, "0.15");
}
BENCHMARK(Characters)->Arg(50)->Arg(200)->Arg(1000);

// A length of 1000 is 60,000 steps of 1/60, so a blend is still running when MoveCondition changes
// again 40 frames later.
void Blending(benchmark::State& state) {
    Run(state, "1000");
}
BENCHMARK(Blending)->Arg(50)->Arg(200);

} // namespace

BENCHMARK_MAIN();
