#pragma once

#include "game/farming/MaterialPickupObject.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/memory/BlockAllocator.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>

namespace tw {
class Animator;
}
class FarmAreaController;

// One harvestable plant on an owned farm plot. Characters in its trigger volume (tag "FarmTrigger") cut it
// with their scythes; the cut that uses up its harvesting time harvests it, throws out material, shakes the
// camera and tells its plot. Whether it is harvested survives restarts under its own stored flag.
class FarmController : public tw::Component {
public:
    // The visible model, with the states "Grow", "Harvest" and "CropHit"; material and effect appear at it.
    tw::Ref<tw::Animator> m_HarvestableObject;
    // Turned to a random yaw whenever the crop (re)grows.
    tw::Ref<tw::GameObject> m_MeshParent;
    // Seconds of cutting the crop takes.
    float m_HarvestingTime = 0.0f;
    // Factor on the speed of a character harvesting this crop first.
    float m_MovementSpeedPenalty = 1.0f;
    float m_HarvestedParticleDuration = 0.5f;
    // The material a harvest throws out; its amount is grown with the farm level.
    tw::Template<MaterialPickupObject> m_PickupObject;
    tw::Template<tw::GameObject> m_HarvestVFX;
    glm::vec3 m_HarvestVFXOffset{0.0f};
    // Lower and upper bound of the random yaw, degrees.
    glm::vec2 m_RndRangeYAngle{0.0f, 360.0f};

    // The identity, written by the plot right after spawning: plot, spawn point and farm level ("3_7_2").
    std::string m_IdExtensionsForSave;
    bool m_IsHarvestable = false;
    tw::Ref<FarmAreaController> m_FarmArea;
    float m_CurrentHarvestingTimeLeft = 0.0f;

    static constexpr const char* HARVESTABLE_KEY_PREFIX = "HARVESTABLE_";
    // "HARVESTABLE_" and the identity.
    // Made once for the identity it was asked for, so storing the flag at every harvest allocates nothing.
    std::string_view PLAYER_PREFS_KEY_HARVESTABLE() const;

    // Reads the stored flag: 1 or nothing is harvestable, anything else harvested (and rewritten as 0).
    void Start() override;

    // Takes time off the crop; true when this cut harvested it. A crop already used up refuses the cut.
    bool Harvest(float time);
    // The hit reaction of a cut that did not finish the crop.
    void HitTakenVisual();
    // Regrows the crop: harvestable again with its full harvesting time and a new yaw.
    void ResetCrop();
    // Sets and stores the flag; no animation, no change of the remaining time.
    void MakeHarvestable(bool value);

    // The material a harvest gives for a template amount: grown once per farm level within the tier and
    // rounded up, by the plot's multiplier.
    int ResourceAmount(int templateAmount) const;

    static void Reflect(tw::TypeBuilder<FarmController>& t);

private:
    void RandomizeYaw();
    void StoreFlag();

    // On the block lists: each new crop builds its key once.
    mutable tw::BlockString m_HarvestableKey;
    mutable tw::BlockString m_HarvestableKeyFor;
};
