/*
 * Runs one character of the army: walking, attacking, harvesting, taking damage and showing its
 * hats and tutorial marks. Update handles animation, attack and harvest each frame, while both
 * MoveCharacter overloads and Follow advance by fixed steps and leave m_MoveAnimSpeed for
 * UpdateAnimator. Attack and harvest here only start an animation; the throw and the cut are
 * separate methods that Reflect registers by name. Both activities share the animator's upper-body
 * layer, and their target lists hold references that may go empty, so each walk over them tests
 * for that.
 */
#include "game/army/CharController.h"

#include "game/army/CharacterZones.h"
#include "game/army/PlayerController.h"
#include "game/battle/EnemyBase.h"
#include "game/battle/ProjectileController.h"
#include "game/core/GameManager.h"
#include "game/core/GameProps.h"
#include "game/core/GameState.h"
#include "game/core/PlayerData.h"
#include "game/core/Shown.h"
#include "game/core/Vibration.h"
#include "game/farming/FarmController.h"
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
#include "platform/services/InputState.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/geometric.hpp>
#include <string>

namespace {

// Hashed once at start-up, so the animator calls made each frame pass a number instead of a text.
const int MOVE_CONDITION = tw::Animator::StringToHash("MoveCondition");
const int MOVEMENT_SPEED = tw::Animator::StringToHash("MovementSpeed");
const int FIRE_RATE = tw::Animator::StringToHash("FireRate");
const int IS_HARVESTING = tw::Animator::StringToHash("IsHarvesting");
const int TR_ATTACK = tw::Animator::StringToHash("TR_Attack");

// Guards the shortcut in Follow: a turn multiplies components by 0, and infinity times 0 is NaN,
// so for such a position the shortcut and the full walk could disagree.
bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// t is clamped, so the result never passes b: from 2 to 4, 0.5 gives 3 and 1.5 gives 4.
float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

bool InGathering() {
    const GameManager* game = GameManager::instance.Get();
    // A scene without a GameManager counts as gathering.
    return game == nullptr || game->m_CurrentGameState == GameState::Gathering;
}

} // namespace

void CharController::Start() {
    SetShown(m_TutorialArrow, false);
    SetShown(m_TutorialCheckmark, false);
    if (tw::SphereCollider* range = m_RangeTrigger.Get()) {
        // The trigger grows in proportion to the range: an m_AttackRange of 6 gives a scale of 3.
        range->GetTransform().SetLocalScale(glm::vec3(m_AttackRange / 2.0f));
    }
    if (tw::MeshRenderer* ring = m_RangeIndicator.Get()) {
        ring->GetGameObject().SetActive(false);
        ring->SetColor(m_RangeNormalColor);
    }
    UpdateHealth();
    UpdateHats();
    if (InGathering()) {
        ShowHandheldObject(false);
    }
    tw::Animator* animator = m_Animator.Get();
    if (animator != nullptr && m_AttackRate > 0.0f) {
        // A shorter wait between throws needs a faster animation: with m_DefAnimSpeed 1, a rate of
        // 0.5 gives 2. The test above keeps a rate of 0 out of the division.
        animator->SetFloat(FIRE_RATE, m_DefAnimSpeed / m_AttackRate);
    }
    // The starting state that CheckForHarvesting expects: scythe hidden, upper-body layer off,
    // m_IsHarvesting false.
    SetShown(m_ScytcheObj, false);
    if (animator != nullptr) {
        animator->SetLayerWeight(UPPER_BODY_LAYER, 0.0f);
    }
}

// Attack comes before harvest and both may set the upper-body layer's weight, so in a frame where
// both do, harvesting has the last word.
void CharController::Update() {
    UpdateAnimator();
    CheckForAttack();
    CheckForHarvesting();
    FaceCheckmarkToCamera();
}

void CharController::CheckForAttack() {
    tw::MeshRenderer* ring = m_RangeIndicator.Get();
    // No enemy in range, the usual case at home, asks nothing more of the list.
    if (m_AttackableEnemies.empty() || GetValidEnemy() == nullptr) {
        // The cooldown waits for the next enemy in range.
        if (ring != nullptr && ring->GetColor() != m_RangeNormalColor) {
            ring->SetColor(m_RangeNormalColor);
        }
        return;
    }
    if (ring != nullptr && ring->GetColor() != m_RangeDangerColor) {
        ring->SetColor(m_RangeDangerColor);
    }
    // m_IsFiring blocks a second trigger until ThrowProjectile clears it and restarts the wait.
    // With a rate of 1 and frames of 0.25 seconds, four frames bring the wait to 0 and the fifth
    // starts the next attack. Frames without an enemy return above and leave the wait as it is.
    if (m_TimeSinceLastFire <= 0.0f && !m_IsFiring) {
        m_IsFiring = true;
        if (tw::Animator* animator = m_Animator.Get()) {
            animator->SetTrigger(TR_ATTACK);
            animator->SetLayerWeight(UPPER_BODY_LAYER, 1.0f);
        }
    } else {
        m_TimeSinceLastFire -= GetEngine().GetTime().DeltaTime();
    }
}

// Gives the nearest enemy in the list and drops the entries whose enemy is gone on the way, so a
// call may shorten the list. Of two at the same distance the earlier entry wins.
EnemyBase* CharController::GetValidEnemy() {
    if (m_AttackableEnemies.empty()) {
        return nullptr; // the usual case at home: no need to work out where this character stands
    }
    EnemyBase* best = nullptr;
    float bestDistance = 0.0f;
    const glm::vec3 position = GetTransform().Position();
    for (std::size_t i = 0; i < m_AttackableEnemies.size();) {
        EnemyBase* enemy = m_AttackableEnemies[i].Get();
        if (enemy == nullptr) {
            // i stays where it is, since the erase moved the next entry into this place.
            m_AttackableEnemies.erase(m_AttackableEnemies.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const float distance = glm::distance(enemy->GetTransform().Position(), position);
        if (best == nullptr || distance < bestDistance) {
            best = enemy;
            bestDistance = distance;
        }
        ++i;
    }
    return best;
}

void CharController::AddAttackable(EnemyBase* _Enemy) {
    // Duplicates are not filtered: an enemy added twice is held twice, and RemoveAttackable takes
    // one entry away per call.
    m_AttackableEnemies.emplace_back(_Enemy);
}

void CharController::RemoveAttackable(EnemyBase* _Enemy) {
    const auto it = std::find(m_AttackableEnemies.begin(), m_AttackableEnemies.end(), _Enemy);
    // An enemy that is not in the list is ignored; it may have been dropped by GetValidEnemy
    // already.
    if (it != m_AttackableEnemies.end()) {
        m_AttackableEnemies.erase(it);
    }
}

// The first crop in the list sets the pace, whatever others are in reach. A penalty of 0.5 halves
// the speed; a crop that is gone slows nothing.
float CharController::HarvestSpeedFactor() const {
    if (!m_IsHarvesting || m_HarvestTarget.empty()) {
        return 1.0f;
    }
    const FarmController* crop = m_HarvestTarget.front().Get();
    return crop != nullptr ? crop->m_MovementSpeedPenalty : 1.0f;
}

// Keeps the camera between calls and looks for the main one again when it is gone or switched off.
// Without a camera the yaw is 0, so the stick follows the world's axes.
float CharController::CameraYaw() {
    tw::Camera* camera = m_MainCamera.Get();
    if (camera == nullptr || !camera->IsActiveAndEnabled()) {
        camera = tw::Camera::Main(GetScene());
        m_MainCamera = camera;
    }
    return camera != nullptr ? tw::YawDegrees(camera->GetTransform().Rotation()) : 0.0f;
}

// Movement by the stick for one fixed step. The time step is a constant, so this must be called
// once per fixed step, not once per frame.
void CharController::MoveCharacter(float moveMagnitude) {
    const float dt = tw::Time::FIXED_DELTA_TIME;
    m_MoveAnimSpeed = moveMagnitude;
    // Along the facing from before this step's turn.
    glm::vec3 velocity = GetTransform().Forward() * moveMagnitude * m_MoveSpeed * HarvestSpeedFactor();
    // With the stick at rest the character keeps its facing; a zero stick has no direction to turn
    // to.
    if (moveMagnitude > 0.0f) {
        UpdateRotation();
    }
    tw::CharacterMover* mover = m_KinematicMover.Get();
    // Without a mover the character is shifted directly, with no collisions and no gravity.
    if (mover == nullptr) {
        GetTransform().Translate(velocity * dt);
        return;
    }
    if (!mover->IsGrounded()) {
        // Added once per step, not accumulated: an airborne leader falls at the gravity vector's speed.
        // Without a physics world nothing can ground it, so nothing pulls it down either.
        if (const tw::PhysicsWorld* world = GetEngine().FindSystem<tw::PhysicsWorld>()) {
            velocity += world->Gravity();
        }
    }
    // Also called at magnitude 0, so that a character standing still in the air goes on falling.
    mover->Move(velocity * dt);
}

void CharController::UpdateRotation() {
    const tw::InputState* input = GetEngine().GetServices().input;
    const glm::vec2 stick = input != nullptr ? input->joystick : glm::vec2(0.0f);
    // Relative to the camera: pushing up walks away from it.
    const float yaw = GameProps::CalculateAngle(stick) + CameraYaw();
    const glm::quat target = tw::QuatFromEuler(glm::vec3(0.0f, yaw, 0.0f));
    // The share of the remaining turn made in this step: a speed of 10 and a step of 0.02 seconds
    // turn it by a fifth. The clamp makes a very high speed snap to the target instead of turning
    // past it.
    const float factor = std::clamp(m_RotationSpeed * tw::Time::FIXED_DELTA_TIME, 0.0f, 1.0f);
    tw::Transform& transform = GetTransform();
    transform.SetRotation(glm::slerp(transform.Rotation(), target, factor));
}

// For a single follower: it works out the FileStep just for this call. To move a whole file,
// FileStepOf can be called once and the pose each Follow returns handed to the next. Without an
// army nothing moves.
void CharController::MoveCharacter(float moveMagnitude, const CharController& prevBodyPart) {
    const PlayerController* army = PlayerController::instance.Get();
    if (army == nullptr) {
        return;
    }
    Follow(moveMagnitude, prevBodyPart.Pose(),
           FileStepOf(*army, GetTransform().Parent(), GetEngine().GetRandom()));
}

// Gathers what the followers of one step have in common, so that the parent's rotation is inverted
// once and not per character. It is good for one step: it keeps pointers to the generator and the
// parent, and a parent that turns makes the stored rotations stale.
CharController::FileStep CharController::FileStepOf(const PlayerController& army, const tw::Transform* parent,
                                                    tw::Random& random) {
    FileStep file;
    file.spacing = army.m_MinDistanceBetweenCharacters;
    file.random = &random;
    file.parent = parent;
    if (parent != nullptr) {
        file.identityParent = parent->IsIdentityRoot();
        file.parentRotation = parent->Rotation();
        file.inverseParentRotation = glm::inverse(file.parentRotation);
    }
    return file;
}

CharController::WorldPose CharController::Pose() const {
    const tw::Transform& transform = GetTransform();
    return {transform.Position(), transform.Rotation()};
}

// Moves one step towards the pose ahead and returns the resulting world pose for the next in line,
// so a file has to be walked from front to back. file.random must be set, as it is dereferenced
// without a test.
CharController::WorldPose CharController::Follow(float moveMagnitude, const WorldPose& ahead,
                                                 const FileStep& file) {
    const float dt = tw::Time::FIXED_DELTA_TIME;
    tw::Transform& transform = GetTransform();
    // Under the file's parent the world pose is the parent's times the local one (Transform::Rotation), and
    // under an identity root the position is the local one plus +0 (Transform::IsIdentityRoot): the next
    // follower waits on this one's pose, so it is had in a few operations rather than by the walk up.
    const bool under = transform.Parent() == file.parent;
    const bool plain = under && file.identityParent;
    const auto worldPoint = [&](glm::vec3 local) {
        // Adding +0 turns -0 into +0, so the shortcut gives the same bits as the full walk.
        return plain && Finite(local) ? local + glm::vec3(0.0f) : transform.Position();
    };
    // And the rotation, the parent's times the local one, is the local one where that turn keeps it.
    const auto worldRotation = [&](glm::quat local) {
        if (plain && tw::KeptByIdentityTurn(local)) {
            return local;
        }
        return under && file.parent != nullptr ? file.parentRotation * local : transform.Rotation();
    };
    const glm::vec3 position = worldPoint(transform.LocalPosition());
    const glm::quat rotation = worldRotation(transform.LocalRotation());
    const glm::vec3 aheadPosition = ahead.position;
    const float distance = glm::distance(aheadPosition, position);
    m_MoveAnimSpeed = moveMagnitude;
    const float base = file.spacing + m_CurrentRndDist;
    // How far the character lags beyond its distance, in units of that distance. With a base of 1,
    // a gap of 1.05 gives 0.05 and it stands, 1.5 gives 0.5, and 2 or more gives 1. A base of 0
    // has nothing to divide by, so being apart at all counts as 1.
    float t =
        base > 0.0f ? std::clamp((distance - base) / base, 0.0f, 1.0f) : (distance > 0.0f ? 1.0f : 0.0f);
    if (t < 0.1f) {
        // Close enough: it stands, at about 1.1 times the follow distance.
        m_MoveAnimSpeed = 0.0f;
        // Returned before the draws below, so a standing follower takes no random numbers and its
        // offsets rest.
        return {position, rotation};
    }
    // This generator is shared, so adding, dropping or reordering a draw shifts the numbers that
    // follow, and a run repeated from the same seed comes out differently.
    tw::Random& random = *file.random;
    // On coming within 0.01 of its goal the extra distance settles there and a new goal is drawn
    // between 0 and m_RndDistance.
    if (std::abs(m_RndDist - m_CurrentRndDist) < 0.01f) {
        m_CurrentRndDist = m_RndDist;
        m_RndDist = random.Range(0.0f, m_RndDistance);
    }
    // Closes a share dt of the gap per step. With steps of 0.02 seconds a gap of 1 falls to 0.98,
    // then 0.9604, and is under 0.01 after some 228 steps. The new value enters base on the next
    // step.
    m_CurrentRndDist = Lerp(m_CurrentRndDist, m_RndDist, dt);
    // The same drift for the sideways offset, whose goals lie between m_RndXOffset's x and y.
    if (std::abs(m_RndXSideOffset - m_CurrentRndXOffset) < 0.01f) {
        m_CurrentRndXOffset = m_RndXSideOffset;
        m_RndXSideOffset = random.Range(m_RndXOffset.x, m_RndXOffset.y);
    }
    m_CurrentRndXOffset = Lerp(m_CurrentRndXOffset, m_RndXSideOffset, dt);
    // Placed directly: no collisions, no gravity, its own height kept.
    const glm::vec3 right = rotation * glm::vec3(1, 0, 0);
    // The offset runs along the character's own right, taken before this step's turn, not along
    // that of the one ahead.
    const glm::vec3 target =
        glm::vec3(aheadPosition.x, position.y, aheadPosition.z) + right * m_CurrentRndXOffset;
    // The share of the way made in this step: t 1, a step of 0.02 seconds and a speed of 5 give a
    // tenth. It is capped at half the way, so a high speed cannot carry the character past its
    // target.
    const float follow = std::clamp(std::min(t * dt * m_MoveSpeed, 0.5f), 0.0f, 1.0f);
    const glm::vec3 placed = glm::mix(position, target, follow);
    const glm::quat turned = glm::slerp(rotation, ahead.rotation, follow);
    if (under) {
        // Hands over the inverse that FileStepOf worked out, which fits only a character under the
        // file's parent.
        transform.SetPositionAndRotation(placed, turned, file.inverseParentRotation);
    } else {
        transform.SetPositionAndRotation(placed, turned);
    }
    // The rotation is read back from the transform, so the next follower sees what was stored
    // there rather than the value before its conversion to a local one.
    return {worldPoint(placed), worldRotation(transform.LocalRotation())};
}

// Maps the move magnitude to an animation and its speed. With m_WalkToRunCoe 0.5, a magnitude of
// 0.25 walks at 0.5, 0.5 walks at 1 and 0.8 runs at 0.8. The walk branch needs a magnitude above 0
// and not above the threshold, so the threshold it divides by is above 0 too.
void CharController::UpdateAnimator() {
    MoveCondition condition = MoveCondition::Idle;
    float speed = 0.0f;
    if (m_MoveAnimSpeed > 0.0f && m_MoveAnimSpeed <= m_WalkToRunCoe) {
        condition = MoveCondition::Walk;
        speed = m_MoveAnimSpeed / m_WalkToRunCoe;
    } else if (m_MoveAnimSpeed > m_WalkToRunCoe) {
        condition = MoveCondition::Run;
        speed = m_MoveAnimSpeed;
    }
    tw::Animator* animator = m_Animator.Get();
    // The animator is told only of a change; m_MoveCondition follows even when there is no
    // animator.
    if (condition != m_MoveCondition) {
        m_MoveCondition = condition;
        if (animator != nullptr) {
            animator->SetInteger(MOVE_CONDITION, static_cast<int>(condition));
        }
    }
    // Idle leaves the speed as it was.
    if (condition != MoveCondition::Idle && animator != nullptr) {
        animator->SetFloat(MOVEMENT_SPEED, speed);
    }
}

void CharController::EnableSkin(int _Id) {
    tw::Transform& transform = GetTransform();
    if (transform.ChildCount() == 0 || _Id < 0) {
        return;
    }
    // The skins are the children of the first child, so the order of objects in the scene data
    // decides which skin an id means.
    const tw::Transform& skins = *transform.GetChild(0);
    const auto id = static_cast<std::size_t>(_Id);
    // An id out of range leaves the present skin on; going on would switch them all off.
    if (id >= skins.ChildCount()) {
        return;
    }
    for (std::size_t i = 0; i < skins.ChildCount(); ++i) {
        skins.GetChild(i)->GetGameObject().SetActive(i == id);
    }
}

void CharController::EnableBag(bool _Enable) {
    SetShown(m_BagObj, _Enable);
}

void CharController::ShowHandheldObject(bool _Enable) {
    SetShown(m_HandHeldWeapon, _Enable);
}

// Sets the health to full, so a call also undoes earlier damage. An m_Health of 10 and a merge
// amount of 3 give 30; no army, or an amount of 0, counts as 1.
void CharController::UpdateHealth() {
    const PlayerController* army = PlayerController::instance.Get();
    const int merge = army != nullptr ? army->GetMergeAmount() : 0;
    m_CurrentHealth = m_Health * static_cast<float>(merge > 0 ? merge : 1);
}

void CharController::UpdateHats() {
    for (const tw::Ref<tw::GameObject>& hat : m_Hats) {
        SetShown(hat, false);
    }
    const int mergeLevel = PlayerData::m_Player ? PlayerData::m_Player->m_MergeLvl : 0;
    // Level 0 gives -1 and no hat, level 2 the second hat. Levels beyond the list keep the last
    // one: with three hats, level 5 gives index 2.
    const int index = std::min(static_cast<int>(m_Hats.size()), mergeLevel) - 1;
    if (index >= 0) {
        if (tw::GameObject* hat = m_Hats[static_cast<std::size_t>(index)].Get()) {
            hat->SetActive(true);
        }
    }
}

void CharController::TakeDamage(float damage, glm::vec3 forceDir) {
    if (m_CurrentHealth <= 0.0f) {
        return; // a character dies once
    }
    m_CurrentHealth -= damage;
    if (m_CurrentHealth > 0.0f) {
        if (FlashEffect* flash = m_FlashEffect.Get()) {
            flash->PlayEffect();
        }
        return;
    }
    PlayerController* army = PlayerController::instance.Get();
    // Asked only when the hit would kill. If the army keeps its last character, this one goes on
    // with a health of 10, whatever its full health is.
    if (army != nullptr && army->KeepLastCharacterAlive()) {
        m_CurrentHealth = 10.0f;
        return;
    }
    tw::Scene& scene = GetScene();
    // The effect and the ragdoll take their place from this character, so they are made before the
    // army removes it; RemoveBodyPart comes last, and nothing here uses the character after it.
    if (const tw::GameObject* effect = m_VFX_Death.Root()) {
        scene.Instantiate(*effect, GetTransform().Position(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    SpawnRagdoll(forceDir);
    if (army != nullptr) {
        Vibration::Vibrate(army->m_CharacterDeathHaptic);
        army->RemoveBodyPart(this);
    }
}

// The leading :: in the body picks the free function; without it the name would mean this method.
void CharController::SpawnRagdoll(glm::vec3 forceDir) {
    ::SpawnRagdoll(*this, m_PF_Ragdoll, GetTransform().LocalScale(), forceDir, m_RagdollForceRange, 5.0);
}

void CharController::ThrowProjectile() {
    // The target is chosen at the moment of the throw and may differ from the one that started the
    // attack. If none is left, nothing is thrown and the wait does not restart, but m_IsFiring is
    // cleared in either case, or this character would never attack again.
    const EnemyBase* target = GetValidEnemy();
    if (target != nullptr && m_Projectile) {
        const tw::GameObject* spawn = m_ProjectileSpawnPoint.Get();
        // Without a spawn point the projectile starts from the character itself.
        const tw::Transform& from = spawn != nullptr ? spawn->GetTransform() : GetTransform();
        if (ProjectileController* projectile =
                GetScene().Instantiate(m_Projectile, from.Position(), from.Rotation())) {
            projectile->SetTargetPos(target->GetTransform().Position() + m_ProjectileTargetOffset);
            // The barracks' damage level: the template's damage times m_DamageUpgradePerLvl once per level.
            const int level = PlayerData::m_Player ? PlayerData::m_Player->m_SnakeStrengthLvl : 0;
            // Changes the damage of the projectile just made, so the upgrade is worked out from
            // the template's value each time and does not pile up.
            projectile->m_Damage =
                GameProps::CalculateProgressiveFloat(projectile->m_Damage, m_DamageUpgradePerLvl, level, 0);
        }
        m_TimeSinceLastFire = m_AttackRate;
        ShowHandheldObject(false);
    }
    m_IsFiring = false;
}

void CharController::DisableUpperBody() {
    // While harvesting, the layer belongs to the scythe; the end of an attack must not switch it
    // off.
    if (m_IsHarvesting) {
        return;
    }
    if (tw::Animator* animator = m_Animator.Get()) {
        animator->SetLayerWeight(UPPER_BODY_LAYER, 0.0f);
    }
}

void CharController::CheckForHarvesting() {
    if (m_HarvestTarget.empty() && !m_IsHarvesting) {
        return; // no crop in reach and the scythe down: nothing to raise, lower or drop
    }
    tw::Animator* animator = m_Animator.Get();
    // The first harvestable crop settles the matter and ends the walk, so the code after the loop
    // runs only when none is ripe. Entries whose crop is gone are dropped on the way, but not
    // those behind a ripe one.
    for (std::size_t i = 0; i < m_HarvestTarget.size();) {
        const FarmController* crop = m_HarvestTarget[i].Get();
        if (crop == nullptr) {
            m_HarvestTarget.erase(m_HarvestTarget.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (crop->m_IsHarvestable) {
            // Scythe, layer and animation are switched once, when harvesting begins, not in each
            // frame that it lasts.
            if (!m_IsHarvesting) {
                m_IsHarvesting = true;
                if (animator != nullptr) {
                    animator->SetBool(IS_HARVESTING, true);
                    animator->SetLayerWeight(UPPER_BODY_LAYER, 1.0f);
                }
                SetShown(m_ScytcheObj, true);
            }
            return;
        }
        ++i;
    }
    // Also reached with crops still in reach, if none of them is harvestable now.
    if (m_IsHarvesting) {
        m_IsHarvesting = false;
        if (animator != nullptr) {
            animator->SetLayerWeight(UPPER_BODY_LAYER, 0.0f);
            animator->SetBool(IS_HARVESTING, false);
        }
        SetShown(m_ScytcheObj, false);
    }
}

void CharController::SpawnCutEffect(float harvestDealy) {
    // The call may come after harvesting has ended; then there is nothing to cut and no vibration
    // either.
    if (!m_IsHarvesting || m_HarvestTarget.empty()) {
        return;
    }
    tw::Scene& scene = GetScene();
    const tw::Transform& transform = GetTransform();
    // By index: a harvest may reach the plot, and from there the list, while the walk is on.
    for (std::size_t i = 0; i < m_HarvestTarget.size(); ++i) {
        FarmController* crop = m_HarvestTarget[i].Get();
        // An empty entry is skipped, not erased; CheckForHarvesting does the clearing.
        if (crop == nullptr || !crop->m_IsHarvestable) {
            continue;
        }
        if (const tw::GameObject* cut = m_VFXScytheCut.Root()) {
            tw::GameObject& effect = scene.Instantiate(
                *cut,
                transform.Position() + GameProps::GetPersonalizedOffset(transform, m_VFXScytheCutOffset),
                transform.Rotation());
            // The effect is handed to the scene with a delay, so nothing here has to keep track of
            // it.
            scene.Destroy(effect, m_VFXScytheCutLifeTime);
        }
        // After a true return the crop is not touched again in this pass; the hit visuals below
        // are for a false one.
        if (crop->Harvest(harvestDealy)) {
            continue;
        }
        crop->HitTakenVisual();
        if (const tw::GameObject* hit = m_VFXCropHit.Root()) {
            const tw::Transform& at = crop->GetTransform();
            tw::GameObject& effect = scene.Instantiate(
                *hit, at.Position() + GameProps::GetPersonalizedOffset(at, m_VFXCropHitOffset),
                transform.Rotation());
            scene.Destroy(effect, m_VFXCropHitLifetime);
        }
    }
    // Once per call, however many crops were hit.
    Vibration::Vibrate(static_cast<long>(m_HarvestVibrationStrength));
}

bool CharController::IsLeader() const {
    const PlayerController* army = PlayerController::instance.Get();
    // Compares the object itself; without an army nobody leads.
    return army != nullptr && army->GetFirstCharacter() == this;
}

void CharController::OnTriggerEnter(tw::Collider& other) {
    CharacterZones::Enter(*this, other.GetGameObject());
}

void CharController::OnTriggerExit(tw::Collider& other) {
    CharacterZones::Leave(*this, other.GetGameObject());
}

void CharController::ShowTutorialCheckmark() {
    tw::GameObject* checkmark = m_TutorialCheckmark.Get();
    if (checkmark == nullptr) {
        return;
    }
    checkmark->SetActive(true);
    // A second showing keeps the first hide: the mark goes when that one is due.
    Invoke<&CharController::HideTutorialCheckmark>(m_CheckmarkShowTime);
}

void CharController::HideTutorialCheckmark() {
    SetShown(m_TutorialCheckmark, false);
}

void CharController::ShowTutorialArrow(bool enable) {
    // Asking for the present state again neither replays the animation nor moves the pending hide.
    if (enable == m_IsTutorialArrowShown) {
        return;
    }
    m_IsTutorialArrowShown = enable;
    tw::GameObject* arrow = m_TutorialArrow.Get();
    tw::Animator* animator = arrow != nullptr ? arrow->GetComponent<tw::Animator>() : nullptr;
    if (enable) {
        if (arrow != nullptr) {
            arrow->SetActive(true);
        }
        if (animator != nullptr) {
            animator->Play("ScaleUp", 0, 0.0f);
        }
        // A hide may still be pending from up to 0.2 seconds ago; left alone, it would switch off
        // the arrow that was just shown.
        CancelInvoke<&CharController::HideTutorialArrow>();
    } else {
        if (animator != nullptr) {
            animator->Play("ScaleDown", 0, 0.0f);
        }
        // The arrow stays active for 0.2 seconds so that the shrinking can be seen, though the
        // flag already says hidden.
        Invoke<&CharController::HideTutorialArrow>(0.2);
    }
}

void CharController::HideTutorialArrow() {
    SetShown(m_TutorialArrow, false);
}

void CharController::FaceCheckmarkToCamera() {
    tw::GameObject* checkmark = m_TutorialCheckmark.Get();
    // A hidden mark needs no turning, so the camera is not looked up for it.
    if (checkmark == nullptr || !checkmark->ActiveInHierarchy()) {
        return;
    }
    tw::Camera* camera = m_MainCamera.Get();
    // Shares the kept camera with CameraYaw and renews it by the same rule.
    if (camera == nullptr || !camera->IsActiveAndEnabled()) {
        camera = tw::Camera::Main(GetScene());
        m_MainCamera = camera;
    }
    if (camera == nullptr) {
        return;
    }
    tw::Transform& mark = checkmark->GetTransform();
    const glm::vec3 toCamera = camera->GetTransform().Position() - mark.Position();
    if (toCamera.x == 0.0f && toCamera.z == 0.0f) {
        return; // straight above or below: no yaw to take
    }
    // LookAt would also tilt the mark towards a camera above it; keeping only the yaw of the
    // result leaves it upright.
    mark.LookAt(camera->GetTransform().Position());
    mark.SetRotation(tw::QuatFromEuler(glm::vec3(0.0f, tw::YawDegrees(mark.Rotation()), 0.0f)));
}

// The texts are the names by which fields and methods are found from outside, so renaming one
// breaks whatever uses the old name, even where the member keeps its own.
void CharController::Reflect(tw::TypeBuilder<CharController>& t) {
    t.Field("m_Animator", &CharController::m_Animator);
    t.Field("m_FlashEffect", &CharController::m_FlashEffect);
    t.Field("m_KinematicMover", &CharController::m_KinematicMover);
    t.Field("m_TutorialArrow", &CharController::m_TutorialArrow);
    t.Field("m_TutorialCheckmark", &CharController::m_TutorialCheckmark);
    t.Field("m_CheckmarkShowTime", &CharController::m_CheckmarkShowTime).Range(0.0, 3600.0);
    t.Field("m_BagObj", &CharController::m_BagObj);
    t.Field("m_BagObjFlying", &CharController::m_BagObjFlying);
    t.Field("m_ScytcheObj", &CharController::m_ScytcheObj);
    t.Field("m_HandHeldWeapon", &CharController::m_HandHeldWeapon);
    t.Field("m_Hats", &CharController::m_Hats);
    t.Field("m_Projectile", &CharController::m_Projectile);
    t.Field("m_ProjectileSpawnPoint", &CharController::m_ProjectileSpawnPoint);
    t.Field("m_ProjectileTargetOffset", &CharController::m_ProjectileTargetOffset);
    t.Field("m_PF_Ragdoll", &CharController::m_PF_Ragdoll);
    t.Field("m_RagdollForceRange", &CharController::m_RagdollForceRange);
    t.Field("m_RangeTrigger", &CharController::m_RangeTrigger);
    t.Field("m_RangeIndicator", &CharController::m_RangeIndicator);
    t.Field("m_RangeNormalColor", &CharController::m_RangeNormalColor);
    t.Field("m_RangeDangerColor", &CharController::m_RangeDangerColor);
    t.Field("m_CameraWinPos", &CharController::m_CameraWinPos);
    t.Field("m_Health", &CharController::m_Health).Range(0.0, 1e9);
    // The lower limit is above 0 because Start divides by this value.
    t.Field("m_AttackRate", &CharController::m_AttackRate).Range(0.001, 3600.0);
    t.Field("m_DefAnimSpeed", &CharController::m_DefAnimSpeed);
    t.Field("m_AttackRange", &CharController::m_AttackRange).Range(0.0, 1e6);
    t.Field("m_MoveSpeed", &CharController::m_MoveSpeed).Range(0.0, 1e6);
    t.Field("m_RotationSpeed", &CharController::m_RotationSpeed).Range(0.0, 1e6);
    // 0 is allowed: UpdateAnimator then never takes its walk branch, and each movement runs.
    t.Field("m_WalkToRunCoe", &CharController::m_WalkToRunCoe).Range(0.0, 1.0);
    t.Field("m_RndDistance", &CharController::m_RndDistance).Range(0.0, 1e6);
    t.Field("m_RndXOffset", &CharController::m_RndXOffset);
    t.Field("m_VFX_Death", &CharController::m_VFX_Death);
    t.Field("m_VFXScytheCut", &CharController::m_VFXScytheCut);
    t.Field("m_VFXScytheCutLifeTime", &CharController::m_VFXScytheCutLifeTime).Range(0.0, 3600.0);
    t.Field("m_VFXScytheCutOffset", &CharController::m_VFXScytheCutOffset);
    t.Field("m_VFXCropHit", &CharController::m_VFXCropHit);
    t.Field("m_VFXCropHitLifetime", &CharController::m_VFXCropHitLifetime).Range(0.0, 3600.0);
    t.Field("m_VFXCropHitOffset", &CharController::m_VFXCropHitOffset);
    t.Field("m_HarvestVibrationStrength", &CharController::m_HarvestVibrationStrength).Range(0.0, 60000.0);
    t.Field("m_DamageUpgradePerLvl", &CharController::m_DamageUpgradePerLvl);
    // From here to m_IsTutorialArrowShown the fields are running state that the methods above
    // change, not settings.
    t.Field("m_HarvestTarget", &CharController::m_HarvestTarget);
    t.Field("m_IsHarvesting", &CharController::m_IsHarvesting);
    t.Field("m_TimeSinceLastFire", &CharController::m_TimeSinceLastFire);
    t.Field("m_CurrentHealth", &CharController::m_CurrentHealth);
    t.Field("m_MoveAnimSpeed", &CharController::m_MoveAnimSpeed);
    t.Field("m_MoveCondition", &CharController::m_MoveCondition);
    t.Field("m_IsFiring", &CharController::m_IsFiring);
    t.Field("m_AttackableEnemies", &CharController::m_AttackableEnemies);
    t.Field("m_CurrentRndDist", &CharController::m_CurrentRndDist);
    t.Field("m_RndDist", &CharController::m_RndDist);
    t.Field("m_CurrentRndXOffset", &CharController::m_CurrentRndXOffset);
    t.Field("m_RndXSideOffset", &CharController::m_RndXSideOffset);
    t.Field("m_IsTutorialArrowShown", &CharController::m_IsTutorialArrowShown);
    t.Method("ThrowProjectile", &CharController::ThrowProjectile);
    t.Method("DisableUpperBody", &CharController::DisableUpperBody);
    // The one entry whose name differs from its method: a call by this name reaches
    // ShowHandheldObjectEvent, not the method that takes a bool.
    t.Method("ShowHandheldObject", &CharController::ShowHandheldObjectEvent);
    t.Method("SpawnCutEffect", &CharController::SpawnCutEffect);
    t.Method("ShowTutorialCheckmark", &CharController::ShowTutorialCheckmark);
    t.Method("HideTutorialCheckmark", &CharController::HideTutorialCheckmark);
    t.Method("HideTutorialArrow", &CharController::HideTutorialArrow);
}
