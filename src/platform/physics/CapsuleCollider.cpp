/*
 * Registers the capsule's fields, reports size changes and derives its scaled shape.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

namespace tw {

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Inherit<Collider>();
    t.Field("m_Radius", &CapsuleCollider::m_Radius).Range(0.0, 1e6);
    t.Field("m_Height", &CapsuleCollider::m_Height).Range(0.0, 1e6);
}

void CapsuleCollider::SetRadius(float radius) {
    m_Radius = radius;
    SizeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    m_Height = height;
    SizeChanged();
}

Collider::ScaledShape CapsuleCollider::Scaled(const glm::vec3& lossyScale) const {
    ScaledShape s;
    // halfHeight leaves out the round ends: radius 0.5 and height 2 at scale (2, 1, 1) give radius
    // 1 and halfHeight 0.
    ScaleCapsule(m_Radius, m_Height, lossyScale, s.radius, s.halfHeight);
    return s;
}

} // namespace tw
