/*
 * Fits an orthographic light projection round the ground a camera sees. Rays from
 * CameraView::ScreenToRay through the border of the screen give sample points, which are bounded
 * in a light space that only rotates with the light. The bounds are then padded, rounded and
 * snapped to the texel grid before the matrix is built.
 */
#include "platform/render/ShadowFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace tw {

namespace {

// Extents are rounded up to this so float noise cannot change the texel size from frame to frame.
constexpr float EXTENT_QUANTUM = 1.0f;

} // namespace

glm::mat4 FitShadowToGround(const CameraView& camera, float aspect, glm::vec3 lightDirection,
                            const ShadowFitSettings& settings) {
    const float lightLength = glm::length(lightDirection);
    const glm::vec3 light = lightLength > 0.0f ? lightDirection / lightLength : glm::vec3(0.0f, -1.0f, 0.0f);
    // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical
    // light uses z instead of y.
    const glm::vec3 up =
        std::abs(light.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    // Rotation only: the light's space is fixed to the world, which is what makes texel snapping work.
    const glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), light, up);

    // Only the ratio of the two sides matters to ScreenToRay, as the sample points below are
    // fractions of this size.
    const glm::vec2 screen(std::max(aspect, 1e-3f) * 1000.0f, 1000.0f);
    // The loop skips the centre, so eight rays add two points each; with the one below the camera
    // that makes 17 of the 20 places.
    std::array<glm::vec3, 20> points{};
    std::size_t count = 0;
    const glm::vec3 below(camera.position.x, settings.groundHeight, camera.position.z);
    points[count++] = below;
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) {
            if (i == 1 && j == 1) {
                continue;
            }
            const Ray ray = camera.ScreenToRay(
                screen * glm::vec2(0.5f * static_cast<float>(i), 0.5f * static_cast<float>(j)), screen);
            float t = settings.maxDistance;
            // Level or rising rays never meet the ground ahead and keep the full distance. From
            // height 10 above ground 0, a direction y of -0.5 gives t = -10 / -0.5 = 20.
            if (ray.direction.y < -1e-4f) {
                t = std::min(t, (settings.groundHeight - ray.origin.y) / ray.direction.y);
            }
            // A camera under the ground gives a negative t for a falling ray; the sample then
            // stays at the camera.
            t = std::max(t, 0.0f);
            const glm::vec3 hit = ray.origin + ray.direction * t;
            points[count++] = hit;
            // A ray cut off by maxDistance ends above the ground, so the point beneath it is
            // covered too.
            points[count++] = glm::vec3(hit.x, settings.groundHeight, hit.z);
        }
    }

    glm::vec3 lo(1e30f);
    glm::vec3 hi(-1e30f);
    for (std::size_t i = 0; i < count; ++i) {
        const glm::vec3 p = glm::vec3(lightView * glm::vec4(points[i], 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // A positive margin also keeps the extent above zero, which the division by texel relies on.
    lo -= glm::vec3(settings.margin);
    hi += glm::vec3(settings.margin);

    const int mapSize = std::max(settings.mapSize, 16);
    glm::vec2 extent = glm::vec2(hi) - glm::vec2(lo);
    extent = glm::ceil(extent / EXTENT_QUANTUM) * EXTENT_QUANTUM;
    const glm::vec2 texel = extent / static_cast<float>(mapSize);
    // The corner moves only in whole texels, so while the extent stays the same, a fixed world
    // point keeps its place within a texel. An extent of 41.3 becomes 42, or about 0.0205 a texel
    // at 2048.
    const glm::vec2 minCorner = glm::floor(glm::vec2(lo) / texel) * texel;
    const glm::vec2 maxCorner = minCorner + extent;

    // View space looks down -z: distances toward the light are the smaller depths.
    const float nearDepth = -hi.z - settings.casterReach;
    const float farDepth = -lo.z + settings.margin;
    const glm::mat4 projection =
        glm::ortho(minCorner.x, maxCorner.x, minCorner.y, maxCorner.y, nearDepth, farDepth);
    return projection * lightView;
}

} // namespace tw
