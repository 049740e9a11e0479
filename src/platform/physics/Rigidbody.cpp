/*
 * Bridges a component to its Bullet body: while IsInWorld holds, calls go to the body in m_State,
 * and otherwise velocities are kept in the pending fields. Enabling registers the component with
 * the engine's PhysicsWorld, and disabling or destroying it takes it out again. Mass, gravity and
 * kinematic setters store their value first and then let the world apply it. Bullet leaves
 * sleeping bodies out of its motion, so setters that act directly on the body also activate it.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>

namespace tw {

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("m_Mass", &Rigidbody::m_Mass).Range(1e-6, 1e9);
    t.Field("m_Drag", &Rigidbody::m_Drag).Range(0.0, 1.0);
    t.Field("m_AngularDrag", &Rigidbody::m_AngularDrag).Range(0.0, 1.0);
    t.Field("m_UseGravity", &Rigidbody::m_UseGravity);
    t.Field("m_IsKinematic", &Rigidbody::m_IsKinematic);
}

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (m_World != nullptr) {
        m_World->RemoveBody(*this, true);
    }
}

// A body that already has a world is not added twice. Without a PhysicsWorld in the engine it
// stays outside, and the pending velocities go on answering.
void Rigidbody::OnEnable() {
    if (m_World != nullptr) {
        return;
    }
    if (PhysicsWorld* world = GetEngine().FindSystem<PhysicsWorld>()) {
        world->AddBody(*this);
    }
}

void Rigidbody::OnDisable() {
    if (m_World != nullptr) {
        m_World->RemoveBody(*this);
    }
}

// Having a world is not enough: the state must exist and be marked as in it. The order of the
// tests guards the dereference.
bool Rigidbody::IsInWorld() const {
    return m_World != nullptr && m_State != nullptr && m_State->inWorld;
}

glm::vec3 Rigidbody::Velocity() const {
    if (!IsInWorld()) {
        return m_PendingVelocity;
    }
    m_World->SettleVelocity(*this);
    return ToGlm(m_State->body->getLinearVelocity());
}

void Rigidbody::SetVelocity(glm::vec3 velocity) {
    if (!IsInWorld()) {
        m_PendingVelocity = velocity;
        return;
    }
    // In a world a kinematic body ignores the request, and nothing is kept for later; outside one
    // the value is stored whatever the mode.
    if (!m_IsKinematic) {
        m_State->body->setLinearVelocity(ToBt(velocity));
        m_State->body->activate(true);
    }
}

glm::vec3 Rigidbody::AngularVelocity() const {
    if (!IsInWorld()) {
        return m_PendingAngularVelocity;
    }
    m_World->SettleVelocity(*this);
    return ToGlm(m_State->body->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(glm::vec3 velocity) {
    if (!IsInWorld()) {
        m_PendingAngularVelocity = velocity;
        return;
    }
    if (!m_IsKinematic) {
        m_State->body->setAngularVelocity(ToBt(velocity));
        m_State->body->activate(true);
    }
}

void Rigidbody::AddForce(glm::vec3 force) {
    if (!IsInWorld() || m_IsKinematic) {
        return;
    }
    // Bullet sums forces until the step has used them, so several calls add up. Outside a world a
    // force is dropped, as there is no step to spread it over.
    m_State->body->applyCentralForce(ToBt(force));
    m_State->body->activate(true);
}

void Rigidbody::AddImpulse(glm::vec3 impulse) {
    if (m_IsKinematic || m_Mass <= 0.0f) {
        return;
    }
    if (!IsInWorld()) {
        // An impulse of 10 on a mass of 2 adds 5 to the pending velocity; the mass test above
        // keeps this division from meeting zero.
        m_PendingVelocity += impulse / m_Mass;
        return;
    }
    m_State->body->applyCentralImpulse(ToBt(impulse));
    m_State->body->activate(true);
}

void Rigidbody::SetKinematic(bool kinematic) {
    m_IsKinematic = kinematic;
    ApplySettings();
}

void Rigidbody::SetUseGravity(bool useGravity) {
    m_UseGravity = useGravity;
    ApplySettings();
}

void Rigidbody::SetMass(float mass) {
    // The floor equals the lower end of the reflected range, so SetMass(0) stores 1e-6.
    m_Mass = std::max(mass, 1e-6f);
    ApplySettings();
}

void Rigidbody::ApplySettings() {
    if (m_World != nullptr) {
        m_World->ApplyBodySettings(*this);
    }
}

void Rigidbody::MovePosition(glm::vec3 position) {
    GetTransform().SetPosition(position);
    if (IsInWorld() && !m_IsKinematic) {
        // Teleport now so queries and the next step see it; the velocity stays.
        btTransform t = m_State->body->getWorldTransform();
        const glm::quat rotation = ToGlm(t.getRotation());
        // Bullet places a body by its centre of mass, the transform by the object's origin. With
        // the centre at (0, 1, 0), a quarter turn about z and position (5, 0, 0), the offset
        // becomes (-1, 0, 0) and Bullet's origin (4, 0, 0).
        t.setOrigin(ToBt(GetTransform().Position() + rotation * m_State->centerOfMass));
        m_State->body->setWorldTransform(t);
        m_State->body->setInterpolationWorldTransform(t);
        m_State->body->activate(true);
        m_State->position = GetTransform().Position();
        m_State->rotation = GetTransform().Rotation();
    }
}

void Rigidbody::MoveRotation(glm::quat rotation) {
    GetTransform().SetRotation(rotation);
    if (IsInWorld() && !m_IsKinematic) {
        // The turn is about the object's origin, so the centre of mass moves as well: an offset of
        // (1, 0, 0) swings to (0, 1, 0) in a quarter turn about z.
        const glm::quat r = GetTransform().Rotation();
        const btTransform t(ToBt(r), ToBt(GetTransform().Position() + r * m_State->centerOfMass));
        m_State->body->setWorldTransform(t);
        m_State->body->setInterpolationWorldTransform(t);
        m_State->body->activate(true);
        m_State->position = GetTransform().Position();
        m_State->rotation = r;
    }
}

bool Rigidbody::IsSleeping() const {
    // A body that Bullet merely considers ready for sleep still counts as awake.
    return IsInWorld() && m_State->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (IsInWorld()) {
        m_State->body->activate(true);
    }
}

} // namespace tw
