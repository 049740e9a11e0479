#pragma once

#include "platform/memory/BlockAllocator.h"
#include "platform/render/RenderFrame.h"

#include <cstddef>
#include <functional>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <vector>

namespace tw {

struct ParticleBurstSettings {
    int count = 24;
    glm::vec3 origin{0.0f};
    // Velocities point into a cone around `direction` with this half angle (180 gives every direction).
    glm::vec3 direction{0.0f, 1.0f, 0.0f};
    float spreadDegrees = 35.0f;
    float speedMin = 2.0f;
    float speedMax = 4.0f;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    // Fraction of the velocity lost per second.
    float drag = 0.0f;
    float lifetimeMin = 0.6f;
    float lifetimeMax = 1.0f;
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float startSize = 0.2f;
    float endSize = 0.05f;
    // With a ground height, particles bounce off it keeping this fraction of their downward speed.
    std::optional<float> groundHeight;
    float bounce = 0.35f;
};

// A one-shot burst. The random source returns uniform values in [0, 1]; the same sequence replays the
// same burst, so the engine's seeded generator keeps effects reproducible.
class ParticleBurst {
public:
    using RandomSource = std::function<float()>;

    void Emit(const ParticleBurstSettings& settings, const RandomSource& random01);
    void Step(float dt);
    // Appends the live particles, their colour and size taken at their age.
    void AppendParticles(std::vector<Particle>& out) const;

    std::size_t AliveCount() const { return m_Live.size(); }
    bool IsAlive() const { return !m_Live.empty(); }

private:
    struct LiveParticle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
    };

    ParticleBurstSettings m_Settings;
    BlockVector<LiveParticle> m_Live; // bursts come and go with their effects: room from the block lists
};

} // namespace tw
