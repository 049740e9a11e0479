#pragma once

#include "game/core/VibrationStrength.h"
#include "game/farming/FarmController.h"
#include "game/farming/FarmUnlock_UI.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/memory/BlockAllocator.h"
#include "platform/text/UtcTime.h"

#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace tw {
class Animator;
}
class FloatingFillableImageWorld;
class FloatingText;

// One farm plot of the home territory: not yet for sale, for sale (the one after the owned plots), or
// owned. The game manager lays the plots out, numbers them and decides which are owned. An owned plot grows
// a crop at each spawn point and, once all are harvested, regrows them after a wall-clock wait, so the
// crops come back while the app is closed.
class FarmAreaController : public tw::Component {
public:
    // Plays "Farm_Grow" when the plot opens.
    tw::Ref<tw::Animator> m_Animator;
    // One crop template per farm-level tier, in tier order.
    std::vector<tw::Template<FarmController>> m_PFFarms;
    // Where crops grow; the index is part of each crop's identity.
    std::vector<tw::Ref<tw::GameObject>> m_FarmSpawnPoints;
    tw::Ref<tw::GameObject> m_GroundParent; // the plot's ground, shown when the plot opens
    tw::Ref<tw::GameObject> m_UnlockArea;   // the purchase zone, tagged "FarmUnlock"
    // Faded in ("Fade_In") and out ("Fade_Out") while the leader is on the plot.
    tw::Ref<tw::Animator> m_AnimOutline;
    tw::Template<FarmUnlock_UI> m_PF_FarmUnlockInfo;
    // From the plot to its price label, world units; also the base offset of the payment texts.
    glm::vec3 m_UnlockInfoOffset{0.0f};
    bool m_ShowCoinOnUnlock = false;
    // Base unlock price and the growth factor of plot prices; the game manager reads both on plot 0 only.
    int m_UnlockPrice = 10;
    // Payments per second while purchasing.
    float m_CointExchangeRate = 1.0f;
    VibrationStrength m_HapticeStrengthOnUnlockRate = VibrationStrength::Tick;
    // Seconds at the first level of a tier; replaced by the level-scaled time when the plot opens.
    float m_HarvestableObjectRegrowTime = 0.0f;
    float m_UnlockPriceMultiplier = 1.1f;
    // Farm levels per tier: the crop template changes every this many levels.
    int m_FarmVusualChangeLvlRequirement = 5;
    // Per-level growth, within a tier, of a crop's material and of the regrow time.
    float m_ResourceAmountMultiplier = 1.0f;
    float m_ResourceTimerMultiplier = 1.0f;
    float m_DelayBetweenGroundAndHarvestGrow = 0.2f;

    int m_IdExtensionsForSave = 0; // the plot number, written by the game manager
    bool m_IsUnlocked = false;     // owned and opened in this run
    tw::BlockVector<tw::Ref<FarmController>> m_SpawnedFarms;
    // The regrow bar, created on the first Init().
    tw::Ref<FloatingFillableImageWorld> m_TimerImg;
    // Over the plot while it is being mown: how many crops are left (the HUD's m_PFCropsLeftCounter).
    tw::Ref<FloatingText> m_CropsLeftCounter;
    // A short burst over the plot when its last crop is cut; optional, destroyed after its lifetime.
    tw::Template<> m_VFXPlotMown;
    float m_VFXPlotMownLifetime = 2.0f;
    glm::vec3 m_VFXPlotMownOffset{0.0f, 0.5f, 0.0f};
    // The last complete harvest.
    tw::UtcTime m_LastPickupTime;
    bool m_CanPurchase = false; // for sale: the purchase zone is shown
    tw::Ref<FarmUnlock_UI> m_FarmUnlockUI;
    int m_CurrentUnlockPrice = 0; // price still to pay; ends at exactly 0
    int m_CointPerUnlockRate = 1; // the next payment

    static constexpr const char* PRICE_KEY_PREFIX = "FARM_PRICE_";
    static constexpr const char* TIME_KEY_PREFIX = "FARM_TIME";
    // Seconds since the last complete harvest; never negative.
    float m_CurrentFillRate() const;
    // "FARM_TIME" and the plot number (FARM_TIME12): the last complete harvest.
    std::string PLAYER_PREFS_KEY_TIME() const;
    // "FARM_PRICE_" and the plot number (FARM_PRICE_12): the remaining price.
    std::string PLAYER_PREFS_KEY_PRICE() const;

    void Start() override;
    void Update() override;

    // The remaining price (the stored one when there is one, else price) and the price label.
    void InitUnlockPrice(int price);
    void EnablePurchasingArea(bool enable);
    // Opens an owned plot: regrow timer, ground, then the crops.
    void Init();
    tw::Routine IE_Init();
    void SpawnCrops();
    // Destroys the crops; the list stays as it is until the next SpawnCrops().
    void DeleteSpawnedFarms();
    // The crop template of the current farm level's tier; past the last tier, the last one.
    tw::Template<FarmController> GetFarmToSpawn() const;
    // The same for any farm level.
    tw::Template<FarmController> GetFarmToSpawn(int farmLevel) const;
    void StartPurchasing();
    void StopPurchasing();
    tw::Routine IE_Purchasing();
    void ShowOutline(bool enable);
    // False without crops; otherwise whether none is harvestable.
    bool IsFullyHarvested() const;
    void OnCropHarvestCompleted();
    void ResetCrops();
    void CheckForTimer();

    // The payment after one of size payment: +5 past 10 on multiples of 5, else +1 (1, 2, ..., 15, 20, ...).
    static int NextPayment(int payment);
    // Plot, spawn point and farm level, each apart: "3_7_2".
    static std::string CropIdentity(int plot, int spawnPoint, int farmLevel);

    static void Reflect(tw::TypeBuilder<FarmAreaController>& t);

private:
    int FarmLevel() const;
    void ShowTimer(bool show);
    void ReadLastPickupTime();
    // The count of crops left, shown from the first cut until the last.
    void UpdateCropsLeft();
    int m_CropsLeftShown = -1;

    bool m_TimerReady = false; // the last harvest is read and the regrow time scaled, once per run
};
