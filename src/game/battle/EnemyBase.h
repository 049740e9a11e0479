#pragma once

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/SphereCollider.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

class BuildingControllerBase;
class CharController;
class FlashEffect;

// What melee and ranged enemies share: choosing a target among the characters in reach and the
// buildings, facing and walking at it, attacking when in range, taking hits with knock-back, and dying
// with an effect, a coin and a falling body. The kinds differ only in AttackTo.
class EnemyBase : public tw::Component {
public:
    tw::Ref<tw::Animator> m_Animator;
    tw::Ref<tw::CharacterMover> m_KinematicMover;
    tw::Template<> m_PF_Ragdoll; // optional
    glm::vec2 m_RagdollForceRange{0.0f};
    float m_RagdollLifetime = 1.0f;
    float m_Health = 100.0f;
    float m_AttackRate = 0.5f; // seconds of cool-down after each attack
    float m_DefAnimSpeed = 1.0f;
    float m_AttackRange = 10.0f;
    float m_MovementSpeed = 3.0f;
    // Character targets farther than this are dropped; the detection sphere's radius is half of it.
    float m_DetectRange = 10.0f;
    tw::Template<> m_VFX_Death; // optional
    tw::Template<> m_VFX_Hit;   // optional
    glm::vec3 m_HitOffset{0.0f};
    glm::vec2 m_HitForceRange{0.0f};
    tw::Ref<FlashEffect> m_FlashEffect;       // optional: the body's hit flash
    tw::Ref<tw::GameObject> m_HandHeldWeapon; // optional
    tw::Ref<tw::SphereCollider> m_RangeTrigger;

    // A character's or a building's object.
    tw::Ref<tw::GameObject> m_Target;
    bool m_IsFiring = false; // an attack has started and its blow or throw has not come yet
    float m_TimeSinceLastFire = 0.0f;
    float m_DamageMultiplierByBattle = 1.0f;
    // The building most recently chosen.
    tw::Ref<BuildingControllerBase> m_AttackableBuilding;
    // Filled by the characters whose range this enemy's detection sphere reaches.
    tw::BlockVector<tw::Ref<CharController>> m_AttackableEnemies; // room from the block lists
    bool m_IsMoving = false;
    bool m_CanMoveToTarget = false;
    glm::vec3 m_MoveDir{0.0f}; // walking in x and z, falling in y
    glm::vec3 m_Force{0.0f};   // knock-back, fading

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerEnter(tw::Collider& other) override;
    void OnTriggerExit(tw::Collider& other) override;

    virtual void MoveForward();
    virtual void UpdateLookAt();
    // forceDir points from the attacker at the enemy; the lethal hit passes it to the falling body.
    virtual void TakeDamage(float _Damage, glm::vec3 forceDir);
    virtual bool IsDied() const { return m_Health <= 0.0f; }
    virtual void SpawnRagdoll(glm::vec3 forceDir);
    virtual void CheckForAttack();
    virtual void AttackTo() {}
    // The nearest existing character in reach; on equal distances the earlier entry.
    virtual CharController* GetValidEnemy();
    virtual bool CanFire() const { return m_TimeSinceLastFire <= 0.0f && !m_IsFiring; }
    virtual void AddAttackable(CharController* character);
    virtual void RemoveAttackable(CharController* character);
    virtual void ShowHandheldObject(bool _Enable);
    // The lost-battle reaction: the enemy stands and dances.
    virtual void GetDancing();

    // The wave controller's scaling, before the enemy's first frame.
    void IncreaseHealth(float factor) { m_Health *= factor; }
    void IncreaseDamage(float factor) { m_DamageMultiplierByBattle = factor; }

    static void Reflect(tw::TypeBuilder<EnemyBase>& t);

protected:
    // The animation shows the weapon again before a throw: 1 shows it, 0 hides it.
    void ShowHandheldObjectEvent(int show) { ShowHandheldObject(show != 0); }
    // The current target as a character, or none.
    CharController* TargetCharacter() const;

private:
    int m_LostSubscription = 0;
};
