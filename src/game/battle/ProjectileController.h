#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Rigidbody.h"

#include <glm/vec3.hpp>
#include <vector>

namespace tw {
class Collider;
}

// A thrown object with a rigid body. The thrower aims it once; from then on it flies by physics alone on
// the gravity arc to the aimed point, spinning, explodes when it touches one of its detonation layers,
// damages everything on its hit layers within its radius, and is gone at the latest when its lifetime
// runs out. Whom it can hurt is decided only by its layer masks.
class ProjectileController : public tw::Component {
public:
    tw::LayerMask m_HitLayers;
    tw::LayerMask m_DetonateLayers;
    glm::vec3 m_TargetOffset{0.0f}; // world axes, added to the aimed point
    // Must be set in the template: the throw aims before the projectile's first frame.
    tw::Ref<tw::Rigidbody> m_PhysicsBody;
    tw::Template<> m_VFX_Explosion; // optional
    // Dealt to each collider hit; the thrower scales it after spawning.
    float m_Damage = 0.0f;
    float m_DamageRadius = 1.0f;
    float m_ProjectileSpeed = 30.0f; // horizontal, units per second
    // Refinement passes when leading a moving target.
    float m_Accuracy = 10.0f;
    float m_LifeTime = 5.0f; // seconds after the first frame
    float m_RotationSpeed = 0.0f;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(tw::Collider& other) override;

    // Aims at a fixed point and launches.
    void SetTargetPos(glm::vec3 targetPos);
    // Aims at where the object is now and launches.
    void SetTarget(const tw::GameObject& target);
    // The launch velocity that covers the horizontal distance at m_ProjectileSpeed and arrives at the
    // target's height when it does. A target straight above or below gives no velocity at all: the
    // projectile simply drops.
    glm::vec3 GetPredictedVelocity(glm::vec3 _Origin, glm::vec3 _Target, glm::vec3 _TargetVelocity) const;
    // Explodes now: effect, damage to everything on the hit layers in the radius, then gone. Once only.
    void OnExplosion();
    // Gone without exploding.
    void SelfDestroy();

    glm::vec3 TargetPos() const { return m_TargetPos; }
    glm::vec3 RandomRotation() const { return m_RandomRotation; }
    bool HasExploded() const { return m_Exploded; }

    static void Reflect(tw::TypeBuilder<ProjectileController>& t);

private:
    glm::vec3 Gravity() const;

    // Per-frame spin in degrees about the own axes; holds the upper bounds of the draw until the first frame.
    glm::vec3 m_RandomRotation{1.0f};
    glm::vec3 m_TargetPos{0.0f};
    bool m_Exploded = false;
    // Projectiles come and go by the hundred: room from the block lists.
    tw::BlockVector<tw::Ref<tw::Collider>> m_HitRefs;
};
