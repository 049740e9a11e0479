/*
 * Derives a sphere's world radius from its local one: Scaled does the sum, EffectiveRadius feeds
 * it the current scale, and SetRadius announces changes through SizeChanged.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace tw {

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Inherit<Collider>();
    t.Field("m_Radius", &SphereCollider::m_Radius).Range(0.0, 1e6);
}

void SphereCollider::SetRadius(float radius) {
    m_Radius = radius;
    SizeChanged();
}

float SphereCollider::EffectiveRadius() const {
    return Scaled(GetTransform().LossyScale()).radius;
}

Collider::ScaledShape SphereCollider::Scaled(const glm::vec3& lossyScale) const {
    ScaledShape s;
    // Scale (1, -3, 2) with radius 0.5 gives 1.5; absolute values keep mirroring from turning it
    // negative.
    const float scale = std::max({std::abs(lossyScale.x), std::abs(lossyScale.y), std::abs(lossyScale.z)});
    s.radius = std::abs(m_Radius) * scale;
    return s;
}

} // namespace tw
