/*
 * Drives a particle burst from outside: Emit takes settings and a random source, Step moves time
 * on, and the checks read a copied list of particles or the alive count. Randomness comes from a
 * seeded generator, so each run sees the same particles. Bounds, cone and lifetime tests check
 * ranges over many particles, while the gravity and ageing tests pin minimum and maximum together
 * to get exact numbers. Emit has to come before Step, and indexing a snapshot relies on the
 * particles still being alive.
 */
#include "platform/render/ParticleBurst.h"

#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace tw {
namespace {

// A small deterministic uniform source, standing in for the engine's seeded generator.
ParticleBurst::RandomSource Lcg(std::uint32_t seed) {
    // The state lives inside the returned callable, so two calls with the same seed give
    // independent but identical sequences. Unsigned arithmetic wraps at 2^32. Dropping the low 8
    // bits leaves 24, which a float holds exactly, so the result is at least 0 and strictly below
    // 1.
    return [state = seed]() mutable {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
}

std::vector<Particle> Snapshot(const ParticleBurst& burst) {
    std::vector<Particle> out;
    burst.AppendParticles(out);
    return out;
}

TEST(ParticleBurst, SameRandomSequenceReplaysTheSameBurst) {
    ParticleBurstSettings settings;
    settings.count = 30;
    ParticleBurst a;
    ParticleBurst b;
    a.Emit(settings, Lcg(7));
    b.Emit(settings, Lcg(7));
    for (int i = 0; i < 20; ++i) {
        a.Step(1.0f / 60.0f);
        b.Step(1.0f / 60.0f);
    }
    const std::vector<Particle> pa = Snapshot(a);
    const std::vector<Particle> pb = Snapshot(b);
    // Expired particles leave the snapshot, so a full count also needs the default lifetimes to
    // outlast 20 steps, a third of a second.
    ASSERT_EQ(pa.size(), 30u);
    ASSERT_EQ(pa.size(), pb.size());
    for (std::size_t i = 0; i < pa.size(); ++i) {
        // Exact float equality is fair here because both bursts do the same arithmetic in the same
        // order.
        EXPECT_EQ(pa[i].position, pb[i].position);
    }
    ParticleBurst other;
    other.Emit(settings, Lcg(8));
    other.Step(20.0f / 60.0f);
    EXPECT_NE(Snapshot(other)[0].position, pa[0].position);
}

TEST(ParticleBurst, VelocitiesStayInsideTheSpreadCone) {
    ParticleBurstSettings settings;
    settings.count = 200;
    settings.direction = glm::vec3(1.0f, 0.0f, 0.0f);
    settings.spreadDegrees = 20.0f;
    settings.speedMin = 3.0f;
    settings.speedMax = 5.0f;
    // With gravity off, the velocity after one step is still the launch velocity.
    settings.gravity = glm::vec3(0.0f);
    ParticleBurst burst;
    burst.Emit(settings, Lcg(1));
    const float dt = 0.1f;
    burst.Step(dt);
    for (const Particle& p : Snapshot(burst)) {
        // Position divided by time gives the velocity back provided the default origin is zero,
        // since the settings leave it untouched.
        const glm::vec3 velocity = p.position / dt;
        const float speed = glm::length(velocity);
        EXPECT_GE(speed, 3.0f - 1e-3f);
        EXPECT_LE(speed, 5.0f + 1e-3f);
        // For unit vectors the dot product is the cosine of the angle between them, so staying
        // within 20 degrees means at least about 0.9397. The speed is no less than about 3, so the
        // division is well defined.
        EXPECT_GE(glm::dot(velocity / speed, settings.direction), std::cos(glm::radians(20.0f)) - 1e-4f);
    }
}

TEST(ParticleBurst, GravityPullsAStillParticleDown) {
    ParticleBurstSettings settings;
    settings.count = 1;
    settings.speedMin = settings.speedMax = 0.0f;
    // Ten seconds of life outlasts the one second simulated, so the particle is still there to be
    // indexed.
    settings.lifetimeMin = settings.lifetimeMax = 10.0f;
    ParticleBurst burst;
    burst.Emit(settings, Lcg(3));
    // Velocity has to be updated before position for the expected sum to hold. It comes to about
    // -4.954, while the continuous formula gives -4.905, so the tolerance of 0.001 tells the two
    // apart.
    for (int i = 0; i < 100; ++i) {
        burst.Step(0.01f);
    }
    // Semi-implicit Euler over 100 steps: y = -g dt^2 n(n+1)/2.
    EXPECT_NEAR(Snapshot(burst)[0].position.y, -9.81f * 0.0001f * 5050.0f, 1e-3f);
}

TEST(ParticleBurst, GroundStopsTheFall) {
    ParticleBurstSettings settings;
    settings.count = 10;
    settings.origin = glm::vec3(0.0f, 0.5f, 0.0f);
    settings.groundHeight = 0.0f;
    // 240 steps at 1/60 s make 4 seconds, less than this lifetime, so the height check has
    // particles to look at in each frame.
    settings.lifetimeMin = settings.lifetimeMax = 5.0f;
    ParticleBurst burst;
    burst.Emit(settings, Lcg(11));
    for (int i = 0; i < 240; ++i) {
        burst.Step(1.0f / 60.0f);
        for (const Particle& p : Snapshot(burst)) {
            ASSERT_GE(p.position.y, 0.0f);
        }
    }
}

// One age to test, given as seconds since Emit. A negative expectedAlpha means the burst must be
// empty, and expectedSize is then ignored.
struct LifeCase {
    std::string name;
    float elapsed;
    float expectedSize;
    float expectedAlpha;
};

// Keeps the case name, not a byte dump, in the test listing.
void PrintTo(const LifeCase& c, std::ostream* os) {
    *os << c.name;
}

class ParticleLife : public testing::TestWithParam<LifeCase> {};

TEST_P(ParticleLife, ColourAndSizeFollowTheAge) {
    const LifeCase& c = GetParam();
    ParticleBurstSettings settings;
    settings.count = 5;
    // Equal bounds give each particle a life of exactly one second, so elapsed is also the
    // fraction of life used. At 0.75 the size is 0.4 * 0.25 = 0.1 and the alpha 0.25.
    settings.lifetimeMin = settings.lifetimeMax = 1.0f;
    settings.startSize = 0.4f;
    settings.endSize = 0.0f;
    settings.startColor = glm::vec4(1.0f, 0.8f, 0.2f, 1.0f);
    settings.endColor = glm::vec4(1.0f, 0.8f, 0.2f, 0.0f);
    ParticleBurst burst;
    burst.Emit(settings, Lcg(5));
    // The newborn case reads the state straight after Emit, with no Step in between.
    if (c.elapsed > 0.0f) {
        burst.Step(c.elapsed);
    }
    const std::vector<Particle> particles = Snapshot(burst);
    // Reaching the lifetime exactly, 1.0 of 1.0, already counts as expired.
    if (c.expectedAlpha < 0.0f) {
        EXPECT_TRUE(particles.empty());
        EXPECT_FALSE(burst.IsAlive());
        return;
    }
    ASSERT_EQ(particles.size(), 5u);
    for (const Particle& p : particles) {
        EXPECT_NEAR(p.size, c.expectedSize, 1e-5f);
        EXPECT_NEAR(p.color.a, c.expectedAlpha, 1e-5f);
        // Green is the same at both ends, so blending must leave it alone while alpha fades.
        EXPECT_NEAR(p.color.g, 0.8f, 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Render, ParticleLife,
                         testing::Values(LifeCase{"Born", 0.0f, 0.4f, 1.0f},
                                         LifeCase{"Halfway", 0.5f, 0.2f, 0.5f},
                                         LifeCase{"NearlyGone", 0.75f, 0.1f, 0.25f},
                                         // alpha -1 marks "all gone".
                                         LifeCase{"Expired", 1.0f, 0.0f, -1.0f}),
                         [](const testing::TestParamInfo<LifeCase>& caseInfo) {
                             // GoogleTest puts this text into the test name, so case names must be
                             // unique and made of letters, digits or underscores.
                             return caseInfo.param.name;
                         });

// The steps stop at 0.49, 0.99 and 1.51 seconds: before the shortest life, between the bounds and
// past the longest. The middle check needs the lifetimes to be spread out, since identical ones
// would leave either all or none alive.
TEST(ParticleBurst, LifetimesVaryBetweenTheirBounds) {
    ParticleBurstSettings settings;
    settings.count = 100;
    settings.lifetimeMin = 0.5f;
    settings.lifetimeMax = 1.5f;
    ParticleBurst burst;
    burst.Emit(settings, Lcg(9));
    burst.Step(0.49f);
    EXPECT_EQ(burst.AliveCount(), 100u);
    burst.Step(0.5f);
    EXPECT_GT(burst.AliveCount(), 0u);
    EXPECT_LT(burst.AliveCount(), 100u);
    burst.Step(0.52f);
    EXPECT_EQ(burst.AliveCount(), 0u);
}

// A null random source must not stop emission: count still decides how many particles exist.
TEST(ParticleBurst, NoRandomSourceStillEmits) {
    ParticleBurstSettings settings;
    settings.count = 3;
    ParticleBurst burst;
    burst.Emit(settings, nullptr);
    EXPECT_EQ(burst.AliveCount(), 3u);
}

} // namespace
} // namespace tw
