/*
 * Turns a capsule's radius and end-to-end height into a scaled radius and half the length of its
 * straight middle; the setters report changes through SizeChanged.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

namespace tw {

void ScaleCapsule(float radius, float height, const glm::vec3& lossyScale, float& scaledRadius,
                  float& halfHeight) {
    scaledRadius = std::abs(radius) * std::max(std::abs(lossyScale.x), std::abs(lossyScale.z));
    const float scaledHeight = std::abs(height * lossyScale.y);
    // Takes the round end off the half height: radius 0.5 and height 2 at scale 1 leave 0.5. If
    // the ends use up the height, 0 leaves a sphere.
    halfHeight = std::max(0.0f, scaledHeight * 0.5f - scaledRadius);
}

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
    ScaleCapsule(m_Radius, m_Height, lossyScale, s.radius, s.halfHeight);
    return s;
}

} // namespace tw
