/*
 * Follows the army with a damped camera that rises as the army grows and stays within bounds. The
 * first FixedUpdate with a target calls Init, which measures the view angles and the ground
 * distances at a reference height. Each later step computes a desired position from the target,
 * the army size and the settings for the current game state, adds any shake and moves part of the
 * way there. A game over target takes precedence over all of this, and with no target the army's
 * leader is adopted.
 */
#include "game/presentation/CameraController.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/core/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/random/Random.h"

#include <cmath>
#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Low bound first: when the bounds cross (lo > hi) a value below lo still gives lo.
float ClampLowFirst(float v, float lo, float hi) {
    // With lo 5 and hi 3, a value of 4 gives 5 and a value of 6 gives 3. std::clamp has undefined
    // behaviour for such bounds, so it cannot replace this.
    if (v < lo) {
        return lo;
    }
    if (v > hi) {
        return hi;
    }
    return v;
}

float Clamp01(float v) {
    return ClampLowFirst(v, 0.0f, 1.0f);
}

// A normalised linear blend along the shorter way round.
glm::quat Nlerp(glm::quat from, glm::quat to, float t) {
    // A quaternion and its negative are the same rotation; a negative dot product means the other
    // sign is nearer.
    if (glm::dot(from, to) < 0.0f) {
        to = -to;
    }
    // A straight blend of two unit quaternions is shorter than one unit, so it has to be
    // normalised to remain a rotation.
    return glm::normalize(from * (1.0f - t) + to * t);
}

} // namespace

void CameraController::Awake() {
    instance = this;
}

const CameraSettings& CameraController::GetCameraSettings() const {
    const GameManager* game = GameManager::instance.Get();
    // A missing game manager counts as gathering; any state other than gathering uses the battle
    // settings.
    const bool gathering = game == nullptr || game->m_CurrentGameState == GameState::Gathering;
    return gathering ? m_GatheringCameraSettings : m_BattleCameraSettings;
}

int CameraController::DistanceIncrementMultiplier() const {
    return DistanceIncrementMultiplier(ArmySize(), GetCameraSettings());
}

int CameraController::DistanceIncrementMultiplier(int armySize, const CameraSettings& settings) {
    // Zero turns the growth with army size off and would otherwise divide by zero.
    if (settings.m_DistanceIncrementOverSnakeCount == 0) {
        return 0;
    }
    // Whole steps only: 25 characters with a step every 10 give 2.
    return armySize / settings.m_DistanceIncrementOverSnakeCount;
}

void CameraController::StartShake(const ShakeProps& shakeProps) {
    StartShake(shakeProps.m_ShakeAmount, shakeProps.m_ShakeDuration, shakeProps.m_DecreaseFactor);
}

// Replaces a shake still running; the two do not add up.
void CameraController::StartShake(float amount, float duration, float decreaseFactor) {
    m_CurrentShakeProps.m_ShakeAmount = amount;
    m_CurrentShakeProps.m_ShakeDuration = duration;
    m_CurrentShakeProps.m_DecreaseFactor = decreaseFactor;
}

// Stores the camera's present distance from the target as the offset for the given state, so a
// hand-placed camera can be kept. Other states and a missing target change nothing.
void CameraController::SetOffset(GameState _GameState) {
    const tw::GameObject* target = m_Target.Get();
    if (target == nullptr) {
        return;
    }
    const glm::vec3 offset = GetTransform().Position() - target->GetTransform().Position();
    if (_GameState == GameState::Gathering) {
        m_GatheringCameraSettings.m_CameraOffset = offset;
    } else if (_GameState == GameState::Battle) {
        m_BattleCameraSettings.m_CameraOffset = offset;
    }
}

float CameraController::DegreesToRadians(float degrees) {
    return degrees * DEGREES_TO_RADIANS;
}

// Fixes the reference that DesiredPosition compares against, so it must run before that method is
// used. The angles come from the field of view and pitch at this moment and are not measured again
// while bInit stays set.
void CameraController::Init() {
    bInit = true;
    const tw::Camera* camera = GetGameObject().GetComponent<tw::Camera>();
    if (camera == nullptr) {
        camera = tw::Camera::Main(GetScene());
    }
    // Without any camera the view is treated as a single ray with no width.
    const float halfFov = camera != nullptr ? camera->m_FieldOfView * 0.5f : 0.0f;
    // A 9:16 screen: the horizontal half-angle from the vertical one.
    m_SideAngle = halfFov * 0.5625f;
    const float pitch = GetTransform().EulerAngles().x;
    // Both angles are measured from straight down to an edge of the view. With a field of view of
    // 60 and a pitch of 60 the front angle is 30 + 30 = 60 and the back angle 30 - 30 = 0, which
    // puts the back edge directly below the camera.
    m_FrontAngle = halfFov + (90.0f - pitch);
    m_BackAngle = halfFov - (90.0f - pitch);

    const CameraSettings& settings = GetCameraSettings();
    const tw::GameObject* target = m_Target.Get();
    glm::vec3 d = (target != nullptr ? target->GetTransform().Position() : GetTransform().Position()) +
                  settings.m_CameraOffset;
    // One zoom step whatever the army's size: the reference is taken one step up.
    const float oneStep =
        settings.m_DistanceIncrementOverSnakeCount != 0
            ? settings.m_DistanceIncrement / static_cast<float>(settings.m_DistanceIncrementOverSnakeCount)
            : 0.0f;
    d.y += ClampLowFirst(oneStep, 0.0f, settings.m_MaxZoomIncrement);
    d.x = ClampLowFirst(d.x, settings.m_MinBounds.x, settings.m_MaxBounds.x);
    // The bounds are two-dimensional: their y holds the limit along world z.
    d.z = ClampLowFirst(d.z, settings.m_MinBounds.y, settings.m_MaxBounds.y);
    _DesiredPosition = d;

    m_CamDefaultHeight = d.y;
    // Height times the tangent is the distance along the ground from the point below the camera to
    // the edge of the view, with the ground taken at height 0.
    m_CamDefaultSideDist = std::tan(DegreesToRadians(m_SideAngle)) * m_CamDefaultHeight;
    m_CamDefaultFrontDist = std::tan(DegreesToRadians(m_FrontAngle)) * m_CamDefaultHeight;
    m_CamDefaultBackDist = std::tan(DegreesToRadians(m_BackAngle)) * m_CamDefaultHeight;
}

// Only computes a position and changes no state, but reads the angles and distances that Init has
// stored.
glm::vec3 CameraController::DesiredPosition(glm::vec3 targetPosition, int armySize) const {
    const CameraSettings& settings = GetCameraSettings();
    glm::vec3 d = targetPosition + settings.m_CameraOffset;
    // An increment of 2 and two steps raise the camera by 4, unless m_MaxZoomIncrement is lower.
    const float zoom = ClampLowFirst(settings.m_DistanceIncrement *
                                         static_cast<float>(DistanceIncrementMultiplier(armySize, settings)),
                                     0.0f, settings.m_MaxZoomIncrement);
    d.y += zoom;
    const float height = d.y;
    // Above the reference height the view reaches further, so the camera keeps further inside the area.
    const float side = height * std::tan(DegreesToRadians(m_SideAngle)) - m_CamDefaultSideDist;
    // If the side distance is 3 at the reference height and 4.2 now, both limits move inward by
    // 1.2. Below the reference height the difference is negative and the limits move outward. A
    // narrow area can make them cross, which ClampLowFirst settles.
    d.x = ClampLowFirst(d.x, settings.m_MinBounds.x + side, settings.m_MaxBounds.x - side);
    const float back = height * std::tan(DegreesToRadians(m_BackAngle)) - m_CamDefaultBackDist;
    const float front = height * std::tan(DegreesToRadians(m_FrontAngle)) - m_CamDefaultFrontDist;
    // The back edge limits the low end of z and the front edge the high end, which fits a camera
    // looking toward positive z.
    d.z = ClampLowFirst(d.z, settings.m_MinBounds.y + back, settings.m_MaxBounds.y - front);
    return d;
}

void CameraController::FixedUpdate() {
    const float dt = GetEngine().GetTime().FixedDeltaTime();
    tw::Transform& transform = GetTransform();
    // The share of the remaining way covered in this step: a dampening of 5 at 0.02 s gives 0.1.
    // Limited to 1 so that a large value lands on the goal without passing it.
    const float t = Clamp01(GetCameraSettings().m_CameraDampening * dt);

    // Checked first, so that neither following, bounds nor shake disturb the move to the final
    // view. This is also the only branch that turns the camera.
    if (const tw::GameObject* end = m_GameOverTarget.Get()) {
        const tw::Transform& goal = end->GetTransform();
        transform.SetPositionAndRotation(glm::mix(transform.Position(), goal.Position(), t),
                                         Nlerp(transform.Rotation(), goal.Rotation(), t));
        return;
    }
    if (const tw::GameObject* target = m_Target.Get()) {
        // Put off until a target exists, because the reference position is taken from it.
        if (!bInit) {
            Init();
        }
        _DesiredPosition = DesiredPosition(target->GetTransform().Position(), ArmySize());
        // Cleared each step so the last offset does not remain after the shake ends.
        m_ShakePos = glm::vec3(0.0f);
        if (m_CurrentShakeProps.m_ShakeDuration > 0.0f) {
            m_ShakePos = GetEngine().GetRandom().InsideUnitSphere() * m_CurrentShakeProps.m_ShakeAmount;
            // The factor speeds up the countdown, while the strength stays the same: a duration of
            // 1 with a factor of 2 lasts half a second. A factor of 0 keeps the shake going until
            // another replaces it.
            m_CurrentShakeProps.m_ShakeDuration -= dt * m_CurrentShakeProps.m_DecreaseFactor;
        }
        // The shake passes through the same damping, so with a share of 0.1 an offset of 1 moves
        // the camera by 0.1 in this step.
        transform.SetPosition(glm::mix(transform.Position(), _DesiredPosition + m_ShakePos, t));
        return;
    }
    if (tw::GameObject* leader = ArmyLeader()) {
        // Following starts with the next step. Reached again if the target vanishes, so a new
        // leader is then picked up.
        m_Target = leader;
    }
}

int CameraController::ArmySize() const {
    const PlayerController* army = PlayerController::instance.Get();
    return army != nullptr ? army->SnakeSize() : 0;
}

tw::GameObject* CameraController::ArmyLeader() const {
    const PlayerController* army = PlayerController::instance.Get();
    CharController* leader = army != nullptr ? army->GetFirstCharacter() : nullptr;
    return leader != nullptr ? &leader->GetGameObject() : nullptr;
}

void CameraController::Reflect(tw::TypeBuilder<CameraController>& t) {
    t.Field("m_Target", &CameraController::m_Target);
    t.Field("m_GatheringCameraSettings", &CameraController::m_GatheringCameraSettings);
    t.Field("m_BattleCameraSettings", &CameraController::m_BattleCameraSettings);
    t.Field("m_ShakePropsOnEnemyDeath", &CameraController::m_ShakePropsOnEnemyDeath);
    t.Field("m_ShakePropsOnHarvest", &CameraController::m_ShakePropsOnHarvest);
    t.Field("m_GameOverTarget", &CameraController::m_GameOverTarget);
    t.Field("_DesiredPosition", &CameraController::_DesiredPosition);
    // Loaded as true, this makes FixedUpdate skip Init and rely on the distances and angles
    // registered below.
    t.Field("bInit", &CameraController::bInit);
    t.Field("m_CamDefaultSideDist", &CameraController::m_CamDefaultSideDist);
    t.Field("m_CamDefaultHeight", &CameraController::m_CamDefaultHeight);
    t.Field("m_CamDefaultFrontDist", &CameraController::m_CamDefaultFrontDist);
    t.Field("m_CamDefaultBackDist", &CameraController::m_CamDefaultBackDist);
    t.Field("m_SideAngle", &CameraController::m_SideAngle);
    t.Field("m_FrontAngle", &CameraController::m_FrontAngle);
    t.Field("m_BackAngle", &CameraController::m_BackAngle);
    t.Field("m_CurrentShakeProps", &CameraController::m_CurrentShakeProps);
    t.Field("m_ShakePos", &CameraController::m_ShakePos);
}
