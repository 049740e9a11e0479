#pragma once

#include "platform/render/RenderFrame.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

namespace tw {

struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

// Every face has its own vertices carrying the face normal, which gives the faceted low-poly look without
// derivatives in the shader. Triangles wind so that cross(b - a, c - a) points out of the surface.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
};

inline constexpr int SPHERE_SECTORS = 16;
inline constexpr int SPHERE_RINGS = 12;
inline constexpr int ROUND_SEGMENTS = 16;
inline constexpr int TORUS_MAJOR_SEGMENTS = 24;
inline constexpr int TORUS_MINOR_SEGMENTS = 12;

MeshData GenerateMesh(MeshKind kind);

} // namespace tw
