#pragma once

#include "platform/render/RenderFrame.h"
#include "platform/render/ShadowFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tw {

// What a camera can show: a sphere is kept when it reaches into the view, or, for a shadow caster, when its
// shadow can fall into it. Shadows are taken to fall on what stands on or above the ground (as the shadow map
// is fitted), from casters no farther toward the light than the shadow map reaches.
class ViewVolume {
public:
    // Keeps everything: for callers that do not know the view.
    ViewVolume() = default;
    // lightDirection: the way the light travels. An aspect that is not a positive number keeps everything.
    ViewVolume(const CameraView& camera, float aspect, glm::vec3 lightDirection,
               const ShadowFitSettings& shadow);

    bool KeepsEverything() const { return !m_Active; }
    // Inline: it runs for every group of every frame.
    bool Keeps(glm::vec3 centre, float radius, bool castsShadow) const;

private:
    bool m_Active = false;
    // World-space planes, inside where nx * x + ny * y + nz * z + w >= 0, one array a component so the test
    // runs across all of them at once; the last two always pass (padding to eight).
    static constexpr std::size_t PLANES = 8;
    std::array<float, PLANES> m_Nx{};
    std::array<float, PLANES> m_Ny{};
    std::array<float, PLANES> m_Nz{};
    std::array<float, PLANES> m_W{};
    // How fast a shadow runs inward through each plane, per metre along the light (0 where it runs outward).
    std::array<float, PLANES> m_LightInward{};
    float m_PerMetreDown = 0.0f;
    float m_GroundHeight = 0.0f;
    float m_CasterReach = 0.0f;
};

// The radius of a sphere round the box of half-size `half` placed by `world` (any scale or shear): the
// farthest corner from the centre is at most |a|, |b|, |c| and what the cross terms can add.
inline float BoxSphereRadius(const glm::mat4& world, glm::vec3 half) {
    const glm::vec3 a = glm::vec3(world[0]) * half.x;
    const glm::vec3 b = glm::vec3(world[1]) * half.y;
    const glm::vec3 c = glm::vec3(world[2]) * half.z;
    return std::sqrt(glm::dot(a, a) + glm::dot(b, b) + glm::dot(c, c) +
                     2.0f * (std::abs(glm::dot(a, b)) + std::abs(glm::dot(a, c)) + std::abs(glm::dot(b, c))));
}

// Half the size of each unit mesh along its own axes (see MeshKind): the torus's tube reaches past the
// others' half metre, the plane and the ring are flat.
inline glm::vec3 UnitMeshHalfExtent(MeshKind mesh) {
    switch (mesh) {
    case MeshKind::Torus:
        return {0.65f, 0.15f, 0.65f};
    case MeshKind::Plane:
    case MeshKind::Ring:
        return {0.5f, 0.0f, 0.5f};
    default:
        return glm::vec3(0.5f);
    }
}

inline bool ViewVolume::Keeps(glm::vec3 centre, float radius, bool castsShadow) const {
    if (!m_Active) {
        return true;
    }
    // A caster's shadow runs from it along the light down to the ground; the sphere swept that far is what
    // has to miss the view.
    float reach = 0.0f;
    if (castsShadow) {
        reach = std::clamp((centre.y + radius - m_GroundHeight) * m_PerMetreDown, 0.0f, m_CasterReach);
    }
    // Every plane measured at once, no early way out. A NaN anywhere compares false and keeps the sphere.
    bool outside = false;
    for (std::size_t i = 0; i < PLANES; ++i) {
        const float distance = m_Nx[i] * centre.x + m_Ny[i] * centre.y + m_Nz[i] * centre.z + m_W[i];
        outside |= distance + reach * m_LightInward[i] + radius < 0.0f;
    }
    return !outside;
}

} // namespace tw
