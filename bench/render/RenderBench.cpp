// The renderer's CPU side per frame, headless: batching, shadow fitting, particles, rich text. Read p50_us
// and p99_us (percentiles of single calls) and the allocations per call.
#include "platform/render/DrawBatches.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/RichText.h"
#include "platform/render/ShadowFit.h"
#include "support/Percentiles.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace {

// A home-territory-like frame: a field of crops and a scattering of every other kind.
tw::RenderFrame FieldFrame(int count) {
    tw::RenderFrame frame;
    frame.camera.position = glm::vec3(0.0f, 17.0f, -9.5f);
    frame.camera.rotation = glm::angleAxis(glm::radians(53.0f), glm::vec3(1, 0, 0));
    const tw::MeshKind kinds[] = {tw::MeshKind::Cylinder, tw::MeshKind::Sphere, tw::MeshKind::Cone,
                                  tw::MeshKind::Capsule,  tw::MeshKind::Box,    tw::MeshKind::Torus,
                                  tw::MeshKind::Plane};
    for (int i = 0; i < count; ++i) {
        tw::DrawItem item;
        // 7919 leaves remainder 2 when divided by 7, so successive items take kinds 0, 2, 4, 6, 1,
        // 3, 5 and then repeat: neighbours differ in mesh and the kinds get equal shares, give or
        // take one item.
        item.mesh = kinds[(i * 7919) % 7];
        // Rows of 25 along x, advancing in z: item 27 lands at x = 2, z = 1.
        item.world = glm::translate(glm::mat4(1.0f), glm::vec3(i % 25, 0.0f, i / 25));
        item.color = glm::vec4(0.5f, 0.8f, 0.3f, 1.0f);
        item.castsShadow = item.mesh != tw::MeshKind::Plane;
        frame.items.push_back(item);
    }
    frame.particles.resize(60);
    return frame;
}

void BM_BatchBuilder(benchmark::State& state) {
    const tw::RenderFrame frame = FieldFrame(static_cast<int>(state.range(0)));
    tw::BatchBuilder builder;
    // One build before measuring keeps whatever the builder allocates only on first use out of
    // allocs_per_build.
    builder.Build(frame);
    tw::bench::MeasureEach(
        state,
        [&] {
            builder.Build(frame);
            benchmark::DoNotOptimize(builder.Instances().data());
        },
        "allocs_per_build");
    // Read after the loop, these describe the last build; the frame is const, so each build got
    // the same input.
    state.counters["draw_calls"] = builder.DrawCalls().Total();
    state.counters["instances"] = static_cast<double>(builder.Instances().size());
    state.counters["items_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(frame.items.size()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchBuilder)->Arg(500)->Arg(2000);

void BM_ShadowFit(benchmark::State& state) {
    tw::CameraView camera;
    camera.position = glm::vec3(0.0f, 17.0f, -9.5f);
    camera.rotation = glm::angleAxis(glm::radians(53.0f), glm::vec3(1, 0, 0));
    const tw::ShadowFitSettings settings;
    tw::bench::MeasureEach(
        state,
        [&] {
            // Moving the camera gives successive fits different input.
            camera.position.x += 0.01f;
            benchmark::DoNotOptimize(
                tw::FitShadowToGround(camera, 0.5625f, glm::vec3(0.45f, -0.85f, 0.35f), settings));
        },
        "allocs_per_fit");
}
BENCHMARK(BM_ShadowFit);

void BM_ParticleStep(benchmark::State& state) {
    // The fixed seed repeats the same sequence in each run.
    std::uint32_t seed = 1;
    const auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result lies in
        // [0, 1) and never rounds up to 1. The first call turns seed 1 into 1015568748, giving
        // 3967065 / 16777216, about 0.236.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    tw::ParticleBurstSettings settings;
    settings.count = static_cast<int>(state.range(0));
    // At 1/60 per step, a lifetime of 1e6 takes about 60 million steps to run out, so expiry does
    // not shrink the workload during a run.
    settings.lifetimeMin = settings.lifetimeMax = 1e6f;
    settings.groundHeight = 0.0f;
    tw::ParticleBurst burst;
    burst.Emit(settings, random);
    std::vector<tw::Particle> out;
    out.reserve(static_cast<std::size_t>(settings.count));
    tw::bench::MeasureEach(
        state,
        [&] {
            burst.Step(1.0f / 60.0f);
            // clear() keeps the reserved capacity, so appending up to settings.count particles
            // does not grow the vector inside the measured call.
            out.clear();
            burst.AppendParticles(out);
            benchmark::DoNotOptimize(out.data());
        },
        "allocs_per_step");
}
BENCHMARK(BM_ParticleStep)->Arg(100)->Arg(1000);

void BM_RichTextParse(benchmark::State& state) {
    // Declared outside the measured call, so the vector's capacity can carry over between parses;
    // there is no warm-up, so first-call allocations enter the average.
    std::vector<tw::TextRun> runs;
    tw::bench::MeasureEach(
        state,
        [&] {
            tw::ParseRichText("Battle <color=#FFD23F>12</color> Won! <color=#7CFC00>+250</color> coins",
                              glm::vec4(1.0f), runs);
            benchmark::DoNotOptimize(runs.data());
        },
        "allocs_per_parse");
}
BENCHMARK(BM_RichTextParse);

} // namespace

BENCHMARK_MAIN();
