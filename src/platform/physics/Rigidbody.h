#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace tw {

class Collider;
class PhysicsWorld;
struct BodyState;

// Makes its object a rigid body: the solid colliders on the object and below it (down to the next
// Rigidbody) form one compound body that turns about their common centre of mass. A dynamic body moves
// under gravity, forces and contacts and writes its pose to the object after every physics step; moving
// the object from code teleports it. A kinematic body follows its object's transform and pushes dynamic
// bodies out of its way.
class Rigidbody final : public Component {
public:
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;         // share of the linear velocity lost per second (0..1)
    float m_AngularDrag = 0.05f; // the same for the angular velocity
    bool m_UseGravity = true;
    bool m_IsKinematic = false;

    static void Reflect(TypeBuilder<Rigidbody>& t);

    Rigidbody();
    ~Rigidbody() override;

    void OnEnable() override;
    void OnDisable() override;

    glm::vec3 Velocity() const;
    void SetVelocity(glm::vec3 velocity);
    // Radians per second about each world axis.
    glm::vec3 AngularVelocity() const;
    void SetAngularVelocity(glm::vec3 velocity);
    // A force in newtons acting through the centre of mass during the next physics step.
    void AddForce(glm::vec3 force);
    // An instant push: the velocity changes by impulse / mass. Nothing for a kinematic body.
    void AddImpulse(glm::vec3 impulse);

    bool IsKinematic() const { return m_IsKinematic; }
    // Switching keeps the pose; a body made dynamic starts at rest.
    void SetKinematic(bool kinematic);
    void SetUseGravity(bool useGravity);
    void SetMass(float mass);

    // Moves the body (and its object) to a world position now; a kinematic body reaches it over the next
    // step, pushing what is in the way. A dynamic body keeps its velocity.
    void MovePosition(glm::vec3 position);
    void MoveRotation(glm::quat rotation);

    bool IsInWorld() const;
    bool IsSleeping() const;
    void WakeUp();
    // The solid colliders of the compound, in child order.
    const BlockVector<Collider*>& Colliders() const { return m_Colliders; }

private:
    friend class PhysicsWorld;

    void ApplySettings();

    PhysicsWorld* m_World = nullptr;
    int m_Slot = -1;
    BlockVector<Collider*> m_Colliders; // room from the block lists, as bodies come and go
    BlockVector<Collider*> m_Followers; // triggers that follow this body's object
    std::unique_ptr<BodyState> m_State;
    // Kept while the body is not in a world, applied when it enters one.
    glm::vec3 m_PendingVelocity{0.0f};
    glm::vec3 m_PendingAngularVelocity{0.0f};
};

} // namespace tw
