#include "game/battle/EnemyBase.h"

#include "game/army/CharController.h"
#include "game/battle/BuildingControllerBase.h"
#include "game/battle/BuildingsManager.h"
#include "game/battle/WaveController.h"
#include "game/core/GameManager.h"
#include "game/core/GameState.h"
#include "game/farming/ObjectPoolController.h"
#include "game/farming/PickupObjectBase.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/FlashEffect.h"
#include "game/presentation/Ragdoll.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/random/Random.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {

// Hashed once here instead of at every call; the strings must match the parameter names in the
// animator.
const int FIRE_RATE = tw::Animator::StringToHash("FireRate");
const int IS_RUNNING = tw::Animator::StringToHash("IsRunning");
const int DANCE = tw::Animator::StringToHash("Dance");

// The quaternion's w comes first, so this is the identity.
const glm::quat NO_ROTATION(1.0f, 0.0f, 0.0f, 0.0f);

// A zero direction leaves the effect unturned; a straight up or down one turns it with +z as its up.
glm::quat LookAlong(glm::vec3 direction) {
    if (glm::length(direction) <= 0.0f) {
        return NO_ROTATION;
    }
    const glm::vec3 dir = glm::normalize(direction);
    // A direction within about 2.6 degrees of the vertical is nearly parallel to +y, and the look
    // rotation cannot be built from two parallel vectors, so another up axis takes over.
    const glm::vec3 up = std::abs(dir.y) > 0.999f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    return glm::quatLookAtLH(dir, up);
}

// Without a game manager the battle counts as still running, so enemies keep acting.
bool BattleOver() {
    const GameManager* game = GameManager::instance.Get();
    return game != nullptr && game->m_CurrentGameState == GameState::BattleEnd;
}

BuildingControllerBase* NearestBuilding(glm::vec3 position) {
    BuildingsManager* buildings = BuildingsManager::instance.Get();
    return buildings != nullptr ? buildings->GetTarget(position) : nullptr;
}

// An inactive coin from the pickup pool.
tw::GameObject* TakeGoldPickup() {
    ObjectPoolController* pool = ObjectPoolController::instance.Get();
    PickupObjectBase* coin = pool != nullptr ? pool->GetGoldPickup() : nullptr;
    return coin != nullptr ? &coin->GetGameObject() : nullptr;
}

} // namespace

void EnemyBase::Start() {
    if (tw::SphereCollider* range = m_RangeTrigger.Get()) {
        // With the default detect range of 10 the sphere gets radius 5.
        range->SetRadius(m_DetectRange * 0.5f);
    }
    if (WaveController* waves = WaveController::m_Instance.Get()) {
        // Paired with RemoveBattleEnemy in the lethal branch of TakeDamage; OnDestroy does not
        // lower the count.
        waves->AddBattleEnemy();
    }
    if (tw::Animator* animator = m_Animator.Get(); animator != nullptr && m_AttackRate > 0.0f) {
        // A shorter cool-down plays the attack faster: speed 1 with a rate of 0.5 gives 2. The
        // check on the rate keeps the division from a zero.
        animator->SetFloat(FIRE_RATE, m_DefAnimSpeed / m_AttackRate);
    }
    if (GameManager* game = GameManager::instance.Get()) {
        // The handler holds a weak reference and looks the enemy up when the event comes, so it
        // does nothing for one that is already gone.
        const tw::Ref<EnemyBase> self(this);
        m_LostSubscription = game->m_GameLostEvent.Subscribe([self] {
            if (EnemyBase* enemy = self.Get()) {
                enemy->GetDancing();
            }
        });
    }
}

void EnemyBase::Update() {
    if (IsDied() || BattleOver()) {
        return;
    }
    CheckForAttack();
    UpdateLookAt();
    MoveForward();
    // Counts down after the attack check, so a cool-down that runs out in this frame allows an
    // attack in the next one at the earliest. It may end slightly below 0, which CanFire accepts.
    if (m_TimeSinceLastFire > 0.0f) {
        m_TimeSinceLastFire -= GetEngine().GetTime().DeltaTime();
    }
}

void EnemyBase::OnDestroy() {
    // 0 stands for no subscription. Resetting it makes a second call do nothing, which matters
    // because TakeDamage and GetDancing call this before the object itself is destroyed.
    if (m_LostSubscription != 0) {
        if (GameManager* game = GameManager::instance.Get()) {
            game->m_GameLostEvent.Unsubscribe(m_LostSubscription);
        }
        m_LostSubscription = 0;
    }
}

void EnemyBase::CheckForAttack() {
    const glm::vec3 position = GetTransform().Position();
    // A single character in reach does not turn the enemy from the buildings; two or more do.
    if (m_AttackableEnemies.size() >= 2) {
        // If every entry turns out to be gone, the previous target stays for this frame. The dead
        // entries are erased on the way, so the next frame sees the shorter list and turns to the
        // buildings.
        if (CharController* character = GetValidEnemy()) {
            m_Target = &character->GetGameObject();
        }
    } else if (BuildingControllerBase* building = NearestBuilding(position)) {
        m_AttackableBuilding = building;
        m_Target = &building->GetGameObject();
    }
    const tw::GameObject* target = m_Target.Get();
    if (target == nullptr) {
        return;
    }
    const float distance = glm::distance(position, target->GetTransform().Position());
    const BuildingControllerBase* building = m_AttackableBuilding.Get();
    // m_AttackableBuilding keeps the last building even while a character is the target, so only
    // comparing the objects tells which kind is being aimed at.
    const bool targetIsBuilding = building != nullptr && &building->GetGameObject() == target;
    // With a detect range of 10 and an attack range of 2, a character at 12 is dropped, one at 6
    // is walked at and one at 2 is attacked. A building at 12 is walked at.
    if (distance > m_DetectRange && !targetIsBuilding) {
        m_Target = nullptr; // a building is never dropped for distance
    } else if (distance > m_AttackRange) {
        m_CanMoveToTarget = true;
    } else {
        // Called in every frame spent in range; the overriding method has to hold back through
        // CanFire until the last attack and its cool-down are over.
        AttackTo();
        m_CanMoveToTarget = false;
    }
}

CharController* EnemyBase::GetValidEnemy() {
    const glm::vec3 position = GetTransform().Position();
    CharController* best = nullptr;
    float bestDistance = 0.0f;
    for (std::size_t i = 0; i < m_AttackableEnemies.size();) {
        CharController* character = m_AttackableEnemies[i].Get();
        if (character == nullptr) {
            // Erasing moves the next entry to index i, so i must not advance here or that entry
            // would be skipped.
            m_AttackableEnemies.erase(m_AttackableEnemies.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const float distance = glm::distance(position, character->GetTransform().Position());
        // The strict comparison keeps the earlier of two equally distant characters, so the target
        // does not flip between them.
        if (best == nullptr || distance < bestDistance) {
            best = character;
            bestDistance = distance;
        }
        ++i;
    }
    return best;
}

void EnemyBase::UpdateLookAt() {
    const tw::GameObject* target = m_Target.Get();
    if (target == nullptr) {
        return;
    }
    tw::Transform& transform = GetTransform();
    const glm::vec3 targetPosition = target->GetTransform().Position();
    // Closer than one unit the direction swings widely with small movements, so the enemy keeps
    // its facing.
    if (glm::distance(transform.Position(), targetPosition) < 1.0f) {
        return;
    }
    // Only the turn about the vertical axis changes; the tilt stays as it was.
    const glm::vec3 before = transform.EulerAngles();
    // LookAt also tilts the enemy towards a higher or lower target, so it serves only to find the
    // new y angle, and the x and z angles are put back afterwards.
    transform.LookAt(targetPosition);
    const glm::vec3 after = transform.EulerAngles();
    transform.SetEulerAngles(glm::vec3(before.x, after.y, before.z));
}

void EnemyBase::MoveForward() {
    tw::Animator* animator = m_Animator.Get();
    // Both are needed: the flag stays set when CheckForAttack drops the target or the target
    // disappears.
    if (m_Target && m_CanMoveToTarget) {
        // The animator is told only when walking starts or stops, not in every frame.
        if (!m_IsMoving) {
            m_IsMoving = true;
            if (animator != nullptr) {
                animator->SetBool(IS_RUNNING, true);
            }
        }
        // Only x and z are taken over; y holds the fall speed gathered over earlier frames and
        // must survive.
        const glm::vec3 forward = GetTransform().Forward() * m_MovementSpeed;
        m_MoveDir.x = forward.x;
        m_MoveDir.z = forward.z;
    } else {
        if (m_IsMoving) {
            m_IsMoving = false;
            if (animator != nullptr) {
                animator->SetBool(IS_RUNNING, false);
            }
        }
        m_MoveDir.x = 0.0f;
        m_MoveDir.z = 0.0f;
    }
    tw::CharacterMover* mover = m_KinematicMover.Get();
    const float dt = GetEngine().GetTime().DeltaTime();
    if (mover != nullptr && !mover->IsGrounded()) {
        // The full gravity once a frame, not scaled by the frame time: enemies drop fast and land at once.
        const tw::PhysicsWorld* physics = GetEngine().FindSystem<tw::PhysicsWorld>();
        m_MoveDir += physics != nullptr ? physics->Gravity() : glm::vec3(0.0f, -9.81f, 0.0f);
    } else if (m_MoveDir.y < 0.0f) {
        // Each airborne frame adds to the fall, so with gravity at -9.81 two frames give -19.62.
        // Without this reset the next drop would begin at the speed of the last one.
        m_MoveDir.y = 0.0f;
    }
    // The push loses ten times its value per second: at a frame time of 0.02 it keeps 80 percent,
    // so 5 becomes 4 and then 3.2. The last small remainder is cut to zero, since shrinking by a
    // share would never quite reach it.
    if (glm::length(m_Force) > tw::Time::FIXED_DELTA_TIME) {
        m_Force -= m_Force * dt * 10.0f;
    } else {
        m_Force = glm::vec3(0.0f);
    }
    if (mover != nullptr) {
        // Walking, falling and knock-back go into a single move, all as speeds, so the frame time
        // is applied once here.
        mover->Move((m_MoveDir + m_Force) * dt);
    }
}

void EnemyBase::TakeDamage(float _Damage, glm::vec3 forceDir) {
    if (IsDied()) {
        return; // later hits of the same frame find it dead
    }
    // Health may drop below 0; IsDied tests for 0 or less, so exactly 0 is dead too.
    m_Health -= _Damage;
    tw::Scene& scene = GetScene();
    const glm::vec3 position = GetTransform().Position();
    tw::Random& random = GetEngine().GetRandom();
    if (IsDied()) {
        if (CameraController* camera = CameraController::instance.Get()) {
            camera->StartShake(camera->m_ShakePropsOnEnemyDeath);
        }
        if (WaveController* waves = WaveController::m_Instance.Get()) {
            // Reached once per enemy, because a further hit returns at the top. Counting twice
            // would make the wave look emptier than it is.
            waves->RemoveBattleEnemy();
        }
        if (const tw::GameObject* effect = m_VFX_Death.Root()) {
            scene.Instantiate(*effect, position, NO_ROTATION);
        }
        if (tw::GameObject* coin = TakeGoldPickup()) {
            // Placed before it is switched on, so that it does not appear for a moment where it
            // was last used.
            coin->GetTransform().SetPosition(position + glm::vec3(0.0f, 1.0f, 0.0f));
            coin->SetActive(true);
        }
        SpawnRagdoll(forceDir);
        // A dead enemy never dances.
        OnDestroy();
        scene.Destroy(GetGameObject());
        return;
    }
    // Added, not assigned: several hits in a short time build up one stronger push, which
    // MoveForward then fades.
    m_Force += forceDir * random.Range(m_HitForceRange.x, m_HitForceRange.y);
    if (const tw::GameObject* effect = m_VFX_Hit.Root()) {
        scene.Instantiate(*effect, position + m_HitOffset, LookAlong(forceDir));
    }
    if (FlashEffect* flash = m_FlashEffect.Get()) {
        flash->PlayEffect();
    }
}

void EnemyBase::SpawnRagdoll(glm::vec3 forceDir) {
    ::SpawnRagdoll(*this, m_PF_Ragdoll, GetTransform().LossyScale(), forceDir, m_RagdollForceRange,
                   m_RagdollLifetime);
}

void EnemyBase::OnTriggerEnter(tw::Collider& other) {
    if (!other.GetGameObject().CompareTag("PlayerArea")) {
        return;
    }
    if (CharController* character = other.GetGameObject().GetComponentInParent<CharController>()) {
        // This tells the character about the enemy, not the reverse; the enemy's own list changes
        // only through AddAttackable, RemoveAttackable and the clean-up in GetValidEnemy.
        character->AddAttackable(this);
    }
}

void EnemyBase::OnTriggerExit(tw::Collider& other) {
    if (!other.GetGameObject().CompareTag("PlayerArea")) {
        return;
    }
    if (CharController* character = other.GetGameObject().GetComponentInParent<CharController>()) {
        character->RemoveAttackable(this);
    }
}

void EnemyBase::AddAttackable(CharController* character) {
    // Duplicates are not filtered, and RemoveAttackable takes out one entry per call, so each call
    // needs its own counterpart. A character listed twice would count as two in CheckForAttack.
    m_AttackableEnemies.emplace_back(character);
}

void EnemyBase::RemoveAttackable(CharController* character) {
    if (auto it = std::find(m_AttackableEnemies.begin(), m_AttackableEnemies.end(),
                            tw::Ref<CharController>(character));
        it != m_AttackableEnemies.end()) {
        m_AttackableEnemies.erase(it);
    }
}

void EnemyBase::ShowHandheldObject(bool _Enable) {
    if (tw::GameObject* weapon = m_HandHeldWeapon.Get()) {
        weapon->SetActive(_Enable);
    }
}

void EnemyBase::GetDancing() {
    if (tw::Animator* animator = m_Animator.Get()) {
        animator->SetTrigger(DANCE);
    }
    OnDestroy(); // the subscription ends with the reaction
}

CharController* EnemyBase::TargetCharacter() const {
    // Gives null for a missing target as well as for one without a CharController, such as a
    // building.
    const tw::GameObject* target = m_Target.Get();
    return target != nullptr ? target->GetComponent<CharController>() : nullptr;
}

void EnemyBase::Reflect(tw::TypeBuilder<EnemyBase>& t) {
    t.Field("m_Animator", &EnemyBase::m_Animator);
    t.Field("m_KinematicMover", &EnemyBase::m_KinematicMover);
    t.Field("m_PF_Ragdoll", &EnemyBase::m_PF_Ragdoll);
    t.Field("m_RagdollForceRange", &EnemyBase::m_RagdollForceRange);
    t.Field("m_RagdollLifetime", &EnemyBase::m_RagdollLifetime).Range(0, 3600);
    t.Field("m_Health", &EnemyBase::m_Health);
    // Divided by for the animation speed.
    t.Field("m_AttackRate", &EnemyBase::m_AttackRate).Range(0.001, 3600);
    t.Field("m_DefAnimSpeed", &EnemyBase::m_DefAnimSpeed);
    t.Field("m_AttackRange", &EnemyBase::m_AttackRange).Range(0, 1e6);
    t.Field("m_MovementSpeed", &EnemyBase::m_MovementSpeed);
    t.Field("m_DetectRange", &EnemyBase::m_DetectRange).Range(0, 1e6);
    t.Field("m_VFX_Death", &EnemyBase::m_VFX_Death);
    t.Field("m_VFX_Hit", &EnemyBase::m_VFX_Hit);
    t.Field("m_HitOffset", &EnemyBase::m_HitOffset);
    t.Field("m_HitForceRange", &EnemyBase::m_HitForceRange);
    t.Field("m_FlashEffect", &EnemyBase::m_FlashEffect);
    t.Field("m_HandHeldWeapon", &EnemyBase::m_HandHeldWeapon);
    t.Field("m_RangeTrigger", &EnemyBase::m_RangeTrigger);
    // From here on mostly running state is registered next to the settings; m_LostSubscription is
    // left out, as it has meaning only for the live event.
    t.Field("m_Target", &EnemyBase::m_Target);
    t.Field("m_IsFiring", &EnemyBase::m_IsFiring);
    t.Field("m_TimeSinceLastFire", &EnemyBase::m_TimeSinceLastFire);
    t.Field("m_DamageMultiplierByBattle", &EnemyBase::m_DamageMultiplierByBattle);
    t.Field("m_AttackableBuilding", &EnemyBase::m_AttackableBuilding);
    t.Field("m_AttackableEnemies", &EnemyBase::m_AttackableEnemies);
    t.Field("m_IsMoving", &EnemyBase::m_IsMoving);
    t.Field("m_CanMoveToTarget", &EnemyBase::m_CanMoveToTarget);
    t.Field("m_MoveDir", &EnemyBase::m_MoveDir);
    t.Field("m_Force", &EnemyBase::m_Force);
    // The name is bound to the variant taking an int, which turns it into a bool. The animation
    // refers to this string, so renaming it would break the call.
    t.Method("ShowHandheldObject", &EnemyBase::ShowHandheldObjectEvent);
}
