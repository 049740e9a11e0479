/*
 * Converts a camera's position, rotation and vertical field of view into GL matrices, screen
 * points and world rays. WorldToScreen and ScreenToRay skip the matrices and work in the camera's
 * own unflipped axes, so a change to the projection or to the z convention must be made in both
 * places. The functions that read the rotation normalise it first, so its length does not affect
 * the result.
 */
#include "platform/render/RenderFrame.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

namespace tw {

namespace {

// Anything closer than this to the camera plane cannot be projected meaningfully.
constexpr float MIN_PROJECT_DEPTH = 1e-5f;

// A height of zero gives a square aspect instead of a division by zero.
float AspectOf(glm::vec2 screenSize) {
    return screenSize.y > 0.0f ? screenSize.x / screenSize.y : 1.0f;
}

} // namespace

glm::mat4 CameraView::View() const {
    // The game's frame is left-handed (z forward); GL's eye space looks down -z, so z flips.
    const glm::mat4 flipZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
    const glm::mat4 inverseRotation = glm::mat4_cast(glm::conjugate(glm::normalize(rotation)));
    // Read from right to left: move the camera to the origin, undo its rotation, then flip z. The
    // flip must come last because it applies to the camera's own axes.
    return flipZ * inverseRotation * glm::translate(glm::mat4(1.0f), -position);
}

glm::mat4 CameraView::Projection(float aspect) const {
    return glm::perspective(glm::radians(fovYDegrees), aspect, nearPlane, farPlane);
}

std::optional<glm::vec3> CameraView::WorldToScreen(glm::vec3 world, glm::vec2 screenSize) const {
    // The conjugate of a unit quaternion is its inverse, which is why the rotation is normalised
    // first.
    const glm::vec3 local = glm::conjugate(glm::normalize(rotation)) * (world - position);
    if (local.z <= MIN_PROJECT_DEPTH) {
        return std::nullopt;
    }
    const float tanHalf = std::tan(glm::radians(fovYDegrees) * 0.5f);
    const float ndcX = local.x / (local.z * tanHalf * AspectOf(screenSize));
    const float ndcY = local.y / (local.z * tanHalf);
    // NDC y points up and pixel y down, hence the minus: on a screen 500 high, ndcY 1 gives row 0
    // and ndcY -1 gives 500.
    return glm::vec3((ndcX * 0.5f + 0.5f) * screenSize.x, (0.5f - ndcY * 0.5f) * screenSize.y, local.z);
}

Ray CameraView::ScreenToRay(glm::vec2 screen, glm::vec2 screenSize) const {
    const float tanHalf = std::tan(glm::radians(fovYDegrees) * 0.5f);
    const float ndcX = screenSize.x > 0.0f ? screen.x / screenSize.x * 2.0f - 1.0f : 0.0f;
    const float ndcY = screenSize.y > 0.0f ? 1.0f - screen.y / screenSize.y * 2.0f : 0.0f;
    // Undoes WorldToScreen's division for a point at depth 1. The middle pixel gives (0, 0, 1),
    // straight ahead.
    const glm::vec3 local(ndcX * tanHalf * AspectOf(screenSize), ndcY * tanHalf, 1.0f);
    return Ray{position, glm::normalize(glm::normalize(rotation) * local)};
}

glm::vec3 CameraView::Forward() const {
    return glm::normalize(rotation) * glm::vec3(0.0f, 0.0f, 1.0f);
}

glm::vec3 CameraView::Right() const {
    return glm::normalize(rotation) * glm::vec3(1.0f, 0.0f, 0.0f);
}

glm::vec3 CameraView::Up() const {
    return glm::normalize(rotation) * glm::vec3(0.0f, 1.0f, 0.0f);
}

} // namespace tw
