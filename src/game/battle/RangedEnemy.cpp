/*
 * Splits a ranged attack into a start and a release. AttackTo records where the target stands and,
 * when firing is allowed, marks the enemy as firing and sets the animator trigger; ThrowProjectile
 * then spawns the projectile, aims it at the recorded point and clears the mark.
 */
#include "game/battle/RangedEnemy.h"

#include "game/battle/ProjectileController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

#include <glm/geometric.hpp>

namespace {

const int RANGE_ATTACK = tw::Animator::StringToHash("RangeAttack");

} // namespace

void RangedEnemy::AttackTo() {
    const tw::GameObject* target = m_Target.Get();
    if (target == nullptr) {
        return;
    }
    // Kept up to date also while the enemy cannot throw yet.
    m_LastTargetPos = target->GetTransform().Position();
    if (!CanFire()) {
        return;
    }
    m_IsFiring = true;
    if (tw::Animator* animator = m_Animator.Get()) {
        animator->SetTrigger(RANGE_ATTACK);
    }
}

void RangedEnemy::ThrowProjectile() {
    // A target that is gone or beyond m_AttackRange leaves the recorded point as it was, so the
    // throw still goes to the old place.
    if (const tw::GameObject* target = m_Target.Get();
        target != nullptr &&
        glm::distance(GetTransform().Position(), target->GetTransform().Position()) <= m_AttackRange) {
        m_LastTargetPos = target->GetTransform().Position();
    }
    // Aimed and scaled before the projectile's first frame.
    const tw::Transform& from =
        m_ProjectileSpawnPoint ? m_ProjectileSpawnPoint->GetTransform() : GetTransform();
    if (ProjectileController* projectile =
            GetScene().Instantiate(m_Projectile, from.Position(), from.Rotation())) {
        projectile->SetTargetPos(m_LastTargetPos);
        // Scales this copy's own damage: 10 at a multiplier of 1.5 becomes 15.
        projectile->m_Damage *= m_DamageMultiplierByBattle;
    }
    // Runs even when nothing was spawned, so the attack still ends.
    m_IsFiring = false;
    m_TimeSinceLastFire = m_AttackRate;
    ShowHandheldObject(false);
}

void RangedEnemy::Reflect(tw::TypeBuilder<RangedEnemy>& t) {
    t.Inherit<EnemyBase>();
    t.Field("m_Projectile", &RangedEnemy::m_Projectile);
    t.Field("m_ProjectileSpawnPoint", &RangedEnemy::m_ProjectileSpawnPoint);
    t.Field("m_LastTargetPos", &RangedEnemy::m_LastTargetPos);
    t.Method("ThrowProjectile", &RangedEnemy::ThrowProjectile);
}
