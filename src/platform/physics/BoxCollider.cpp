/*
 * Supplies the box's scaled half extents and reports size changes through SizeChanged.
 */
#include "platform/physics/BoxCollider.h"

#include <glm/common.hpp>

namespace tw {

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Inherit<Collider>();
    t.Field("m_Size", &BoxCollider::m_Size);
}

void BoxCollider::SetSize(glm::vec3 size) {
    m_Size = size;
    SizeChanged();
}

Collider::ScaledShape BoxCollider::Scaled(const glm::vec3& lossyScale) const {
    ScaledShape s;
    // The absolute value keeps mirrored objects positive: size 2 at scale -3 gives 3.
    s.halfExtents = glm::abs(m_Size * lossyScale) * 0.5f;
    return s;
}

} // namespace tw
