#pragma once

// Bullet-side state of colliders and bodies, shared by the physics sources only.

#include "platform/memory/BlockAllocator.h"
#include "platform/physics/Volume.h"

#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>

namespace tw {

class Collider;
class Rigidbody;

// What a Bullet collision object stands for, in its user index; the user pointer is the component.
enum class ProxyKind : int { None = 0, Collider = 1, Body = 2 };

inline btVector3 ToBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

inline ProxyKind KindOf(const btCollisionObject* o) {
    return static_cast<ProxyKind>(o->getUserIndex());
}
inline Collider* ColliderOf(const btCollisionObject* o) {
    return KindOf(o) == ProxyKind::Collider ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
}
inline Rigidbody* BodyOf(const btCollisionObject* o) {
    return KindOf(o) == ProxyKind::Body ? static_cast<Rigidbody*>(o->getUserPointer()) : nullptr;
}

// A capsule whose size can change in place (Bullet's capsule keeps its first radius as its margin).
class ResizableCapsule final : public btCapsuleShape {
public:
    ResizableCapsule(float radius, float halfHeight) : btCapsuleShape(radius, 2.0f * halfHeight) {}
    void Resize(float radius, float halfHeight) {
        m_collisionMargin = radius;
        m_implicitShapeDimensions.setValue(radius, halfHeight, radius);
    }
};

void ResizeBox(btBoxShape& box, glm::vec3 halfExtents);

// The states come and go with the colliders and bodies of what play makes and destroys: their memory comes
// from the block lists.
struct ColliderState {
    static void* operator new(std::size_t size) { return TakeBlock(size); }
    static void operator delete(void* p, std::size_t size) noexcept { GiveBlock(p, size); }
    std::unique_ptr<btCollisionShape> shape;   // sized in world units
    std::unique_ptr<btCollisionObject> object; // used while the collider stands alone
    bool inWorld = false;                      // object is in the Bullet world
    bool placed = false;                       // standalone or part of a body
    bool kinematic = false;                    // a solid one seen moving: it wakes bodies it meets
    bool apart = false;                        // its broad phase leaf is in the tree apart
    bool apartStale = false;                   // there, moved but not yet gone down the tree again
    bool inert = false;                        // its leaf solid and not a dynamic body's (see Enlist)
    // The count of overlap rounds (PhysicsWorld::FindTriggerOverlaps) done when its volume last changed or
    // it last entered Bullet's world: a pair of colliders neither of which changed since the last round
    // overlaps now as it did then.
    std::uint64_t volumeRound = 0;
    Volume volume;
    glm::vec3 size{-1.0f}; // the scaled size the shape has (half extents, or radius and half height)
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    int layer = 0;
    bool trigger = false;
    // What the collider's class makes it, kept here so that the per-step sync asks no virtual function.
    ShapeKind kind = ShapeKind::Sphere;
    bool mover = false;
    const void* parent = nullptr;  // the object's parent transform when placed
    Rigidbody* followed = nullptr; // the body whose object this trigger follows
    // The world pose of the object as last worked out, and when (Transform::Clock): while no transform at
    // or above the object has changed since, it still holds.
    bool poseKnown = false;
    std::uint64_t poseMoment = 0;
    glm::vec3 center{0.0f};
    glm::quat worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 worldScale{1.0f};
    // A step found it where it was, and kept the object's world matrix then (Transform::WorldMatrixKept):
    // while the matrix is kept, the centre the same and the collider's class gives the same scaled shape,
    // its volume is as it was, with no need to walk the parents (see PhysicsWorld::SyncBeforeStep).
    bool still = false;
    glm::vec3 stillHalfExtents{0.0f};
    float stillRadius = 0.0f;
    float stillHalfHeight = 0.0f;
    bool stillUpright = false;
};

struct BodyState {
    static void* operator new(std::size_t size) { return TakeBlock(size); }
    static void operator delete(void* p, std::size_t size) noexcept { GiveBlock(p, size); }
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    bool inWorld = false;
    bool dirty = false;
    bool apart = false;           // its broad phase leaf is in the tree apart
    bool apartStale = false;      // there, moved but not yet gone down the tree again
    bool inert = false;           // kinematic (see Enlist)
    glm::vec3 centerOfMass{0.0f}; // in the body object's axes, from its origin
    // The object's pose as the body last left it; a different pose means code moved the object.
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool poseKnown = false;       // position and rotation hold while the transform has not changed since
    std::uint64_t poseMoment = 0; // (Transform::Clock)
    bool moved = false;           // kinematic: placed anew by this step's sync
    // A kinematic body without parts (a character's range keeps one) meets nothing: Bullet's per-step
    // saving of its kinematic state is left out, and its velocity worked out from its last two poses when
    // asked for (PhysicsWorld::SettleVelocity), as Bullet would have had it.
    bool lazyVelocity = false;
    std::uint64_t movedFor = 0;  // the kinematic save that first sees the present pose
    std::uint64_t settledAt = 0; // the kinematic save its velocity is worked out for
    glm::vec3 preStepVelocity{0.0f};
    bool awake = false; // at the start of the step
    int layer = 0;
    bool kinematic = false;
    bool useGravity = true;
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.0f;
};

} // namespace tw
