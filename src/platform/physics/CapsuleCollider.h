#pragma once

#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

namespace tw {

// A capsule along the object's y axis: m_Height from end to end (at least 2 × m_Radius), round ends of
// m_Radius. The radius scales with the larger of the x and z scales, the height with the y scale.
class CapsuleCollider final : public Collider {
public:
    float m_Radius = 0.5f;
    float m_Height = 2.0f;

    static void Reflect(TypeBuilder<CapsuleCollider>& t);

    ShapeKind Kind() const override { return ShapeKind::Capsule; }
    void SetRadius(float radius);
    void SetHeight(float height);

protected:
    ScaledShape Scaled(const glm::vec3& lossyScale) const override;
};

// The capsule of a radius and an end-to-end height under a lossy scale; shared with the mover.
// In the header: the physics sync sizes every moved character's capsule with it, every step.
inline void ScaleCapsule(float radius, float height, const glm::vec3& lossyScale, float& scaledRadius,
                         float& halfHeight) {
    scaledRadius = std::abs(radius) * std::max(std::abs(lossyScale.x), std::abs(lossyScale.z));
    const float scaledHeight = std::abs(height * lossyScale.y);
    halfHeight = std::max(0.0f, scaledHeight * 0.5f - scaledRadius);
}

} // namespace tw
