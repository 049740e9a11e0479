#pragma once

#include "platform/physics/Collider.h"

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
void ScaleCapsule(float radius, float height, const glm::vec3& lossyScale, float& scaledRadius,
                  float& halfHeight);

} // namespace tw
