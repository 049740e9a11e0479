#include "game/battle/ProjectileController.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/battle/BuildingControllerBase.h"
#include "game/battle/EnemyBase.h"
#include "game/core/Vibration.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/random/Random.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

void ProjectileController::Start() {
    if (!m_PhysicsBody) {
        m_PhysicsBody = GetGameObject().GetComponent<tw::Rigidbody>();
    }
    // A projectile that touches nothing is removed by this timer, without exploding.
    Invoke<&ProjectileController::SelfDestroy>(m_LifeTime);
    tw::Random& random = GetEngine().GetRandom();
    // The field holds the upper bounds until now and the rolled spin from here on: a bound of 10
    // with a rotation speed of 2 gives 0 to 20 degrees per frame.
    const glm::vec3 bounds = m_RandomRotation;
    m_RandomRotation =
        glm::vec3(random.Range(0.0f, bounds.x), random.Range(0.0f, bounds.y), random.Range(0.0f, bounds.z)) *
        m_RotationSpeed;
}

void ProjectileController::Update() {
    // Per frame, not per second: the spin is part of the look, not of the flight.
    GetTransform().Rotate(m_RandomRotation);
}

void ProjectileController::OnTriggerEnter(tw::Collider& other) {
    // The layers that set it off are separate from those that are hurt, so it can burst on ground
    // that takes no damage.
    if (m_DetonateLayers.Contains(other.GetGameObject().Layer())) {
        OnExplosion();
    }
}

void ProjectileController::SetTargetPos(glm::vec3 targetPos) {
    m_TargetPos = targetPos;
    const glm::vec3 aim = m_TargetPos + m_TargetOffset;
    const glm::vec3 velocity = GetPredictedVelocity(GetTransform().Position(), aim, glm::vec3(0.0f));
    // Without a body the velocity is lost and only the position is kept. Start looks the body up
    // later, so a caller that aims before Start needs m_PhysicsBody assigned already.
    if (tw::Rigidbody* body = m_PhysicsBody.Get()) {
        body->SetVelocity(velocity);
    }
}

void ProjectileController::SetTarget(const tw::GameObject& target) {
    SetTargetPos(target.GetTransform().Position());
}

glm::vec3 ProjectileController::GetPredictedVelocity(glm::vec3 _Origin, glm::vec3 _Target,
                                                     glm::vec3 _TargetVelocity) const {
    glm::vec3 flat(_Target.x - _Origin.x, 0.0f, _Target.z - _Origin.z);
    // m_ProjectileSpeed is the speed over the ground, not along the arc, so the flight time
    // follows from the flat distance alone.
    float t = glm::length(flat) / m_ProjectileSpeed;
    // Each round moves the target on by the last flight time and measures again. An accuracy of
    // 2.5 gives three rounds, 0 or less gives none. For a target at rest the result does not
    // change.
    for (int k = 0; m_Accuracy > static_cast<float>(k); ++k) {
        flat = glm::vec3(_Target.x + _TargetVelocity.x * t - _Origin.x, 0.0f,
                         _Target.z + _TargetVelocity.z * t - _Origin.z);
        t = glm::length(flat) / m_ProjectileSpeed;
    }
    if (!(t > 0.0f) || !std::isfinite(t)) {
        // No horizontal distance: no arc reaches the point, and the formula would divide by zero.
        return glm::vec3(0.0f);
    }
    // Gravity's share of the path is taken out of the height to cover. For a target 10 away at the
    // same height, with speed 10 and gravity -9.81, t is 1, the drop is -4.905 and the upward
    // speed 4.905.
    const glm::vec3 drop = 0.5f * Gravity() * t * t;
    const glm::vec3 horizontal = glm::normalize(flat) * m_ProjectileSpeed;
    const float vy = _TargetVelocity.y + (_Target.y - _Origin.y - drop.y) / t;
    return {horizontal.x, vy, horizontal.z};
}

void ProjectileController::OnExplosion() {
    // Two detonation colliders touched in the same step would otherwise explode it twice before it is gone.
    if (m_Exploded) {
        return;
    }
    m_Exploded = true;
    tw::Scene& scene = GetScene();
    const glm::vec3 centre = GetTransform().Position();
    if (const tw::GameObject* effect = m_VFX_Explosion.Root()) {
        scene.Instantiate(*effect, centre, GetTransform().Rotation());
    }
    // What the query finds is taken over into m_HitRefs before anything else runs, so one list serves every
    // projectile.
    thread_local std::vector<tw::Collider*> hits;
    hits.clear();
    m_HitRefs.clear();
    if (tw::PhysicsWorld* world = GetEngine().FindSystem<tw::PhysicsWorld>()) {
        world->OverlapSphere(centre, m_DamageRadius, m_HitLayers.value, hits);
    }
    // Held weakly: a hit may take a character or a building out of the world before the next is dealt.
    for (tw::Collider* hit : hits) {
        m_HitRefs.emplace_back(hit);
    }
    bool enemyHit = false;
    for (const tw::Ref<tw::Collider>& ref : m_HitRefs) {
        tw::Collider* hit = ref.Get();
        if (hit == nullptr) {
            continue;
        }
        tw::GameObject& object = hit->GetGameObject();
        const glm::vec3 dir = object.GetTransform().Position() - centre;
        const float d = glm::length(dir);
        // Full damage anywhere in the radius; only the push falls off, to a quarter at most.
        const float falloff = std::clamp((m_DamageRadius - d) / m_DamageRadius, 0.25f, 1.0f);
        const glm::vec3 forceDir = glm::vec3(dir.x, 1.0f, dir.z) * falloff;
        if (EnemyBase* enemy = object.GetComponent<EnemyBase>()) {
            enemy->TakeDamage(m_Damage, forceDir);
            if (!enemyHit) {
                enemyHit = true;
                if (const PlayerController* army = PlayerController::instance.Get()) {
                    Vibration::Vibrate(army->m_CharacterDeathHaptic);
                }
            }
        } else if (CharController* character = object.GetComponent<CharController>()) {
            character->TakeDamage(m_Damage, forceDir);
        } else if (BuildingControllerBase* building = object.GetComponent<BuildingControllerBase>()) {
            building->TakeDamage(m_Damage);
        }
    }
    m_HitRefs.clear();
    SelfDestroy();
}

void ProjectileController::SelfDestroy() {
    // Ends the pending timer when an explosion comes first, so that it does not fire for an object
    // already being removed.
    CancelInvoke<&ProjectileController::SelfDestroy>();
    GetScene().Destroy(GetGameObject());
}

glm::vec3 ProjectileController::Gravity() const {
    if (const tw::PhysicsWorld* world = GetEngine().FindSystem<tw::PhysicsWorld>()) {
        return world->Gravity();
    }
    return {0.0f, -9.81f, 0.0f};
}

void ProjectileController::Reflect(tw::TypeBuilder<ProjectileController>& t) {
    t.Field("m_HitLayers", &ProjectileController::m_HitLayers);
    t.Field("m_DetonateLayers", &ProjectileController::m_DetonateLayers);
    t.Field("m_TargetOffset", &ProjectileController::m_TargetOffset);
    t.Field("m_PhysicsBody", &ProjectileController::m_PhysicsBody);
    t.Field("m_VFX_Explosion", &ProjectileController::m_VFX_Explosion);
    t.Field("m_Damage", &ProjectileController::m_Damage);
    // The lower limits here and on the speed keep both away from zero, since the push divides by
    // the radius and the flight time by the speed.
    t.Field("m_DamageRadius", &ProjectileController::m_DamageRadius).Range(0.001, 1e6);
    t.Field("m_ProjectileSpeed", &ProjectileController::m_ProjectileSpeed).Range(0.001, 1e6);
    // The upper limit caps the prediction at 1000 rounds per throw.
    t.Field("m_Accuracy", &ProjectileController::m_Accuracy).Range(-1e6, 1000.0);
    t.Field("m_LifeTime", &ProjectileController::m_LifeTime).Range(0.0, 3600.0);
    t.Field("m_RotationSpeed", &ProjectileController::m_RotationSpeed);
    t.Field("m_RandomRotation", &ProjectileController::m_RandomRotation);
    t.Field("m_TargetPos", &ProjectileController::m_TargetPos);
}
