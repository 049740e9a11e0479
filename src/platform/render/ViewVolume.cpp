#include "platform/render/ViewVolume.h"

namespace tw {

ViewVolume::ViewVolume(const CameraView& camera, float aspect, glm::vec3 lightDirection,
                       const ShadowFitSettings& shadow)
    : m_Active(aspect > 0.0f && std::isfinite(aspect)), m_GroundHeight(shadow.groundHeight),
      m_CasterReach(std::max(shadow.casterReach, 0.0f)) {
    if (!m_Active) {
        return;
    }
    const float lightLength = glm::length(lightDirection);
    const glm::vec3 light = lightLength > 0.0f ? lightDirection / lightLength : glm::vec3(0.0f, -1.0f, 0.0f);
    // The planes of the clip volume (-w..w on each axis) read off the rows of the view-projection.
    const glm::mat4 m = camera.Projection(aspect) * camera.View();
    const glm::vec4 x(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 y(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 z(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 w(m[0][3], m[1][3], m[2][3], m[3][3]);
    const std::array<glm::vec4, 6> planes = {w + x, w - x, w + y, w - y, w + z, w - z};
    for (std::size_t i = 0; i < PLANES; ++i) {
        // The padding planes: nothing is ever behind them.
        glm::vec4 plane(0.0f, 0.0f, 0.0f, 1.0f);
        if (i < planes.size()) {
            const float length = glm::length(glm::vec3(planes[i]));
            if (!(length > 0.0f) || !std::isfinite(length)) {
                m_Active = false;
                return;
            }
            plane = planes[i] / length;
        }
        m_Nx[i] = plane.x;
        m_Ny[i] = plane.y;
        m_Nz[i] = plane.z;
        m_W[i] = plane.w;
        m_LightInward[i] = std::max(0.0f, glm::dot(glm::vec3(plane), light));
    }
    // Light that does not come down reaches as far as the shadow map does.
    m_PerMetreDown = light.y < 0.0f ? 1.0f / -light.y : 1e30f;
}

} // namespace tw
