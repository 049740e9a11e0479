/*
 * Checks how a camera maps world points to pixels and back. Placement cases put a point around a
 * turned camera and look at which side of the screen it reaches and at what depth. Further tests
 * cover the edges of the field of view, points that must not project, and the camera's axes. The
 * matrices and the screen ray are then held against WorldToScreen, so the three ways of describing
 * the view cannot drift apart.
 */
#include "platform/render/RenderFrame.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace tw {
namespace {

// A portrait screen whose centre is (270, 480). Pixel y grows downwards.
constexpr glm::vec2 SCREEN{540.0f, 960.0f};
constexpr float PIXEL_TOLERANCE = 0.01f;

// A positive yaw turns +z towards +x.
glm::quat Yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
}

// A positive pitch tips +z towards -y, so the camera looks down.
glm::quat Pitch(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(1.0f, 0.0f, 0.0f));
}

CameraView CameraAt(glm::vec3 position, glm::quat rotation) {
    CameraView camera;
    camera.position = position;
    camera.rotation = rotation;
    camera.fovYDegrees = 60.0f;
    camera.nearPlane = 0.1f;
    camera.farPlane = 200.0f;
    return camera;
}

// Where a point should land relative to the screen centre. Above means a smaller pixel y.
enum class Side { Left, Centre, Right };
enum class Height { Above, Middle, Below };

// The field world is an offset from the camera, to which the test adds the camera position. The
// field depth is the expected distance along the viewing direction.
struct PlacementCase {
    std::string name;
    glm::quat rotation;
    glm::vec3 world;
    Side side;
    Height height;
    float depth;
};

// Keeps the case name, not a byte dump, in the test listing.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraPlacement : public testing::TestWithParam<PlacementCase> {};

// Where a point around the camera lands on screen: the game's x is right and y up, whichever way it looks.
TEST_P(CameraPlacement, PointLandsOnTheExpectedSideOfTheScreen) {
    const PlacementCase& c = GetParam();
    // The camera stands away from the origin so that a mapping that ignores its position fails.
    const CameraView camera = CameraAt(glm::vec3(1.0f, 2.0f, 3.0f), c.rotation);
    const auto screen = camera.WorldToScreen(glm::vec3(1.0f, 2.0f, 3.0f) + c.world, SCREEN);
    ASSERT_TRUE(screen.has_value());
    switch (c.side) {
    case Side::Left:
        // The one-pixel margin keeps a point that is merely off centre by rounding from passing as
        // left or right.
        EXPECT_LT(screen->x, SCREEN.x * 0.5f - 1.0f);
        break;
    case Side::Centre:
        EXPECT_NEAR(screen->x, SCREEN.x * 0.5f, PIXEL_TOLERANCE);
        break;
    case Side::Right:
        EXPECT_GT(screen->x, SCREEN.x * 0.5f + 1.0f);
        break;
    }
    switch (c.height) {
    case Height::Above:
        EXPECT_LT(screen->y, SCREEN.y * 0.5f - 1.0f);
        break;
    case Height::Middle:
        EXPECT_NEAR(screen->y, SCREEN.y * 0.5f, PIXEL_TOLERANCE);
        break;
    case Height::Below:
        EXPECT_GT(screen->y, SCREEN.y * 0.5f + 1.0f);
        break;
    }
    // Depth is measured along the view axis, not straight to the point. The offset (2, 0, 10) has
    // depth 10, and (0, 0, 10) seen at a 45 degree pitch has 10 * cos 45 = 7.071.
    EXPECT_NEAR(screen->z, c.depth, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Camera, CameraPlacement,
    testing::Values(
        PlacementCase{"AheadIsCentre", Yaw(0), {0, 0, 10}, Side::Centre, Height::Middle, 10},
        PlacementCase{"PlusXIsRight", Yaw(0), {2, 0, 10}, Side::Right, Height::Middle, 10},
        PlacementCase{"MinusXIsLeft", Yaw(0), {-2, 0, 10}, Side::Left, Height::Middle, 10},
        PlacementCase{"PlusYIsUp", Yaw(0), {0, 2, 10}, Side::Centre, Height::Above, 10},
        PlacementCase{"RightAndAbove", Yaw(0), {1, 1, 5}, Side::Right, Height::Above, 5},
        // At yaw 90 the camera faces +x and its right is -z.
        PlacementCase{"Yaw90FacesPlusX", Yaw(90), {10, 0, 0}, Side::Centre, Height::Middle, 10},
        PlacementCase{"Yaw90RightIsMinusZ", Yaw(90), {10, 0, -2}, Side::Right, Height::Middle, 10},
        PlacementCase{"Yaw180RightIsMinusX", Yaw(180), {-2, 0, -10}, Side::Right, Height::Middle, 10},
        // Pitched down 45 degrees: the ground ahead is at the centre, the sky above it.
        PlacementCase{"PitchDownSeesGround", Pitch(45), {0, -5, 5}, Side::Centre, Height::Middle, 7.0710678f},
        PlacementCase{
            "PitchDownHorizonIsAbove", Pitch(45), {0, 0, 10}, Side::Centre, Height::Above, 7.0710678f}),
    [](const testing::TestParamInfo<PlacementCase>& caseInfo) { return caseInfo.param.name; });

TEST(Camera, FieldOfViewEdgesLandOnTheScreenEdges) {
    CameraView camera = CameraAt(glm::vec3(0.0f), Yaw(0));
    // At 90 degrees the half angle is 45 and its tangent is 1, so at depth 10 the view reaches 10
    // units up. The square screen makes it 10 units sideways too, which puts (10, 10, 10) exactly
    // in the top right corner.
    camera.fovYDegrees = 90.0f;
    const glm::vec2 square{400.0f, 400.0f};
    const auto topRight = camera.WorldToScreen(glm::vec3(10.0f, 10.0f, 10.0f), square);
    ASSERT_TRUE(topRight.has_value());
    EXPECT_NEAR(topRight->x, 400.0f, PIXEL_TOLERANCE);
    EXPECT_NEAR(topRight->y, 0.0f, PIXEL_TOLERANCE);
    const auto bottomLeft = camera.WorldToScreen(glm::vec3(-10.0f, -10.0f, 10.0f), square);
    ASSERT_TRUE(bottomLeft.has_value());
    EXPECT_NEAR(bottomLeft->x, 0.0f, PIXEL_TOLERANCE);
    EXPECT_NEAR(bottomLeft->y, 400.0f, PIXEL_TOLERANCE);
}

TEST(Camera, PointsBehindTheCameraDoNotProject) {
    const CameraView camera = CameraAt(glm::vec3(0.0f), Yaw(90));
    // Facing +x, this point has depth -5; projecting it anyway would mirror it onto the screen.
    EXPECT_FALSE(camera.WorldToScreen(glm::vec3(-5.0f, 0.0f, 0.0f), SCREEN).has_value());
    // This one lies straight above the camera, at a depth of practically zero, where the
    // perspective division has no usable result.
    EXPECT_FALSE(camera.WorldToScreen(glm::vec3(0.0f, 3.0f, 0.0f), SCREEN).has_value());
    // Off to the side but in front still maps, outside the screen.
    const auto side = camera.WorldToScreen(glm::vec3(1.0f, 0.0f, -50.0f), SCREEN);
    // The point is 1 ahead and 50 to the right, so a value is returned and callers must do their
    // own check against the screen edges.
    ASSERT_TRUE(side.has_value());
    EXPECT_GT(side->x, SCREEN.x);
}

// The GPU path (View and Projection) must agree with the CPU mapping the UI uses.
TEST(Camera, ClipSpaceAgreesWithWorldToScreen) {
    // The pitch applies first and the yaw then turns about the world's vertical, so the camera
    // does not roll.
    const CameraView camera = CameraAt(glm::vec3(3.0f, 8.0f, -6.0f), Yaw(30) * Pitch(40));
    // The aspect ratio is width over height, and the view transform applies before the projection.
    const glm::mat4 viewProjection = camera.Projection(SCREEN.x / SCREEN.y) * camera.View();
    for (const glm::vec3 world :
         {glm::vec3(3, 0, 2), glm::vec3(6, 1, 4), glm::vec3(-1, 2, 9), glm::vec3(8, 0, 0)}) {
        const auto screen = camera.WorldToScreen(world, SCREEN);
        ASSERT_TRUE(screen.has_value());
        const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
        // Checked before the division below, which would flip the signs for a point behind the
        // camera.
        ASSERT_GT(clip.w, 0.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        // Normalised coordinates run from -1 to 1. x = -1 maps to pixel 0 and x = 1 to 540, while
        // y is flipped: 1 maps to 0 and -1 to 960.
        EXPECT_NEAR((ndc.x * 0.5f + 0.5f) * SCREEN.x, screen->x, 0.05f);
        EXPECT_NEAR((0.5f - ndc.y * 0.5f) * SCREEN.y, screen->y, 0.05f);
        // The points lie between the near and far planes, so their depth must fall strictly inside
        // GL's clip range.
        EXPECT_GT(ndc.z, -1.0f);
        EXPECT_LT(ndc.z, 1.0f);
        // The w component carries the view depth, the same number WorldToScreen returns as z.
        EXPECT_NEAR(clip.w, screen->z, 1e-3f);
    }
}

TEST(Camera, ScreenToRayPassesThroughTheProjectedPoint) {
    const CameraView camera = CameraAt(glm::vec3(0.0f, 12.0f, -10.0f), Pitch(50));
    for (const glm::vec3 world : {glm::vec3(0, 0, 0), glm::vec3(4, 0, 3), glm::vec3(-3, 1, 6)}) {
        const auto screen = camera.WorldToScreen(world, SCREEN);
        ASSERT_TRUE(screen.has_value());
        // The conversion to vec2 drops the depth, so the ray can recover only the line through the
        // point, not the point itself.
        const Ray ray = camera.ScreenToRay(glm::vec2(*screen), SCREEN);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        const glm::vec3 toPoint = world - ray.origin;
        // Finds the nearest point on the ray's line. The dot product is the distance along it only
        // because the direction has length one, which is checked above.
        const glm::vec3 closest = ray.origin + ray.direction * glm::dot(toPoint, ray.direction);
        EXPECT_LT(glm::distance(closest, world), 1e-3f);
    }
}

TEST(Camera, AxesFollowTheRotation) {
    const CameraView camera = CameraAt(glm::vec3(0.0f), Yaw(90));
    EXPECT_LT(glm::distance(camera.Forward(), glm::vec3(1, 0, 0)), 1e-5f);
    // Right is -z when facing +x, the same handedness the placement cases rely on.
    EXPECT_LT(glm::distance(camera.Right(), glm::vec3(0, 0, -1)), 1e-5f);
    EXPECT_LT(glm::distance(camera.Up(), glm::vec3(0, 1, 0)), 1e-5f);
}

} // namespace
} // namespace tw
