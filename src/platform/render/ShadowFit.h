#pragma once

#include "platform/render/RenderFrame.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tw {

struct ShadowFitSettings {
    float groundHeight = 0.0f;
    // Ground farther than this from the camera gets no shadows (the fog hides the edge).
    float maxDistance = 60.0f;
    // Room round the visible ground for receivers standing above it.
    float margin = 3.0f;
    // How far toward the light casters may stand and still throw a shadow into view.
    float casterReach = 60.0f;
    int mapSize = 2048;
};

// The light's view-projection (GL clip space) that covers the ground the camera sees, snapped to whole
// shadow-map texels so the shadows do not shimmer as the camera follows the army.
glm::mat4 FitShadowToGround(const CameraView& camera, float aspect, glm::vec3 lightDirection,
                            const ShadowFitSettings& settings);

} // namespace tw
