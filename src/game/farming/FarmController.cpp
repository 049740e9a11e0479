/*
 * Runs one crop from growth to harvest and back, and keeps its harvested state across restarts.
 * Start() restores the stored flag, Harvest() wears the remaining time down until one cut finishes
 * the crop, and ResetCrop() refills that time and raises the flag again. Each change of the flag
 * goes through StoreFlag() under a key built from the identity, so the identity has to be set
 * before Start() reads it.
 */
#include "game/farming/FarmController.h"

#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/farming/FarmAreaController.h"
#include "game/presentation/CameraController.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

#include <glm/gtc/quaternion.hpp>

// The returned view points into the cached key and holds only until the identity changes and the
// key is rebuilt. The check for an empty key matters on the first call: with an identity that is
// still empty, the comparison alone would find nothing to rebuild.
std::string_view FarmController::PLAYER_PREFS_KEY_HARVESTABLE() const {
    if (m_HarvestableKey.empty() || std::string_view(m_HarvestableKeyFor) != m_IdExtensionsForSave) {
        m_HarvestableKeyFor.assign(m_IdExtensionsForSave);
        m_HarvestableKey.assign(HARVESTABLE_KEY_PREFIX);
        m_HarvestableKey.append(m_IdExtensionsForSave);
    }
    return m_HarvestableKey;
}

void FarmController::Start() {
    m_CurrentHarvestingTimeLeft = m_HarvestingTime;
    RandomizeYaw();
    // A key stored with the other kind reads as the default, the same as no key.
    m_IsHarvestable = GetEngine().Settings().GetInt(PLAYER_PREFS_KEY_HARVESTABLE(), 1) == 1;
    // Writing back at once leaves exactly 0 or 1 in the store: a missing key becomes 1, and a
    // stored 7 becomes 0.
    StoreFlag();
    if (m_IsHarvestable) {
        if (tw::Animator* model = m_HarvestableObject.Get()) {
            model->Play("Grow");
        }
        m_CurrentHarvestingTimeLeft = m_HarvestingTime;
    }
}

bool FarmController::Harvest(float time) {
    if (m_CurrentHarvestingTimeLeft < 0.0f) {
        return false;
    }
    m_CurrentHarvestingTimeLeft -= time;
    // With 1.0 second left and cuts of 0.4, the first two leave 0.6 and 0.2 and return false; the
    // third goes below zero and harvests.
    if (m_CurrentHarvestingTimeLeft > 0.0f) {
        return false;
    }
    tw::Animator* model = m_HarvestableObject.Get();
    if (model != nullptr) {
        model->Play("Harvest");
    }
    // The flag is cleared and stored before the plot is told, so whatever the plot checks in its
    // callback already finds this crop harvested.
    m_IsHarvestable = false;
    StoreFlag();
    if (FarmAreaController* plot = m_FarmArea.Get()) {
        plot->OnCropHarvestCompleted();
    }
    if (CameraController* camera = CameraController::instance.Get()) {
        camera->StartShake(camera->m_ShakePropsOnHarvest);
    }
    // The plot's callback may have ended this crop's object (a level purchase from a tutorial step, say):
    // look at the model again rather than trusting the pointer taken above.
    model = m_HarvestableObject.Get();
    // The cut still counts as a harvest without a model; only the material and the effect, which
    // need its position, are left out.
    if (model == nullptr) {
        return true;
    }
    const glm::vec3 at = model->GetTransform().Position();
    const glm::quat noRotation(1.0f, 0.0f, 0.0f, 0.0f);
    if (MaterialPickupObject* material = GetScene().Instantiate(m_PickupObject, at, noRotation)) {
        // The growth goes onto the spawned object, not the template, whose amount stays the base
        // for later harvests and for the farm panel.
        material->m_AmountToAdd = ResourceAmount(material->m_AmountToAdd);
    }
    if (m_HarvestVFX) {
        if (tw::GameObject* effect =
                GetScene().Instantiate(m_HarvestVFX, at + m_HarvestVFXOffset, noRotation)) {
            GetScene().Destroy(*effect, m_HarvestedParticleDuration);
        }
    }
    return true;
}

void FarmController::HitTakenVisual() {
    if (tw::Animator* model = m_HarvestableObject.Get()) {
        model->Play("CropHit");
    }
}

// Harvest() goes by the remaining time, so the time is refilled together with the flag. With the
// flag alone, a crop cut down to -0.2 would go on refusing cuts.
void FarmController::ResetCrop() {
    if (tw::Animator* model = m_HarvestableObject.Get()) {
        model->Play("Grow");
    }
    m_IsHarvestable = true;
    m_CurrentHarvestingTimeLeft = m_HarvestingTime;
    StoreFlag();
    RandomizeYaw();
}

void FarmController::MakeHarvestable(bool value) {
    m_IsHarvestable = value;
    StoreFlag();
}

// The level counts from the start of its tier: with 5 levels per tier, level 7 grows the amount
// twice and level 5 not at all. A tier size below 1 is taken as 1, which avoids a remainder by
// zero. Without a plot the amount stays unscaled.
int FarmController::ResourceAmount(int templateAmount) const {
    const FarmAreaController* plot = m_FarmArea.Get();
    if (plot == nullptr) {
        return templateAmount;
    }
    const int level = PlayerData::m_Player ? PlayerData::m_Player->m_FarmLvl : 0;
    const int tier = plot->m_FarmVusualChangeLvlRequirement < 1 ? 1 : plot->m_FarmVusualChangeLvlRequirement;
    return GameProps::CalculateProgressiveInt(templateAmount, plot->m_ResourceAmountMultiplier, level % tier,
                                              0, false);
}

void FarmController::RandomizeYaw() {
    tw::GameObject* mesh = m_MeshParent.Get();
    if (mesh == nullptr) {
        return;
    }
    const float yaw = GetEngine().GetRandom().Range(m_RndRangeYAngle.x, m_RndRangeYAngle.y);
    // Sets the rotation outright instead of turning further, so yaws from earlier regrowths don't
    // add up.
    mesh->GetTransform().SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0.0f, 1.0f, 0.0f)));
}

void FarmController::StoreFlag() {
    PlayerData::StoreInt(PLAYER_PREFS_KEY_HARVESTABLE(), m_IsHarvestable ? 1 : 0);
}

// The cached key is not registered, as it can be rebuilt from the identity at any time.
void FarmController::Reflect(tw::TypeBuilder<FarmController>& t) {
    t.Field("m_HarvestableObject", &FarmController::m_HarvestableObject);
    t.Field("m_MeshParent", &FarmController::m_MeshParent);
    t.Field("m_HarvestingTime", &FarmController::m_HarvestingTime).Range(0.0, 3600.0);
    t.Field("m_MovementSpeedPenalty", &FarmController::m_MovementSpeedPenalty).Range(0.0, 100.0);
    t.Field("m_HarvestedParticleDuration", &FarmController::m_HarvestedParticleDuration).Range(0.0, 3600.0);
    t.Field("m_PickupObject", &FarmController::m_PickupObject);
    t.Field("m_HarvestVFX", &FarmController::m_HarvestVFX);
    t.Field("m_HarvestVFXOffset", &FarmController::m_HarvestVFXOffset);
    t.Field("m_RndRangeYAngle", &FarmController::m_RndRangeYAngle);
    t.Field("m_IdExtensionsForSave", &FarmController::m_IdExtensionsForSave);
    t.Field("m_IsHarvestable", &FarmController::m_IsHarvestable);
    t.Field("m_FarmArea", &FarmController::m_FarmArea);
    t.Field("m_CurrentHarvestingTimeLeft", &FarmController::m_CurrentHarvestingTimeLeft);
}
