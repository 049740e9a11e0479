#pragma once

#include "game/battle/BuildingControllerBase.h"
#include "game/farming/WoodPickupObject.h"
#include "platform/core/Routine.h"
#include "platform/text/UtcTime.h"

#include <glm/vec3.hpp>
#include <optional>
#include <string_view>

namespace tw {
class Animator;
class Collider;
} // namespace tw

// The player's central building: it produces material over wall-clock time, also while the app is closed,
// up to its capacity, into a pickup lying in front of it. In a battle it is a building the enemies attack,
// and its fall loses the battle.
class MainBaseController : public BuildingControllerBase {
public:
    inline static tw::Ref<MainBaseController> instance;

    int m_HealthIncreasePerLvl = 0;
    int m_MaterialsPerSecondDef = 0;
    float m_MaterialsPerSecondIncreaseMultiplier = 1.0f;
    int m_MaterialCapacityDef = 0;
    float m_MaterialCapacityIncreasePerLvlMultiplier = 1.0f;
    int m_BaseUpgradePrice = 0;
    float m_BaseUpgradePriceMultiplier = 1.0f;
    int m_CapacityUpgradePrice = 0;
    float m_CapacityUpgradePriceMultiplier = 1.0f;
    tw::Template<WoodPickupObject> m_PF_WoodPickup;
    glm::vec3 m_WoodPickupSpawnPointOffset{0.0f};
    tw::Template<> m_VFXFire;
    tw::Template<> m_VFXExplosion;
    tw::Ref<tw::GameObject> m_BaseMesh;
    tw::Ref<tw::Collider> m_Collider;
    tw::Ref<tw::GameObject> m_DefeatCameraPosition; // where the camera goes after a lost battle
    tw::Ref<tw::GameObject> m_Info;
    tw::Ref<tw::Animator> m_Animator;
    tw::Ref<WoodPickupObject> m_CurrentWoodPickup;
    tw::UtcTime m_WoodPickupStartTime;
    // Carried into the current period by a capacity purchase. Stored beside the period's start, so it
    // survives a relaunch.
    int m_LeftOverWood = 0;

    static constexpr std::string_view WOOD_SAVE_KEY = "LastDateWood";
    static constexpr std::string_view LEFT_OVER_WOOD_SAVE_KEY = "LeftOverWood";
    // The moment the produce was last counted up to, stored when the app goes to the background or quits:
    // a launch whose clock stands before the period's start (set back while the app was closed) carries
    // what the player saw then into the new period.
    static constexpr std::string_view SEEN_WOOD_SAVE_KEY = "LastSeenWood";

    int GetNextBaseLevel() const;
    int GetNextCapacityLevel() const;
    int GetNextBaseCost() const;
    int GetNextCapacityCost() const;
    // The current period's produce at the current production rate, not bounded by the capacity.
    float GetCurrentWood() const;
    int GetMaxCapacityCurrent() const;

    void Awake() override;
    void Start() override;
    void OnDeath() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // The production level raises the health, once, from the level stored when the scene starts.
    void UpdateHealth();
    tw::Routine IE_MainBaseProcess();
    void AddMaterials();
    // The produce was collected: the next second begins a new period.
    void ResetPickupTimer();
    // A capacity purchase: the amount so far carries over into a period starting now.
    void ResetPickupTimerAfterUpgrade();
    void Show(bool enable);

    static void Reflect(tw::TypeBuilder<MainBaseController>& t);

private:
    // The stored start of the period, or none: missing, or a text that does not read back (one warning).
    std::optional<tw::UtcTime> StoredStart();
    // The produce as it stood at the stored moment it was last seen, within the capacity; none when there
    // is no such moment after the period's start.
    std::optional<int> ProduceLastSeen();
    void StoreSeen();
    // Starts a period now, carrying leftOver, and stores both in one go; with the record when a purchase
    // changed it.
    void BeginPeriod(int leftOver, bool withRecord);

    bool m_WarnedUnreadableStart = false;
};
