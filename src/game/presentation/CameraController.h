#pragma once

#include "game/core/GameState.h"
#include "game/presentation/CameraSettings.h"
#include "game/presentation/ShakeProps.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <glm/vec3.hpp>

// The main camera's rig: follows the army's leader at the phase's offset, rises as the army grows, keeps
// the view inside the play area, shakes on request and, once a battle is over, glides to the end viewpoint.
// It moves in the physics step; its rotation is the scene's until the end glide.
class CameraController : public tw::Component {
public:
    inline static tw::Ref<CameraController> instance;

    // The followed object; when empty, the army's first character is picked up.
    tw::Ref<tw::GameObject> m_Target;
    CameraSettings m_GatheringCameraSettings;
    // Battle and BattleEnd.
    CameraSettings m_BattleCameraSettings;
    ShakeProps m_ShakePropsOnEnemyDeath;
    ShakeProps m_ShakePropsOnHarvest;
    // Set when a battle ends: from then on the camera only glides here.
    tw::Ref<tw::GameObject> m_GameOverTarget;
    glm::vec3 _DesiredPosition{0.0f};
    bool bInit = false;
    // The view's half-width and its near and far reach on the ground at the reference height.
    float m_CamDefaultSideDist = 0.0f;
    float m_CamDefaultHeight = 0.0f;
    float m_CamDefaultFrontDist = 0.0f;
    float m_CamDefaultBackDist = 0.0f;
    // Degrees: the view's horizontal half-angle, and its far and near edges from the vertical.
    float m_SideAngle = 0.0f;
    float m_FrontAngle = 0.0f;
    float m_BackAngle = 0.0f;
    // Starts with the defaults, so the first tenth of a second of following carries a shake.
    ShakeProps m_CurrentShakeProps;
    glm::vec3 m_ShakePos{0.0f};

    void Awake() override;
    void FixedUpdate() override;

    const CameraSettings& GetCameraSettings() const;
    // Zoom steps for the army's current size.
    int DistanceIncrementMultiplier() const;
    // Zoom steps for an army of armySize with these settings (integer division; none for a step size of 0).
    static int DistanceIncrementMultiplier(int armySize, const CameraSettings& settings);

    void StartShake(const ShakeProps& shakeProps);
    // Replaces the shake in progress; shakes never add up.
    void StartShake(float amount, float duration, float decreaseFactor);
    // Tuning aid: keeps the camera's current offset from the target as that phase's offset.
    void SetOffset(GameState _GameState);
    static float DegreesToRadians(float degrees);
    // Takes the reference angles and distances from the camera as laid out and the current settings.
    void Init();
    // Where the camera heads for a followed position and an army size: offset, zoom, then the bounds
    // held in by the margins that a camera above its reference height needs.
    glm::vec3 DesiredPosition(glm::vec3 targetPosition, int armySize) const;

    static void Reflect(tw::TypeBuilder<CameraController>& t);

private:
    int ArmySize() const;
    tw::GameObject* ArmyLeader() const;
};
