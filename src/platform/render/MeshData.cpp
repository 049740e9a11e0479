/*
 * Builds the geometry of each mesh kind around the origin, out of flat convex faces. GenerateMesh
 * picks a shape function, which computes corner positions and hands its faces to a MeshWriter of
 * its own, along with a point behind each face. The writer works out normal, winding and indices,
 * and Take moves the finished mesh out. Corners may therefore be listed in either direction, but
 * the point must really lie behind the face. Except for the torus, which reaches 0.65 from its
 * axis, the shapes stay within 0.5 of the origin along x, y and z.
 */
#include "platform/render/MeshData.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace tw {

namespace {

// Wide enough to absorb rounding at a pole: the float sine of pi is about 1e-7 instead of 0, so
// the bottom ring of a sphere is not quite a single point.
constexpr float POINT_MERGE_DISTANCE = 1e-6f;
// The largest face built here is a disc of 16 corners. AddFace ignores whatever comes after 32
// distinct corners, so a finer disc needs a larger value.
constexpr std::size_t MAX_FACE_POINTS = 32;

class MeshWriter {
public:
    // A convex planar polygon; `inside` is any point behind the face, which fixes the winding so the
    // callers do not have to get every loop's direction right.
    void AddFace(const glm::vec3* points, std::size_t count, glm::vec3 inside) {
        // Merging repeated corners turns a sphere quad that touches a pole into a triangle. At the
        // bottom pole the two equal corners are neighbours in the loop and merge here.
        std::array<glm::vec3, MAX_FACE_POINTS> ring{};
        std::size_t size = 0;
        for (std::size_t i = 0; i < count && size < ring.size(); ++i) {
            if (size == 0 || glm::distance(ring[size - 1], points[i]) > POINT_MERGE_DISTANCE) {
                ring[size++] = points[i];
            }
        }
        // At the top pole the equal corners are the first and the last, which the loop above never
        // compares, so the closing one is dropped here.
        while (size > 1 && glm::distance(ring[size - 1], ring[0]) <= POINT_MERGE_DISTANCE) {
            --size;
        }
        // A face that collapsed to a line or a point is skipped. The corners that remain must
        // still enclose an area, because a zero normal cannot be normalised.
        if (size < 3) {
            return;
        }
        // Newell's method: robust for any planar polygon, whatever its first corner looks like.
        glm::vec3 normal(0.0f);
        glm::vec3 centroid(0.0f);
        for (std::size_t i = 0; i < size; ++i) {
            const glm::vec3& a = ring[i];
            const glm::vec3& b = ring[(i + 1) % size];
            normal.x += (a.y - b.y) * (a.z + b.z);
            normal.y += (a.z - b.z) * (a.x + b.x);
            normal.z += (a.x - b.x) * (a.y + b.y);
            centroid += a;
        }
        centroid /= static_cast<float>(size);
        normal = glm::normalize(normal);
        // The way from inside to the centroid must run along the normal. If it runs against it,
        // the normal is flipped and the corners are written backwards, so that the two keep
        // agreeing.
        const bool reversed = glm::dot(normal, centroid - inside) < 0.0f;
        if (reversed) {
            normal = -normal;
        }
        // Indices have 16 bits, so a mesh can hold at most 65536 vertices; the largest here, the
        // torus, has 24 * 12 * 4 = 1152.
        const auto base = static_cast<std::uint16_t>(m_Mesh.vertices.size());
        for (std::size_t i = 0; i < size; ++i) {
            const glm::vec3& p = reversed ? ring[size - 1 - i] : ring[i];
            m_Mesh.vertices.push_back(MeshVertex{p, normal});
        }
        // A fan from the first corner, which covers the face only because it is convex: 4 corners
        // give (0, 1, 2) and (0, 2, 3), 16 give 14 triangles.
        for (std::size_t i = 1; i + 1 < size; ++i) {
            m_Mesh.indices.push_back(base);
            m_Mesh.indices.push_back(static_cast<std::uint16_t>(base + i));
            m_Mesh.indices.push_back(static_cast<std::uint16_t>(base + i + 1));
        }
    }

    void AddQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 inside) {
        const std::array<glm::vec3, 4> points{a, b, c, d};
        AddFace(points.data(), points.size(), inside);
    }

    void AddTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 inside) {
        const std::array<glm::vec3, 3> points{a, b, c};
        AddFace(points.data(), points.size(), inside);
    }

    MeshData Take() { return std::move(m_Mesh); }

private:
    MeshData m_Mesh;
};

// Angle 0 lies on +z and a quarter turn on +x.
glm::vec3 OnCircle(float angle, float radius, float y) {
    return glm::vec3(std::sin(angle) * radius, y, std::cos(angle) * radius);
}

// index may equal count: the full turn closes the last sector where sector 0 began, up to
// rounding.
float SectorAngle(int index, int count) {
    return glm::two_pi<float>() * static_cast<float>(index) / static_cast<float>(count);
}

// Uses the same angles as the sides of the cylinder and the cone, so the rims meet. Whether the
// disc faces up or down depends on inside.
void AddDisc(MeshWriter& writer, float radius, float y, glm::vec3 inside) {
    std::array<glm::vec3, ROUND_SEGMENTS> ring{};
    for (int i = 0; i < ROUND_SEGMENTS; ++i) {
        ring[static_cast<std::size_t>(i)] = OnCircle(SectorAngle(i, ROUND_SEGMENTS), radius, y);
    }
    writer.AddFace(ring.data(), ring.size(), inside);
}

MeshData Box() {
    MeshWriter writer;
    const glm::vec3 inside(0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-0.5f, 0.5f}) {
            // u and v follow axis in cyclic order (for y they are z and x), so the corners run
            // counterclockwise about the positive axis. On the -0.5 side AddFace reverses them.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            std::array<glm::vec3, 4> corners{};
            const std::array<std::array<float, 2>, 4> uv{
                {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}};
            for (std::size_t i = 0; i < corners.size(); ++i) {
                corners[i][axis] = side;
                corners[i][u] = uv[i][0];
                corners[i][v] = uv[i][1];
            }
            writer.AddQuad(corners[0], corners[1], corners[2], corners[3], inside);
        }
    }
    return writer.Take();
}

// A lat-long sphere of radius r whose upper half is lifted by `stretch` and lower half lowered by it;
// stretch 0 is a sphere, anything more a capsule with a straight band in between.
MeshData RoundedBody(float radius, float stretch, int rings) {
    MeshWriter writer;
    // rings must be even for this ring to fall on the equator: of 12 rings, ring 6 has a polar
    // angle of 90 degrees.
    const int half = rings / 2;
    // The equator belongs to both halves, so the caller says which one it means: for the capsule
    // that ring is at y = 0.25 or at y = -0.25.
    auto point = [&](int ring, int sector, bool upper) {
        const float polar = glm::pi<float>() * static_cast<float>(ring) / static_cast<float>(rings);
        const float y = std::cos(polar) * radius + (upper ? stretch : -stretch);
        return OnCircle(SectorAngle(sector, SPHERE_SECTORS), std::sin(polar) * radius, y);
    };
    for (int ring = 0; ring < rings; ++ring) {
        const bool upper = ring < half;
        const glm::vec3 centre(0.0f, upper ? stretch : -stretch, 0.0f);
        for (int s = 0; s < SPHERE_SECTORS; ++s) {
            writer.AddQuad(point(ring, s, upper), point(ring + 1, s, upper), point(ring + 1, s + 1, upper),
                           point(ring, s + 1, upper), centre);
        }
    }
    if (stretch > 0.0f) {
        for (int s = 0; s < SPHERE_SECTORS; ++s) {
            writer.AddQuad(point(half, s, true), point(half, s, false), point(half, s + 1, false),
                           point(half, s + 1, true), glm::vec3(0.0f));
        }
    }
    return writer.Take();
}

MeshData Cylinder() {
    MeshWriter writer;
    for (int s = 0; s < ROUND_SEGMENTS; ++s) {
        const float a0 = SectorAngle(s, ROUND_SEGMENTS);
        const float a1 = SectorAngle(s + 1, ROUND_SEGMENTS);
        writer.AddQuad(OnCircle(a0, 0.5f, 0.5f), OnCircle(a0, 0.5f, -0.5f), OnCircle(a1, 0.5f, -0.5f),
                       OnCircle(a1, 0.5f, 0.5f), glm::vec3(0.0f));
    }
    AddDisc(writer, 0.5f, 0.5f, glm::vec3(0.0f));
    AddDisc(writer, 0.5f, -0.5f, glm::vec3(0.0f));
    return writer.Take();
}

MeshData Cone() {
    MeshWriter writer;
    const glm::vec3 apex(0.0f, 0.5f, 0.0f);
    for (int s = 0; s < ROUND_SEGMENTS; ++s) {
        const glm::vec3 a = OnCircle(SectorAngle(s, ROUND_SEGMENTS), 0.5f, -0.5f);
        const glm::vec3 b = OnCircle(SectorAngle(s + 1, ROUND_SEGMENTS), 0.5f, -0.5f);
        // Each side gets its own copy of the apex, since the normal there differs from side to
        // side.
        writer.AddTriangle(apex, a, b, glm::vec3(0.0f, -0.2f, 0.0f));
    }
    AddDisc(writer, 0.5f, -0.5f, glm::vec3(0.0f));
    return writer.Take();
}

MeshData Plane() {
    MeshWriter writer;
    // A single face with no underside; the point below it makes the normal (0, 1, 0).
    writer.AddQuad(glm::vec3(-0.5f, 0.0f, -0.5f), glm::vec3(0.5f, 0.0f, -0.5f), glm::vec3(0.5f, 0.0f, 0.5f),
                   glm::vec3(-0.5f, 0.0f, 0.5f), glm::vec3(0.0f, -1.0f, 0.0f));
    return writer.Take();
}

MeshData Torus() {
    constexpr float MAJOR = 0.5f;
    constexpr float MINOR = 0.15f;
    MeshWriter writer;
    auto point = [&](int major, int minor) {
        const float around = SectorAngle(major, TORUS_MAJOR_SEGMENTS);
        const float tube = SectorAngle(minor, TORUS_MINOR_SEGMENTS);
        return OnCircle(around, MAJOR + std::cos(tube) * MINOR, std::sin(tube) * MINOR);
    };
    for (int i = 0; i < TORUS_MAJOR_SEGMENTS; ++i) {
        // The middle of the tube halfway along this segment, 7.5 degrees past its start. The
        // origin would not do: it lies in front of the faces lining the hole, which would then be
        // turned inward.
        const glm::vec3 tubeCentre = OnCircle(SectorAngle(i, TORUS_MAJOR_SEGMENTS) +
                                                  glm::pi<float>() / static_cast<float>(TORUS_MAJOR_SEGMENTS),
                                              MAJOR, 0.0f);
        for (int j = 0; j < TORUS_MINOR_SEGMENTS; ++j) {
            writer.AddQuad(point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1), tubeCentre);
        }
    }
    return writer.Take();
}

// A flat band on the ground, facing up: a range circle that stays thin however wide it is drawn.
MeshData Ring() {
    constexpr float OUTER = 0.5f;
    constexpr float INNER = 0.46f;
    constexpr int SEGMENTS = 48;
    MeshWriter writer;
    for (int i = 0; i < SEGMENTS; ++i) {
        const float a0 = SectorAngle(i, SEGMENTS);
        const float a1 = SectorAngle(i + 1, SEGMENTS);
        writer.AddQuad(OnCircle(a0, INNER, 0.0f), OnCircle(a0, OUTER, 0.0f), OnCircle(a1, OUTER, 0.0f),
                       OnCircle(a1, INNER, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f));
    }
    return writer.Take();
}

} // namespace

MeshData GenerateMesh(MeshKind kind) {
    switch (kind) {
    case MeshKind::Box:
        return Box();
    case MeshKind::Sphere:
        return RoundedBody(0.5f, 0.0f, SPHERE_RINGS);
    case MeshKind::Cylinder:
        return Cylinder();
    case MeshKind::Capsule:
        // Radius 0.25 plus stretch 0.25 puts the poles at y = 0.5 and -0.5.
        return RoundedBody(0.25f, 0.25f, SPHERE_RINGS);
    case MeshKind::Cone:
        return Cone();
    case MeshKind::Plane:
        return Plane();
    case MeshKind::Torus:
        return Torus();
    case MeshKind::Ring:
        return Ring();
    }
    // Reached only by a value that matches no case; the mesh is then empty.
    return {};
}

} // namespace tw
