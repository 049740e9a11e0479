#pragma once

#include "platform/physics/Collider.h"

namespace tw {

// A box of m_Size (in the object's scale) around m_Center, turned with the object.
class BoxCollider final : public Collider {
public:
    glm::vec3 m_Size{1.0f};

    static void Reflect(TypeBuilder<BoxCollider>& t);

    ShapeKind Kind() const override { return ShapeKind::Box; }
    glm::vec3 Size() const { return m_Size; }
    void SetSize(glm::vec3 size);

protected:
    ScaledShape Scaled(const glm::vec3& lossyScale) const override;
};

} // namespace tw
