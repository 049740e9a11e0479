/*
 * Checks the light's view-projection matrix that is fitted to the ground a camera can see. One
 * test shoots a grid of screen rays at the ground and requires the hits, and points above them
 * toward the light, to fall inside the map. The other moves the camera and requires a fixed world
 * point to shift by whole texels, which keeps shadow edges from shimmering. Both run for each
 * camera and light pair in the table at the end.
 */
#include "platform/render/ShadowFit.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace tw {
namespace {

// Angles are in degrees. The light vector points the way the light travels, hence the negative y,
// and need not have unit length.
struct ShadowCase {
    std::string name;
    glm::vec3 cameraPosition;
    float pitchDegrees;
    float yawDegrees;
    glm::vec3 light;
};

void PrintTo(const ShadowCase& c, std::ostream* os) {
    *os << c.name;
}

class ShadowFit : public testing::TestWithParam<ShadowCase> {
protected:
    CameraView Camera() const {
        CameraView camera;
        camera.position = GetParam().cameraPosition;
        // The right-hand factor applies first: pitch about the x axis, then yaw about the world's
        // vertical. Swapping them would tilt the horizon.
        camera.rotation = glm::angleAxis(glm::radians(GetParam().yawDegrees), glm::vec3(0, 1, 0)) *
                          glm::angleAxis(glm::radians(GetParam().pitchDegrees), glm::vec3(1, 0, 0));
        camera.fovYDegrees = 50.0f;
        return camera;
    }

    // Borders count as inside, and depth is expected in the -1 to 1 range.
    static bool InsideClip(const glm::mat4& lightViewProjection, glm::vec3 world) {
        const glm::vec4 clip = lightViewProjection * glm::vec4(world, 1.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        return ndc.x >= -1.0f && ndc.x <= 1.0f && ndc.y >= -1.0f && ndc.y <= 1.0f && ndc.z >= -1.0f &&
               ndc.z <= 1.0f;
    }
};

TEST_P(ShadowFit, CoversEveryVisibleGroundPointAndItsCasters) {
    const CameraView camera = Camera();
    ShadowFitSettings settings;
    const float aspect = 9.0f / 16.0f;
    const glm::mat4 light = FitShadowToGround(camera, aspect, GetParam().light, settings);
    // 540 by 960 has the same 9:16 ratio as the aspect passed to the fit; otherwise the rays would
    // cover a different view from the one fitted.
    const glm::vec2 screen(540.0f, 960.0f);
    int visible = 0;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j) {
            const Ray ray = camera.ScreenToRay(screen * glm::vec2(i / 10.0f, j / 10.0f), screen);
            // Level or rising rays never meet the ground ahead, and nearly level ones would divide
            // by almost zero below.
            if (ray.direction.y >= -1e-4f) {
                continue;
            }
            // Solves origin.y + t * direction.y = groundHeight. From height 14 with a direction.y
            // of -0.7 and ground at 0, t is 20.
            const float t = (settings.groundHeight - ray.origin.y) / ray.direction.y;
            if (t > settings.maxDistance) {
                continue;
            }
            const glm::vec3 ground = ray.origin + ray.direction * t;
            ++visible;
            EXPECT_TRUE(InsideClip(light, ground)) << i << "," << j;
            // Something standing 8 units up toward the light still lands in the map.
            const glm::vec3 caster = ground - glm::normalize(GetParam().light) * 8.0f;
            EXPECT_TRUE(InsideClip(light, caster)) << i << "," << j;
        }
    }
    // Keeps the test from passing with hardly a point checked, since the loop may skip many of its
    // 121 rays.
    EXPECT_GT(visible, 20);
}

// Whole-texel shifts need the scale and orientation of the map to be the same in both fits, as the
// camera changes position but not rotation.
TEST_P(ShadowFit, MovingTheCameraShiftsByWholeTexels) {
    CameraView camera = Camera();
    ShadowFitSettings settings;
    const glm::mat4 before = FitShadowToGround(camera, 0.5625f, GetParam().light, settings);
    camera.position += glm::vec3(0.37f, 0.0f, 1.13f);
    const glm::mat4 after = FitShadowToGround(camera, 0.5625f, GetParam().light, settings);
    // A fixed world point moves across the map by a whole number of texels, never a fraction.
    const glm::vec3 point(1.5f, 0.0f, 4.0f);
    // Clip space is 2 wide across the map, so half the map size converts to texels: on a
    // 1000-texel map a shift of 0.002 is one texel. Leaving out the divide by w relies on an
    // orthographic projection.
    const glm::vec2 a = glm::vec2(before * glm::vec4(point, 1.0f)) * (settings.mapSize * 0.5f);
    const glm::vec2 b = glm::vec2(after * glm::vec4(point, 1.0f)) * (settings.mapSize * 0.5f);
    const glm::vec2 shift = b - a;
    EXPECT_NEAR(shift.x, std::round(shift.x), 0.02f);
    EXPECT_NEAR(shift.y, std::round(shift.y), 0.02f);
}

// The low camera looks 12 degrees down with a half field of view of 25, so its top rays go above
// the horizon. The straight-down light is parallel to the world's up axis, where a look-at basis
// built from that axis would collapse.
INSTANTIATE_TEST_SUITE_P(
    Render, ShadowFit,
    testing::Values(ShadowCase{"FollowCamera", {0, 14, -12}, 50, 0, {0.35f, -0.8f, 0.45f}},
                    ShadowCase{"SteepLight", {5, 20, -5}, 70, 30, {0.05f, -1.0f, 0.02f}},
                    ShadowCase{"LowCameraSeesHorizon", {0, 3, -10}, 12, -20, {-0.5f, -0.6f, 0.3f}},
                    ShadowCase{"StraightDownLight", {0, 12, -8}, 45, 0, {0.0f, -1.0f, 0.0f}}),
    [](const testing::TestParamInfo<ShadowCase>& caseInfo) { return caseInfo.param.name; });

} // namespace
} // namespace tw
