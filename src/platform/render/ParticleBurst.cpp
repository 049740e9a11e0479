/*
 * Simulates one burst of particles on the CPU. Emit replaces the live particles and keeps a copy
 * of the settings, which Step uses to move and expire them and AppendParticles to derive size and
 * colour from age.
 */
#include "platform/render/ParticleBurst.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

namespace tw {

namespace {

// Without a source each draw is 0.5, so all particles of a burst leave alike.
float Unit(const ParticleBurst::RandomSource& random01) {
    return random01 ? std::clamp(random01(), 0.0f, 1.0f) : 0.5f;
}

// Any two unit vectors perpendicular to `axis` and to each other.
void Basis(glm::vec3 axis, glm::vec3& tangent, glm::vec3& bitangent) {
    // The helper must not be parallel to axis, or the cross product would vanish; a nearly
    // vertical axis therefore takes x.
    const glm::vec3 helper =
        std::abs(axis.y) < 0.99f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    tangent = glm::normalize(glm::cross(helper, axis));
    bitangent = glm::cross(axis, tangent);
}

} // namespace

void ParticleBurst::Emit(const ParticleBurstSettings& settings, const RandomSource& random01) {
    m_Settings = settings;
    m_Live.clear();
    // A negative count would become a huge size in the cast below.
    const int count = std::max(settings.count, 0);
    m_Live.reserve(static_cast<std::size_t>(count));
    const float length = glm::length(settings.direction);
    const glm::vec3 axis = length > 0.0f ? settings.direction / length : glm::vec3(0.0f, 1.0f, 0.0f);
    glm::vec3 tangent;
    glm::vec3 bitangent;
    Basis(axis, tangent, bitangent);
    const float cosSpread = std::cos(glm::radians(std::clamp(settings.spreadDegrees, 0.0f, 180.0f)));
    for (int i = 0; i < count; ++i) {
        // Uniform over the spherical cap: cos(theta) uniform between cos(spread) and 1.
        const float cosTheta = 1.0f - Unit(random01) * (1.0f - cosSpread);
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = glm::two_pi<float>() * Unit(random01);
        const glm::vec3 dir =
            axis * cosTheta + (tangent * std::cos(phi) + bitangent * std::sin(phi)) * sinTheta;
        const float speed = glm::mix(settings.speedMin, settings.speedMax, Unit(random01));
        // Kept above zero because AppendParticles divides by it.
        const float lifetime =
            std::max(glm::mix(settings.lifetimeMin, settings.lifetimeMax, Unit(random01)), 1e-4f);
        m_Live.push_back(LiveParticle{settings.origin, dir * speed, 0.0f, lifetime});
    }
}

void ParticleBurst::Step(float dt) {
    if (dt <= 0.0f) {
        return;
    }
    // Drag 2 over 0.1 s keeps 0.8 of the velocity. Without the floor at 0, a long step would
    // reverse the motion.
    const float keep = std::max(0.0f, 1.0f - m_Settings.drag * dt);
    for (LiveParticle& p : m_Live) {
        p.velocity = (p.velocity + m_Settings.gravity * dt) * keep;
        p.position += p.velocity * dt;
        if (m_Settings.groundHeight && p.position.y < *m_Settings.groundHeight) {
            p.position.y = *m_Settings.groundHeight;
            // Only a falling particle bounces; one already rising is just lifted to the ground.
            if (p.velocity.y < 0.0f) {
                p.velocity.y = -p.velocity.y * m_Settings.bounce;
                p.velocity.x *= 0.8f;
                p.velocity.z *= 0.8f;
            }
        }
        p.age += dt;
    }
    std::erase_if(m_Live, [](const LiveParticle& p) { return p.age >= p.lifetime; });
}

void ParticleBurst::AppendParticles(std::vector<Particle>& out) const {
    for (const LiveParticle& p : m_Live) {
        // Age 0.5 of a lifetime of 2 gives 0.25, a quarter of the way from start to end.
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        out.push_back(Particle{p.position, glm::mix(m_Settings.startSize, m_Settings.endSize, t),
                               glm::mix(m_Settings.startColor, m_Settings.endColor, t)});
    }
}

} // namespace tw
