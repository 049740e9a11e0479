// The army step (PlayerController::MovePlayers) with 30, 100 and 1,000 characters walking a wide circle on
// the ground: the leader moves with the kinematic mover in a physics world holding every character's capsule,
// each follower eases after the one ahead.
// The timed steps start once the whole file walks; "walking" is the fewest characters seen walking at any
// timed step (it must equal "characters").
// Read p50_us / p99_us (one step) and allocs_per_step, which must read 0.
#include "game/GameTypes.h"
#include "game/army/PlayerController.h"
#include "platform/PlatformTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/AudioMixer.h"
#include "platform/services/Haptics.h"
#include "platform/services/InputState.h"
#include "support/AllocationCounter.h"
#include "support/Percentiles.h"
#include "support/ScratchDir.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace tw;

struct ArmyBench {
    explicit ArmyBench(int characters)
        : content(contentTime), clock(UtcTime::FromCivil(2026, 1, 1, 0, 0, 0)),
          settings(scratch / "settings.db") {
        RegisterPlatformTypes(TypeRegistry::Global());
        RegisterGameTypes(TypeRegistry::Global());
        content.DefineLayers({"Default", "Ground", "Player"});
        content.AddTemplateText("Character", R"({"layer": "Player", "components": [
            {"type": "CharController", "m_KinematicMover": ".", "m_MoveSpeed": 6, "m_RotationSpeed": 12,
             "m_RndDistance": 0.25, "m_RndXOffset": [-0.18, 0.18]},
            {"type": "CharacterMover", "m_Radius": 0.24, "m_Height": 1.15, "m_Center": [0, 0.6, 0]}],
          "children": [{"name": "Skins", "children": [{"name": "Skin0"}]}]})",
                                "Character.json");
        content.AddSceneText(R"({"objects": [
            {"name": "Ground", "layer": "Ground",
             "components": [{"type": "BoxCollider", "m_Size": [2000, 1, 2000], "m_Center": [0, -0.5, 0]}]},
            {"name": "MainCamera", "tag": "MainCamera", "position": [0, 16, -13], "rotation": [50, 0, 0],
             "components": [{"type": "Camera"}]},
            {"name": "Spawn", "position": [0, 0, 0]},
            {"name": "Army", "components": [{"type": "PlayerController", "m_PlayerTemplate": "Character",
              "m_SpawnPoint": "/Spawn", "m_MinDistanceBetweenCharacters": 0.8, "m_SnakeSizeIncreasePerLvl": 5}]}]})",
                             "Bench.json");
        content.Resolve();
        // With the army-size level that makes room for them (five a level above the first five): a stored
        // army larger than its levels allow is cut down at load.
        settings.SetString("Tarnwick", "{\"m_SnakeCount\":" + std::to_string(characters) +
                                           ",\"m_SnakeSizeLvl\":" +
                                           std::to_string(std::max(0, (characters - 5 + 4) / 5)) + "}");
        services.haptics = &haptics;
        services.audioMixer = &audio;
        services.input = &input;
        const int player = content.Layers().NameToLayer("Player");
        physics.SetLayersCollide(player, player, false);
        engine = std::make_unique<Engine>(content, EngineOptions{1, &settings, &clock, services});
        engine->AddSystem(physics);
        engine->Boot(0);
        for (int i = 0; i < 10; ++i) {
            engine->Frame(1.0f / 60.0f);
        }
        army = PlayerController::instance.Get();
        if (army == nullptr || army->SnakeSize() != characters) {
            throw std::runtime_error("the bench army did not spawn");
        }
        for (std::size_t i = 0; i < directions.size(); ++i) {
            // A full turn every 7,200 steps: the army walks a circle of about 140 units' radius.
            const float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(directions.size());
            directions[i] = {std::sin(a), std::cos(a)};
        }
    }
    ~ArmyBench() { engine.reset(); }
    ArmyBench(const ArmyBench&) = delete;
    ArmyBench& operator=(const ArmyBench&) = delete;

    // One army step as a physics step runs it, with the joystick turning a little further each time.
    void Step() {
        input.joystick = directions[next];
        next = (next + 1) % directions.size();
        army->MovePlayers();
    }

    int Walking() const {
        int walking = 0;
        for (const Ref<CharController>& ref : army->m_SpawnedCharacters) {
            const CharController* character = ref.Get();
            walking += character != nullptr && character->m_MoveAnimSpeed > 0.0f ? 1 : 0;
        }
        return walking;
    }

    Time contentTime;
    ContentLibrary content;
    SimulatedWallClock clock;
    bench::ScratchDir scratch{"tarnwick-army-bench"};
    SettingsStore settings;
    HeadlessHaptics haptics;
    HeadlessAudioMixer audio;
    InputState input;
    Services services;
    PhysicsWorld physics;
    std::unique_ptr<Engine> engine;
    PlayerController* army = nullptr;
    std::array<glm::vec2, 7200> directions{};
    std::size_t next = 0;
};

void MovePlayers(benchmark::State& state) {
    const int characters = static_cast<int>(state.range(0));
    ArmyBench b(characters);
    // Warm up until the whole file walks: each follower sets off some steps after the one ahead.
    for (int i = 0; i < 100000 && b.Walking() < characters; ++i) {
        b.Step();
    }
    for (int i = 0; i < 200; ++i) {
        b.Step();
    }
    int walking = characters;
    bench::MeasureEach(
        state, [&] { b.Step(); }, "allocs_per_step", [&] { walking = std::min(walking, b.Walking()); });
    state.counters["characters"] = static_cast<double>(b.army->SnakeSize());
    state.counters["walking"] = walking;
}
BENCHMARK(MovePlayers)->Arg(30)->Arg(100)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
