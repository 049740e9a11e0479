#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Volume.h"

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>

namespace tw {

class GameObject;
class PhysicsWorld;
class Rigidbody;
struct ColliderState;

// A volume of a scene object: solid (it blocks movers and rigid bodies) or a trigger (it only reports who
// enters and leaves it). Its layer and tag are its object's. Enabling the component (or activating its
// object) puts it in the engine's PhysicsWorld; disabling, deactivating or destroying takes it out, which
// ends its overlaps and contacts without reports (see PhysicsWorld.h).
//
// A collider on an object that has a Rigidbody, or below one, is part of that body; a solid one moves
// with it, a trigger follows the body's object. Any other collider is static, or moved by its transform.
class Collider : public Component {
public:
    bool m_IsTrigger = false;
    glm::vec3 m_Center{0.0f}; // in the object's own axes and scale

    static void Reflect(TypeBuilder<Collider>& t);

    Collider();
    ~Collider() override;

    void OnEnable() override;
    void OnDisable() override;

    virtual ShapeKind Kind() const = 0;
    virtual bool IsMover() const { return false; }

    // A mover is always solid, whatever m_IsTrigger says.
    bool IsTrigger() const { return m_IsTrigger && !IsMover(); }
    void SetTrigger(bool trigger);
    void SetCenter(glm::vec3 center);

    // In the world now (enabled, active, and the engine has a PhysicsWorld).
    bool IsInWorld() const;
    // The body whose compound holds this collider; none for triggers and free colliders.
    Rigidbody* AttachedRigidbody() const { return m_Body; }
    // The object whose components hear this collider's trigger and contact reports besides its own: the
    // nearest object above it (or its own) with a Rigidbody or a CharacterMover. None when there is none.
    GameObject* ReportingOwner() const { return m_Owner; }
    // The collider's volume in world space as of its last placement (each physics step, each Move).
    const Volume& WorldVolume() const;
    glm::vec3 WorldCenter() const { return WorldVolume().center; }

protected:
    // The size of the volume in world units for an object of the given lossy scale.
    struct ScaledShape {
        glm::vec3 halfExtents{0.0f}; // box
        float radius = 0.0f;         // sphere, capsule
        float halfHeight = 0.0f;     // capsule: half its inner segment
        bool upright = false;        // a capsule along world y whatever the object's rotation
    };
    virtual ScaledShape Scaled(const glm::vec3& lossyScale) const = 0;
    // Applies a changed size at once (otherwise it is picked up at the next physics step).
    void SizeChanged();

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    friend class CharacterMover;

    PhysicsWorld* m_World = nullptr;
    std::uint32_t m_Serial = 0; // changes with every registration, so stale reports are dropped
    int m_Slot = -1;            // index in the world's list
    Rigidbody* m_Body = nullptr;
    int m_ChildIndex = -1;
    GameObject* m_Owner = nullptr;
    std::unique_ptr<ColliderState> m_State; // Bullet objects, kept across disable and enable
};

// What a contact report says about the other side of a contact.
struct Collision {
    Collider* thisCollider = nullptr;
    Collider* collider = nullptr; // the other collider
    GameObject* gameObject = nullptr;
    Rigidbody* rigidbody = nullptr; // the other collider's body, if any
    glm::vec3 point{0.0f};          // a contact point in world space
    glm::vec3 normal{0.0f};         // from the other collider towards this one
    // The other side's velocity minus this side's, at the start of the step in which the contact began
    // (or the last step it was seen, for an ended contact).
    glm::vec3 relativeVelocity{0.0f};
};

} // namespace tw
