/*
 * Ties a collider's life as a component to the physics world: enabling registers it, and disabling
 * or destruction takes it out if it is still registered. Setters store their value first and tell
 * the world only while m_World is set.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace tw {

void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("m_IsTrigger", &Collider::m_IsTrigger);
    t.Field("m_Center", &Collider::m_Center);
}

Collider::Collider() = default;

Collider::~Collider() {
    // Objects torn down without callbacks (the scene going away) still leave the world.
    if (m_World != nullptr) {
        m_World->RemoveCollider(*this, true);
    }
}

void Collider::OnEnable() {
    if (m_World != nullptr) {
        return;
    }
    if (PhysicsWorld* world = GetEngine().FindSystem<PhysicsWorld>()) {
        world->AddCollider(*this);
    }
}

void Collider::OnDisable() {
    if (m_World != nullptr) {
        m_World->RemoveCollider(*this);
    }
}

void Collider::SetTrigger(bool trigger) {
    if (m_IsTrigger == trigger) {
        return;
    }
    // Changed before the world is told, because Place reads it through IsTrigger.
    m_IsTrigger = trigger;
    if (m_World != nullptr) {
        m_World->ReplaceCollider(*this);
    }
}

void Collider::SetCenter(glm::vec3 center) {
    m_Center = center;
    SizeChanged();
}

void Collider::SizeChanged() {
    if (m_World != nullptr) {
        m_World->ResizeCollider(*this);
    }
}

bool Collider::IsInWorld() const {
    // Being registered is not enough: Place leaves placed false while the object is inactive or
    // the component disabled.
    return m_World != nullptr && m_State != nullptr && m_State->placed;
}

const Volume& Collider::WorldVolume() const {
    // Shared by all colliders without a state, so the returned reference stays valid.
    static const Volume none;
    return m_State != nullptr ? m_State->volume : none;
}

} // namespace tw
