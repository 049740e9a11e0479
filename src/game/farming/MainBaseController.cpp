/*
 * Wood is never counted up second by second: the amount is worked out from the stored start of a
 * period, the clock and the production level, so time with the app closed counts too. Start
 * restores the period, then a routine runs AddMaterials once a second, which makes the pickup if
 * there is none, begins a period if none is stored, and writes the capped amount into the pickup.
 * Collecting and capacity purchases end a period through the two reset methods. The start and the
 * carried amount belong together in memory and in the settings, so they must change together.
 */
#include "game/farming/MainBaseController.h"

#include "game/core/GameManager.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/core/Saturating.h"
#include "game/core/Shown.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/storage/SettingsStore.h"
#include "platform/text/DateTimeText.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stored levels count from 0; with no player record loaded the base is treated as level 0.
int ProductionLevel() {
    return PlayerData::m_Player ? PlayerData::m_Player->m_MainBaseUpgradeLvl : 0;
}

int CapacityLevel() {
    return PlayerData::m_Player ? PlayerData::m_Player->m_MainBaseCapacityLvl : 0;
}

} // namespace

// The stored level 0 is the player's level 1, so the next one is the stored level plus 2: stored 3
// reads as level 4 and gives 5.
int MainBaseController::GetNextBaseLevel() const {
    return ProductionLevel() + 2;
}

int MainBaseController::GetNextCapacityLevel() const {
    return CapacityLevel() + 2;
}

// The price is taken from the stored, zero-based level, not from the number GetNextBaseLevel
// returns.
int MainBaseController::GetNextBaseCost() const {
    return GameProps::CalculateProgressiveInt(m_BaseUpgradePrice, m_BaseUpgradePriceMultiplier,
                                              ProductionLevel(), 0, true);
}

int MainBaseController::GetNextCapacityCost() const {
    return GameProps::CalculateProgressiveInt(m_CapacityUpgradePrice, m_CapacityUpgradePriceMultiplier,
                                              CapacityLevel(), 0, true);
}

// The current rate is applied to the whole period. At 2 per second, 90.7 seconds after the start
// and with 5 carried over, this gives 2 * 90 + 5 = 185. ProduceLastSeen repeats the formula for
// another moment, so the two must change together.
float MainBaseController::GetCurrentWood() const {
    const float rate =
        GameProps::CalculateProgressiveFloat(static_cast<float>(m_MaterialsPerSecondDef),
                                             m_MaterialsPerSecondIncreaseMultiplier, ProductionLevel(), 0);
    // Only full seconds count, so the amount moves in whole steps of the rate.
    const double seconds =
        std::trunc(tw::UtcTime::SecondsBetween(m_WoodPickupStartTime, GetEngine().WallClock()));
    return rate * static_cast<float>(seconds) + static_cast<float>(m_LeftOverWood);
}

int MainBaseController::GetMaxCapacityCurrent() const {
    return GameProps::CalculateProgressiveInt(
        m_MaterialCapacityDef, m_MaterialCapacityIncreasePerLvlMultiplier, CapacityLevel(), 0, true);
}

void MainBaseController::Awake() {
    instance = this;
}

// Without a readable stored start nothing is restored here; the first AddMaterials that finds no
// pickup then begins a period.
void MainBaseController::Start() {
    BuildingControllerBase::Start();
    if (const std::optional<tw::UtcTime> start = StoredStart()) {
        m_WoodPickupStartTime = *start;
        m_LeftOverWood = PlayerData::StoredInt(LEFT_OVER_WOOD_SAVE_KEY, 0, 0, INT_MAX);
        // The clock was set back while the app was closed: the first second's check starts the period
        // again now, carrying what stood there when the app was last seen (nothing is produced twice).
        if (GetEngine().WallClock() < m_WoodPickupStartTime) {
            // Example: the period began at 12:00, the app was last seen at 12:10 and the clock now
            // says 11:00. At 1 per second with 20 carried, 620 becomes the new carried amount,
            // capacity permitting, and AddMaterials stores it with the new start.
            if (const std::optional<int> seen = ProduceLastSeen()) {
                // The produce is cut to the capacity, so it can come out below what was already
                // carried; the larger amount stays.
                m_LeftOverWood = std::max(m_LeftOverWood, *seen);
            }
        }
    }
    UpdateHealth();
    StartCoroutine<&MainBaseController::IE_MainBaseProcess>();
}

void MainBaseController::UpdateHealth() {
    // This adds to the health instead of setting it, so each further call would add the bonus
    // again. With 50 per level, level 3 adds 150.
    m_Health += static_cast<float>(m_HealthIncreasePerLvl * ProductionLevel());
}

// The check comes before the wait, so the pickup does not have to wait out a first second.
tw::Routine MainBaseController::IE_MainBaseProcess() {
    while (true) {
        AddMaterials();
        co_await tw::WaitForSeconds(1.0);
    }
}

// A missing key is an ordinary state, as ResetPickupTimer deletes it, and gives no warning.
// Unreadable text warns once per controller, since AddMaterials may ask again.
std::optional<tw::UtcTime> MainBaseController::StoredStart() {
    const tw::SettingsStore& settings = GetEngine().Settings();
    if (!settings.HasKey(WOOD_SAVE_KEY)) {
        return std::nullopt;
    }
    const std::optional<tw::UtcTime> start = tw::ParseUtc(settings.GetString(WOOD_SAVE_KEY, ""));
    if (!start && !m_WarnedUnreadableStart) {
        m_WarnedUnreadableStart = true;
        tw::LogWarning(
            "the main base's production start under \"LastDateWood\" does not read back; a new period "
            "begins");
    }
    return start;
}

// The fields change before the settings do, so the next count already uses the new period even if
// the write fails.
void MainBaseController::BeginPeriod(int leftOver, bool withRecord) {
    m_WoodPickupStartTime = GetEngine().WallClock();
    m_LeftOverWood = leftOver;
    // Staged in place and handed over in one commit (with the record, when asked for).
    tw::SettingsStore& settings = GetEngine().Settings();
    settings.StageString(WOOD_SAVE_KEY, tw::FormatUtcText(m_WoodPickupStartTime).View());
    settings.StageInt(LEFT_OVER_WOOD_SAVE_KEY, leftOver);
    if (withRecord) {
        PlayerData::CommitStagedWithRecord(settings);
    } else {
        // A failed write is kept in memory and tried again at the next save point.
        (void)settings.CommitStaged();
    }
}

// Runs once a second. The order matters: the pickup and a stored period must exist before the
// clock is checked, and the clock must be checked before the amount is written.
void MainBaseController::AddMaterials() {
    if (!m_CurrentWoodPickup) {
        if (const tw::GameObject* source = m_PF_WoodPickup.Root()) {
            tw::GameObject& copy =
                GetScene().Instantiate(*source, GetTransform().Position() + m_WoodPickupSpawnPointOffset,
                                       glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            m_CurrentWoodPickup = copy.GetComponent<WoodPickupObject>();
            if (WoodPickupObject* pickup = m_CurrentWoodPickup.Get()) {
                // Gives the pickup its way back to this controller.
                pickup->m_MainBaseController = this;
            }
        }
        // The start is looked up only while there is no pickup. After a collection the new period
        // therefore begins in the pass that replaces the collected pickup. A stored start, as
        // after a relaunch, is left alone.
        if (!StoredStart()) {
            BeginPeriod(0, false);
        }
    }
    // A start ahead of the clock (the device clock was set back) would produce nothing for as long: the
    // period starts again now, carrying over what lies there already (nothing was produced twice, so
    // nothing is taken away either).
    if (GetEngine().WallClock() < m_WoodPickupStartTime) {
        // The standing amount already contains the carried one, so the larger is taken, not the
        // sum: 40 carried and 300 standing begin the new period with 300.
        const WoodPickupObject* pickup = m_CurrentWoodPickup.Get();
        const int standing = pickup != nullptr ? SaturatingTrunc(pickup->GetCurrentWoodAmount()) : 0;
        BeginPeriod(std::max(m_LeftOverWood, standing), false);
    }
    if (WoodPickupObject* pickup = m_CurrentWoodPickup.Get()) {
        // With a capacity of 500, a produce of 185 shows as 185 and one of 620 as 500. The inner
        // max keeps the upper bound from falling below the lower one, which std::clamp requires.
        pickup->SetCurrentWoodAmount(
            std::clamp(GetCurrentWood(), 0.0f, static_cast<float>(std::max(0, GetMaxCapacityCurrent()))));
    }
}

// Same sum as GetCurrentWood, but up to the last seen moment. A moment at or before the start
// belongs to an earlier period and gives none, which is why the resets can leave the old entry in
// the settings.
std::optional<int> MainBaseController::ProduceLastSeen() {
    const std::optional<tw::UtcTime> seen =
        tw::ParseUtc(GetEngine().Settings().GetString(SEEN_WOOD_SAVE_KEY, ""));
    if (!seen || *seen <= m_WoodPickupStartTime) {
        return std::nullopt;
    }
    const float rate =
        GameProps::CalculateProgressiveFloat(static_cast<float>(m_MaterialsPerSecondDef),
                                             m_MaterialsPerSecondIncreaseMultiplier, ProductionLevel(), 0);
    const double seconds = std::trunc(tw::UtcTime::SecondsBetween(m_WoodPickupStartTime, *seen));
    const float produced = rate * static_cast<float>(seconds) + static_cast<float>(m_LeftOverWood);
    // The float may exceed the int range after a long absence, so it is saturated before the
    // clamp.
    return std::clamp(SaturatingTrunc(produced), 0, std::max(0, GetMaxCapacityCurrent()));
}

// Stores the moment, not the amount; ProduceLastSeen works the amount out again at the next
// launch.
void MainBaseController::StoreSeen() {
    const tw::UtcTime now = GetEngine().WallClock();
    // Only a moment inside the period counts; one before it says nothing about the produce.
    if (now < m_WoodPickupStartTime) {
        return;
    }
    tw::SettingsStore& settings = GetEngine().Settings();
    settings.StageString(SEEN_WOOD_SAVE_KEY, tw::FormatUtcText(now).View());
    (void)settings.CommitStaged();
}

void MainBaseController::OnApplicationPause(bool paused) {
    if (paused) {
        StoreSeen();
    }
}

void MainBaseController::OnApplicationQuit() {
    StoreSeen();
}

// Only the stored start is removed; m_WoodPickupStartTime keeps its old value until AddMaterials
// begins the next period. The deletions share one commit with the record.
void MainBaseController::ResetPickupTimer() {
    m_LeftOverWood = 0;
    tw::SettingsStore& settings = GetEngine().Settings();
    settings.StageDelete(WOOD_SAVE_KEY);
    settings.StageDelete(LEFT_OVER_WOOD_SAVE_KEY);
    PlayerData::CommitStagedWithRecord(settings);
}

// Carrying the standing amount keeps produce lost to the old capacity from appearing after the
// purchase. If 900 was produced under a capacity of 500 and the capacity rises to 700, the new
// period starts with 500, not 700. Fractions are dropped, and without a pickup nothing is carried.
void MainBaseController::ResetPickupTimerAfterUpgrade() {
    const WoodPickupObject* pickup = m_CurrentWoodPickup.Get();
    // With the record: the purchase that led here has just spent the coins.
    BeginPeriod(pickup != nullptr ? static_cast<int>(pickup->GetCurrentWoodAmount()) : 0, true);
}

// Each effect and the game manager are optional; a missing one skips only its own step.
void MainBaseController::OnDeath() {
    tw::Scene& scene = GetScene();
    const glm::vec3 at = GetTransform().Position();
    const glm::quat noRotation(1.0f, 0.0f, 0.0f, 0.0f);
    if (const tw::GameObject* fire = m_VFXFire.Root()) {
        scene.Instantiate(*fire, at, noRotation);
    }
    if (const tw::GameObject* explosion = m_VFXExplosion.Root()) {
        scene.Instantiate(*explosion, at, noRotation);
    }
    if (GameManager* game = GameManager::instance.Get()) {
        game->EndBattle(false);
    }
    BuildingControllerBase::OnDeath();
}

// Switches the visible parts and the collider, not the building's own object. The pickup's counter
// is switched separately from the pickup.
void MainBaseController::Show(bool enable) {
    SetShown(m_BaseMesh, enable);
    if (tw::Collider* collider = m_Collider.Get()) {
        collider->SetEnabled(enable);
    }
    SetShown(m_Info, enable);
    if (WoodPickupObject* pickup = m_CurrentWoodPickup.Get()) {
        pickup->GetGameObject().SetActive(enable);
        if (FloatingText* counter = pickup->m_CounterBar.Get()) {
            counter->GetGameObject().SetActive(enable);
        }
    }
    if (enable) {
        if (tw::Animator* animator = m_Animator.Get()) {
            animator->Play("Show");
        }
    }
}

// m_WoodPickupStartTime is not listed: it comes from the settings in Start or from BeginPeriod.
void MainBaseController::Reflect(tw::TypeBuilder<MainBaseController>& t) {
    t.Inherit<BuildingControllerBase>();
    // Times a level up to the cap, inside 32 bits.
    t.Field("m_HealthIncreasePerLvl", &MainBaseController::m_HealthIncreasePerLvl)
        .Range(0.0, PlayerData::LEVEL_FACTOR_LIMIT);
    t.Field("m_MaterialsPerSecondDef", &MainBaseController::m_MaterialsPerSecondDef).Range(0.0, 1e6);
    t.Field("m_MaterialsPerSecondIncreaseMultiplier",
            &MainBaseController::m_MaterialsPerSecondIncreaseMultiplier)
        .Range(0.0, 100.0);
    t.Field("m_MaterialCapacityDef", &MainBaseController::m_MaterialCapacityDef).Range(0.0, 1e9);
    t.Field("m_MaterialCapacityIncreasePerLvlMultiplier",
            &MainBaseController::m_MaterialCapacityIncreasePerLvlMultiplier)
        .Range(0.0, 100.0);
    t.Field("m_BaseUpgradePrice", &MainBaseController::m_BaseUpgradePrice).Range(0.0, 1e9);
    t.Field("m_BaseUpgradePriceMultiplier", &MainBaseController::m_BaseUpgradePriceMultiplier)
        .Range(0.0, 100.0);
    t.Field("m_CapacityUpgradePrice", &MainBaseController::m_CapacityUpgradePrice).Range(0.0, 1e9);
    t.Field("m_CapacityUpgradePriceMultiplier", &MainBaseController::m_CapacityUpgradePriceMultiplier)
        .Range(0.0, 100.0);
    t.Field("m_PF_WoodPickup", &MainBaseController::m_PF_WoodPickup);
    t.Field("m_WoodPickupSpawnPointOffset", &MainBaseController::m_WoodPickupSpawnPointOffset);
    t.Field("m_VFXFire", &MainBaseController::m_VFXFire);
    t.Field("m_VFXExplosion", &MainBaseController::m_VFXExplosion);
    t.Field("m_BaseMesh", &MainBaseController::m_BaseMesh);
    t.Field("m_Collider", &MainBaseController::m_Collider);
    t.Field("m_DefeatCameraPosition", &MainBaseController::m_DefeatCameraPosition);
    t.Field("m_Info", &MainBaseController::m_Info);
    t.Field("m_Animator", &MainBaseController::m_Animator);
    t.Field("m_CurrentWoodPickup", &MainBaseController::m_CurrentWoodPickup);
    t.Field("m_LeftOverWood", &MainBaseController::m_LeftOverWood);
}
