/*
 * Checks the generated meshes for size, triangle count, index validity, winding and normals. Each
 * parameterised test generates its mesh afresh from the kind in the case, so nothing carries over
 * between them. Winding is examined twice: in model space against a point inside the shape, and on
 * screen through the camera matrices. Together they tie the generator's vertex order to the
 * culling direction the renderer uses.
 */
#include "platform/render/MeshData.h"

#include "platform/render/RenderFrame.h"

#include <algorithm>
#include <cstddef>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace tw {
namespace {

// The expected bounding box and an inclusive range of triangle counts for one kind. Equal limits,
// such as 12 and 12 for the box, pin the count exactly.
struct MeshCase {
    std::string name;
    MeshKind kind;
    glm::vec3 boundsMin;
    glm::vec3 boundsMax;
    std::size_t minTriangles;
    std::size_t maxTriangles;
};

// Keeps the case name, not a byte dump, in the test listing.
void PrintTo(const MeshCase& c, std::ostream* os) {
    *os << c.name;
}

class Meshes : public testing::TestWithParam<MeshCase> {};

// The nearest point inside the solid, from which every face must point away.
glm::vec3 InnerPoint(MeshKind kind, glm::vec3 p) {
    switch (kind) {
    case MeshKind::Capsule:
        // The capsule's core segment runs from y = -0.25 to 0.25, its half height of 0.5 less the
        // radius of 0.25. A point at y = 0.4 is compared with the cap centre at 0.25.
        return glm::vec3(0.0f, std::clamp(p.y, -0.25f, 0.25f), 0.0f);
    case MeshKind::Torus: {
        const glm::vec2 flat(p.x, p.z);
        // The tube's centre line is a circle of radius 0.5 in the xz plane. A point on the axis
        // has no direction to normalise, so it gets a fixed point on the circle.
        const glm::vec2 onRing =
            glm::length(flat) > 0.0f ? glm::normalize(flat) * 0.5f : glm::vec2(0.5f, 0.0f);
        return glm::vec3(onRing.x, 0.0f, onRing.y);
    }
    case MeshKind::Plane:
    case MeshKind::Ring:
        // A flat shape has no inside. A point one unit below stands in for it, which makes the
        // faces point up.
        return glm::vec3(p.x, -1.0f, p.z);
    default:
        // The other shapes are convex and centred on the origin, so the origin lies behind each of
        // their faces.
        return glm::vec3(0.0f);
    }
}

TEST_P(Meshes, HaveTheUnitBounds) {
    const MeshCase& c = GetParam();
    const MeshData mesh = GenerateMesh(c.kind);
    ASSERT_FALSE(mesh.vertices.empty());
    // Starts with the limits inverted so that the first vertex replaces both.
    glm::vec3 lo(1e9f);
    glm::vec3 hi(-1e9f);
    for (const MeshVertex& v : mesh.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    for (int axis = 0; axis < 3; ++axis) {
        // The narrow tolerance means round shapes need vertices at their extremes; a coarse circle
        // that cuts a corner there would come out too small.
        EXPECT_NEAR(lo[axis], c.boundsMin[axis], 1e-4f) << "axis " << axis;
        EXPECT_NEAR(hi[axis], c.boundsMax[axis], 1e-4f) << "axis " << axis;
    }
}

TEST_P(Meshes, AreLowPolyTrianglesWithValidIndices) {
    const MeshCase& c = GetParam();
    const MeshData mesh = GenerateMesh(c.kind);
    // A remainder would mean an incomplete triangle at the end of the list.
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    const std::size_t triangles = mesh.indices.size() / 3;
    EXPECT_GE(triangles, c.minTriangles);
    EXPECT_LE(triangles, c.maxTriangles);
    for (const std::uint16_t index : mesh.indices) {
        ASSERT_LT(index, mesh.vertices.size());
    }
}

TEST_P(Meshes, FacesWindOutwardWithUnitFaceNormals) {
    const MeshCase& c = GetParam();
    const MeshData mesh = GenerateMesh(c.kind);
    // Writing the condition as t + 2 keeps the unsigned arithmetic from wrapping on an empty list.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[t]];
        const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
        const MeshVertex& d = mesh.vertices[mesh.indices[t + 2]];
        // By the right-hand rule this points towards the side from which a, b, d run
        // counter-clockwise.
        const glm::vec3 cross = glm::cross(b.position - a.position, d.position - a.position);
        // Must come before the normalisation, since a triangle without area has no direction and
        // would yield NaN.
        ASSERT_GT(glm::length(cross), 1e-7f) << "degenerate triangle " << t / 3;
        const glm::vec3 faceNormal = glm::normalize(cross);
        const glm::vec3 centroid = (a.position + b.position + d.position) / 3.0f;
        // A dot product above 0.999 allows about 2.5 degrees between a stored normal and the face.
        // Corners shared between differently angled faces would fail.
        for (const MeshVertex* v : {&a, &b, &d}) {
            EXPECT_NEAR(glm::length(v->normal), 1.0f, 1e-4f);
            // Flat shading: every corner carries the face's own normal.
            EXPECT_GT(glm::dot(v->normal, faceNormal), 0.999f) << "triangle " << t / 3;
        }
        // For the plane, the centroid minus the point below it is (0, 1, 0), so the normal must
        // have a positive y.
        EXPECT_GT(glm::dot(faceNormal, centroid - InnerPoint(c.kind, centroid)), 0.0f)
            << "triangle " << t / 3;
    }
}

// The renderer culls with clockwise front faces because the view flips the game's z; a face turned
// toward the camera must come out clockwise in GL's y-up normalised device coordinates.
TEST_P(Meshes, FacesTowardTheCameraAreClockwiseOnScreen) {
    const MeshCase& c = GetParam();
    const MeshData mesh = GenerateMesh(c.kind);
    CameraView camera;
    camera.position = glm::vec3(0.6f, 2.5f, -3.0f);
    camera.rotation = glm::angleAxis(glm::radians(-10.0f), glm::vec3(0, 1, 0)) *
                      glm::angleAxis(glm::radians(35.0f), glm::vec3(1, 0, 0));
    const glm::mat4 viewProjection = camera.Projection(0.5625f) * camera.View();
    int checked = 0;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[t]];
        const glm::vec3 toCamera = camera.position - a.position;
        // Any corner will do for this test because the triangle is flat and its corners share one
        // normal.
        const float facing = glm::dot(a.normal, glm::normalize(toCamera));
        // A face seen nearly edge-on covers almost no screen area, so rounding could decide its
        // sign.
        if (std::abs(facing) < 0.05f) {
            continue;
        }
        glm::vec2 ndc[3];
        for (int k = 0; k < 3; ++k) {
            const glm::vec4 clip =
                viewProjection * glm::vec4(mesh.vertices[mesh.indices[t + k]].position, 1.0f);
            // The perspective division has to come before the area, because winding is judged on
            // the projected positions.
            ndc[k] = glm::vec2(clip) / clip.w;
        }
        // Twice the triangle's signed area, positive when counter-clockwise with y up. The corners
        // (0, 0), (0, 1), (1, 0) give 0 * 0 - 1 * 1 = -1, which is clockwise.
        const float signedArea =
            (ndc[1].x - ndc[0].x) * (ndc[2].y - ndc[0].y) - (ndc[2].x - ndc[0].x) * (ndc[1].y - ndc[0].y);
        if (facing > 0.0f) {
            EXPECT_LT(signedArea, 0.0f) << "front triangle " << t / 3;
        } else {
            // Faces turned away are checked too, as they must show the opposite winding to be
            // culled.
            EXPECT_GT(signedArea, 0.0f) << "back triangle " << t / 3;
        }
        ++checked;
    }
    // Without this the test would pass when every triangle had been skipped.
    EXPECT_GT(checked, 0);
}

// The torus bounds follow from its ring radius of 0.5 and tube radius of 0.15: 0.65 across and
// 0.15 up. The plane and the ring have zero height.
INSTANTIATE_TEST_SUITE_P(
    Render, Meshes,
    testing::Values(
        MeshCase{"Box", MeshKind::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 12, 12},
        MeshCase{"Sphere", MeshKind::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 300, 400},
        MeshCase{"Cylinder", MeshKind::Cylinder, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 60, 64},
        MeshCase{"Capsule", MeshKind::Capsule, {-0.25f, -0.5f, -0.25f}, {0.25f, 0.5f, 0.25f}, 300, 450},
        MeshCase{"Cone", MeshKind::Cone, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 30, 32},
        MeshCase{"Plane", MeshKind::Plane, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, 2, 2},
        MeshCase{"Torus", MeshKind::Torus, {-0.65f, -0.15f, -0.65f}, {0.65f, 0.15f, 0.65f}, 500, 600},
        MeshCase{"Ring", MeshKind::Ring, {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, 96, 96}),
    [](const testing::TestParamInfo<MeshCase>& caseInfo) { return caseInfo.param.name; });

} // namespace
} // namespace tw
