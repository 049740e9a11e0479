#pragma once

#include "platform/physics/Collider.h"

namespace tw {

// A sphere of m_Radius around m_Center. Its radius grows with the largest axis of the object's lossy
// scale, so scaling a character's range volume scales its reach.
class SphereCollider final : public Collider {
public:
    float m_Radius = 0.5f;

    static void Reflect(TypeBuilder<SphereCollider>& t);

    ShapeKind Kind() const override { return ShapeKind::Sphere; }
    float Radius() const { return m_Radius; }
    void SetRadius(float radius);
    // The radius in world units: m_Radius times the largest absolute component of the lossy scale.
    float EffectiveRadius() const;

protected:
    ScaledShape Scaled(const glm::vec3& lossyScale) const override;
};

} // namespace tw
