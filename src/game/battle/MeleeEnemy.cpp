/*
 * Splits an attack into two moments: AttackTo starts the animation, and DoDamage, called from that
 * animation, deals the blow. m_IsFiring is set by the first and cleared by the second, which also
 * starts the cool-down that EnemyBase counts down.
 */
#include "game/battle/MeleeEnemy.h"

#include "game/army/CharController.h"
#include "game/battle/BuildingControllerBase.h"
#include "game/core/GameProps.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/random/Random.h"

#include <glm/geometric.hpp>

namespace {

const int MELEE_ATTACK = tw::Animator::StringToHash("MeleeAttack");

} // namespace

void MeleeEnemy::AttackTo() {
    // EnemyBase asks for an attack in every frame in range, so this check keeps a running attack
    // from being started again.
    if (!m_Target || !CanFire()) {
        return;
    }
    m_IsFiring = true;
    if (tw::Animator* animator = m_Animator.Get()) {
        animator->SetTrigger(MELEE_ATTACK);
    }
}

void MeleeEnemy::DoDamage() {
    const tw::Transform& transform = GetTransform();
    const glm::vec3 position = transform.Position();
    // The target may have moved away or vanished since the attack began, so the reach is measured
    // again; a miss deals nothing and shows no slash.
    if (const tw::GameObject* target = m_Target.Get();
        target != nullptr && glm::distance(position, target->GetTransform().Position()) <= m_AttackRange) {
        const float damage = m_Damage * m_DamageMultiplierByBattle;
        if (CharController* character = target->GetComponent<CharController>()) {
            // Not normalised: the push grows with the distance.
            const glm::vec3 dir = character->GetTransform().Position() - position;
            // A character 2 units away along x gets a push between 1.4 and 2 along x, with a lift
            // of 0.21 to 0.3.
            const glm::vec3 force = glm::vec3(dir.x, 0.3f, dir.z) * GetEngine().GetRandom().Range(0.7f, 1.0f);
            character->TakeDamage(damage, force);
        } else if (BuildingControllerBase* building = m_AttackableBuilding.Get();
                   building != nullptr && &building->GetGameObject() == target) {
            building->TakeDamage(damage);
        }
        if (const tw::GameObject* slash = m_VFXSlash.Root()) {
            tw::Scene& scene = GetScene();
            tw::GameObject& effect = scene.Instantiate(
                *slash, position + GameProps::GetPersonalizedOffset(transform, m_VFXSlashOffset),
                transform.Rotation());
            scene.Destroy(effect, m_VFXSlashLifeTime);
        }
    }
    // Done after a miss as well; otherwise CanFire would stay false and the enemy would never
    // strike again.
    m_IsFiring = false;
    m_TimeSinceLastFire = m_AttackRate;
}

void MeleeEnemy::Reflect(tw::TypeBuilder<MeleeEnemy>& t) {
    t.Inherit<EnemyBase>();
    t.Field("m_Damage", &MeleeEnemy::m_Damage);
    t.Field("m_VFXSlash", &MeleeEnemy::m_VFXSlash);
    t.Field("m_VFXSlashLifeTime", &MeleeEnemy::m_VFXSlashLifeTime).Range(0, 3600);
    t.Field("m_VFXSlashOffset", &MeleeEnemy::m_VFXSlashOffset);
    t.Method("DoDamage", &MeleeEnemy::DoDamage);
}
