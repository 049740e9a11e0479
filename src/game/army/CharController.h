#pragma once

#include "platform/animation/Animator.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/SphereCollider.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace tw {
class Random;
} // namespace tw

class EnemyBase;
class PlayerController;
class FarmController;
class FlashEffect;
class ProjectileController;

// One character of the army. The leader walks where the joystick points; every other character eases
// after the one ahead of it. Each one drives its own walk, run and idle animation, shows its skin, bag,
// hat and weapon, and takes damage.
class CharController : public tw::Component {
public:
    enum class MoveCondition { Idle = 0, Walk = 1, Run = 2 };

    tw::Ref<tw::Animator> m_Animator;
    tw::Ref<FlashEffect> m_FlashEffect; // optional
    // Moves the leader with collisions and tells whether it stands on something.
    tw::Ref<tw::CharacterMover> m_KinematicMover;
    tw::Ref<tw::GameObject> m_TutorialArrow;     // optional
    tw::Ref<tw::GameObject> m_TutorialCheckmark; // optional
    float m_CheckmarkShowTime = 1.0f;
    tw::Ref<tw::GameObject> m_BagObj; // the bag on the back
    tw::Template<> m_BagObjFlying;
    tw::Ref<tw::GameObject> m_ScytcheObj;     // shown while harvesting
    tw::Ref<tw::GameObject> m_HandHeldWeapon; // optional; in hand during a battle
    // One per merge level: level 1 shows the first.
    std::vector<tw::Ref<tw::GameObject>> m_Hats;
    tw::Template<ProjectileController> m_Projectile;
    tw::Ref<tw::GameObject> m_ProjectileSpawnPoint;
    glm::vec3 m_ProjectileTargetOffset{0.0f};
    tw::Template<> m_PF_Ragdoll; // optional: the body that falls when the character dies
    glm::vec2 m_RagdollForceRange{0.0f};
    tw::Ref<tw::SphereCollider> m_RangeTrigger;
    tw::Ref<tw::MeshRenderer> m_RangeIndicator; // the ring on the ground
    tw::Color m_RangeNormalColor;
    tw::Color m_RangeDangerColor;
    tw::Ref<tw::GameObject> m_CameraWinPos;
    float m_Health = 100.0f;
    float m_AttackRate = 0.5f; // seconds between throws
    float m_DefAnimSpeed = 1.0f;
    float m_AttackRange = 1.0f;
    float m_MoveSpeed = 1.0f;
    float m_RotationSpeed = 50.0f;
    float m_WalkToRunCoe = 0.7f; // move magnitudes above it run
    float m_RndDistance = 0.0f;  // the largest extra follow distance
    glm::vec2 m_RndXOffset{0.0f};
    tw::Template<> m_VFX_Death; // optional
    tw::Template<> m_VFXScytheCut;
    float m_VFXScytheCutLifeTime = 1.0f;
    glm::vec3 m_VFXScytheCutOffset{0.0f};
    tw::Template<> m_VFXCropHit;
    float m_VFXCropHitLifetime = 0.0f;
    glm::vec3 m_VFXCropHitOffset{0.0f};
    int m_HarvestVibrationStrength = 30; // milliseconds per scythe cut
    float m_DamageUpgradePerLvl = 0.0f;
    // The crops within reach, in the order they were entered.
    tw::BlockVector<tw::Ref<FarmController>> m_HarvestTarget; // room from the block lists
    bool m_IsHarvesting = false;
    float m_TimeSinceLastFire = 0.0f;
    float m_CurrentHealth = 0.0f;
    float m_MoveAnimSpeed = 0.0f; // the move magnitude the animation is given
    MoveCondition m_MoveCondition = MoveCondition::Idle;
    bool m_IsFiring = false;
    tw::BlockVector<tw::Ref<EnemyBase>> m_AttackableEnemies; // room from the block lists
    // The follow distance and side offset drift towards random targets so the file looks alive.
    float m_CurrentRndDist = 0.0f;
    float m_RndDist = 0.0f;
    float m_CurrentRndXOffset = 0.0f;
    float m_RndXSideOffset = 0.0f;
    bool m_IsTutorialArrowShown = false;

    void Start() override;
    void Update() override;

    // Target choice, ring colour, cooldown and the start of a throw; every frame after the animation.
    void CheckForAttack();
    // The nearest enemy still there among those in range (3D distance); on a tie the one added first.
    // Entries whose enemy has gone are dropped on the way.
    EnemyBase* GetValidEnemy();
    void AddAttackable(EnemyBase* _Enemy);
    // Removes the first entry of that enemy.
    void RemoveAttackable(EnemyBase* _Enemy);

    // The leader's step: walks along its facing, turns towards the joystick, falls while in the air.
    void MoveCharacter(float moveMagnitude);
    void UpdateRotation();
    // A follower's step: eases towards the character ahead, without collisions or gravity.
    void MoveCharacter(float moveMagnitude, const CharController& prevBodyPart);

    // Where a character stands and faces in the world.
    struct WorldPose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    // What the followers' steps of one army step share, worked out once for the whole file.
    struct FileStep {
        float spacing = 0.0f; // the army's follow distance
        tw::Random* random = nullptr;
        const tw::Transform* parent = nullptr; // where the characters hang
        bool identityParent = false;           // parent->IsIdentityRoot()
        glm::quat parentRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::quat inverseParentRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    static FileStep FileStepOf(const PlayerController& army, const tw::Transform* parent, tw::Random& random);
    // The follower's step as the file takes it, one after another: ahead is where the one ahead stands and
    // faces now, and the result is where this one does after its step. The same step as MoveCharacter's, to
    // the bit; under an identity parent the world pose is had without working it out from the local one.
    WorldPose Follow(float moveMagnitude, const WorldPose& ahead, const FileStep& file);
    WorldPose Pose() const;
    void UpdateAnimator();
    // Raises the scythe while a harvestable crop is in reach and lowers it when none is left; drops crops
    // that have gone.
    void CheckForHarvesting();

    // Shows the child _Id of the first child (the skins) and hides the other skins.
    void EnableSkin(int _Id);
    void EnableBag(bool _Enable);
    void ShowHandheldObject(bool _Enable);
    // Current health for the merge level: the base health times the army's merge amount (at least 1).
    void UpdateHealth();
    // The hat of the merge level; levels beyond the last hat keep showing the last one.
    void UpdateHats();
    // forceDir points from the attacker towards this character; its length scales the falling body's push.
    void TakeDamage(float damage, glm::vec3 forceDir);
    void SpawnRagdoll(glm::vec3 forceDir);

    // The tagged zones of the home territory and the battle field; most of them answer only the leader.
    void OnTriggerEnter(tw::Collider& other) override;
    void OnTriggerExit(tw::Collider& other) override;
    // The army's first character at this moment.
    bool IsLeader() const;

    // The tutorial's marks over the leader.
    void ShowTutorialCheckmark();
    void HideTutorialCheckmark();
    // Pops the arrow in or shrinks it away; asking for what is already so does nothing.
    void ShowTutorialArrow(bool enable);
    void HideTutorialArrow();

    // Animation events.
    // The release of a throw: an aimed projectile at the nearest enemy, if one is still in range.
    void ThrowProjectile();
    void DisableUpperBody();
    void SpawnCutEffect(float harvestDealy);

    // The speed factor of the leader: the first crop's penalty while harvesting, else 1.
    float HarvestSpeedFactor() const;
    // Yaw in degrees of the scene's main camera (0 without one).
    float CameraYaw();

    static constexpr int UPPER_BODY_LAYER = 1;

    static void Reflect(tw::TypeBuilder<CharController>& t);

private:
    // The checkmark looks at the camera, turning about the vertical only.
    void FaceCheckmarkToCamera();
    // The throw takes the axe in hand again: 1 shows it, 0 hides it.
    void ShowHandheldObjectEvent(int show) { ShowHandheldObject(show != 0); }

    tw::Ref<tw::Camera> m_MainCamera; // looked up once, again only when it is gone
};

template <> struct tw::EnumNames<CharController::MoveCondition> {
    static constexpr EnumName<CharController::MoveCondition> values[] = {
        {CharController::MoveCondition::Idle, "Idle"},
        {CharController::MoveCondition::Walk, "Walk"},
        {CharController::MoveCondition::Run, "Run"}};
};
