#pragma once

#include <cmath>
#include <glm/common.hpp>
#include <glm/vec3.hpp>

namespace tw {

enum class ShapeKind { Box, Sphere, Capsule };

// A collider's volume in world space, as the overlap tests see it. A box has a centre, three unit axes and
// half extents; a sphere a centre and a radius; a capsule the segment of half length halfHeight along
// axes[1] through its centre, grown by radius.
struct Volume {
    ShapeKind kind = ShapeKind::Sphere;
    glm::vec3 center{0.0f};
    glm::vec3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    glm::vec3 halfExtents{0.0f};
    float radius = 0.0f;
    float halfHeight = 0.0f;

    static Volume Sphere(glm::vec3 center, float radius);
    static Volume Box(glm::vec3 center, glm::vec3 halfExtents);
    static Volume Capsule(glm::vec3 a, glm::vec3 b, float radius);
};

// True when the two volumes touch or overlap. Exact for every pair of kinds (boxes by separating axes,
// capsules by segment distances).
bool Overlaps(const Volume& a, const Volume& b);

// The smallest axis-aligned box holding the volume. In the header: the physics sync asks it for every
// collider that moved, every step.
inline void Bounds(const Volume& v, glm::vec3& min, glm::vec3& max) {
    glm::vec3 extent(0.0f);
    switch (v.kind) {
    case ShapeKind::Box:
        for (int i = 0; i < 3; ++i) {
            extent[i] = std::abs(v.axes[0][i]) * v.halfExtents.x + std::abs(v.axes[1][i]) * v.halfExtents.y +
                        std::abs(v.axes[2][i]) * v.halfExtents.z;
        }
        break;
    case ShapeKind::Sphere:
        extent = glm::vec3(v.radius);
        break;
    case ShapeKind::Capsule:
        extent = glm::abs(v.axes[1]) * v.halfHeight + glm::vec3(v.radius);
        break;
    }
    min = v.center - extent;
    max = v.center + extent;
}

// Squared distance from a point to the volume's surface, 0 inside.
float DistanceSquared(glm::vec3 point, const Volume& v);

// Where the ray from origin along the unit direction first enters the volume, within maxDistance: the
// distance along the ray and the surface normal there. A ray that starts inside the volume does not hit it.
bool IntersectRay(glm::vec3 origin, glm::vec3 direction, float maxDistance, const Volume& v, float& distance,
                  glm::vec3& normal);

} // namespace tw
