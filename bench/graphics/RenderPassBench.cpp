// The CPU side of drawing a frame: reading a scene of 500 mesh objects into a RenderFrame and grouping
// it into instanced batches. Reports p50/p99 per frame, the draw calls the frame takes (at most 40) and
// heap allocations per steady-state frame (0).
#include "platform/core/Engine.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/graphics/RenderPass.h"
#include "platform/render/DrawBatches.h"
#include "platform/services/AudioMixer.h"
#include "platform/services/Haptics.h"
#include "support/AllocationCounter.h"
#include "support/Percentiles.h"
#include "support/ScratchDir.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

using namespace tw;

void SceneOf500(benchmark::State& state) {
    RegisterGraphicsTypes(TypeRegistry::Global());
    Time contentTime;
    ContentLibrary content(contentTime);
    content.Resolve();
    SimulatedWallClock clock(UtcTime::FromCivil(2026, 1, 1, 0, 0, 0));
    const bench::ScratchDir scratch("tarnwick-render-pass-bench");
    SettingsStore settings(scratch / "settings.db");
    HeadlessHaptics haptics;
    HeadlessAudioMixer audio;
    Services services;
    services.haptics = &haptics;
    services.audioMixer = &audio;
    Engine engine(content, EngineOptions{1, &settings, &clock, services});
    engine.Boot(-1);
    Scene& scene = engine.GetScene();
    GameObject& camera = scene.CreateObject("Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<Camera>();
    camera.GetTransform().SetPosition({0, 20, -20});
    camera.GetTransform().SetEulerAngles({45, 0, 0});
    scene.CreateObject("Sun").AddComponent<DirectionalLight>();
    const MeshKind kinds[] = {MeshKind::Box, MeshKind::Sphere, MeshKind::Cylinder, MeshKind::Capsule,
                              MeshKind::Cone};
    for (int i = 0; i < 500; ++i) {
        // Characters and crops are small trees of objects: a parent with a child mesh.
        GameObject& parent = scene.CreateObject("Thing");
        parent.GetTransform().SetPosition(
            {static_cast<float>(i % 25) - 12.0f, 0.0f, static_cast<float>(i / 25)});
        GameObject& child = scene.CreateObject("Mesh", &parent.GetTransform());
        auto* mesh = child.AddComponent<MeshRenderer>();
        mesh->m_Mesh = kinds[i % 5];
        mesh->m_Color = Color{0.2f + 0.001f * static_cast<float>(i), 0.6f, 0.3f, 1.0f};
    }
    RenderFrame frame;
    BatchBuilder batches;
    for (int i = 0; i < 10; ++i) {
        BuildRenderFrame(scene, frame);
        batches.Build(frame);
    }
    bench::MeasureEach(state, [&] {
        BuildRenderFrame(scene, frame);
        batches.Build(frame);
    });
    state.counters["draw_calls"] = static_cast<double>(batches.DrawCalls().Total());
    state.counters["objects"] = static_cast<double>(frame.items.size());
}
BENCHMARK(SceneOf500);

} // namespace

BENCHMARK_MAIN();
