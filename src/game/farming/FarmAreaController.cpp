#include "game/farming/FarmAreaController.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/text/NumberText.h"

std::string FarmAreaController::PLAYER_PREFS_KEY_PRICE() const {
    return "FARM_PRICE_" + tw::FormatInt(m_IdExtensionsForSave);
}

void FarmAreaController::Start() {
    if (!m_CanPurchase && m_UnlockArea) {
        m_UnlockArea->SetActive(false);
    }
}

void FarmAreaController::InitUnlockPrice(int price) {
    // A key stored with the other kind reads as the default, the same as no key.
    m_CurrentUnlockPrice = GetEngine().Settings().GetInt(PLAYER_PREFS_KEY_PRICE(), price);
    // The price label comes with FarmUnlock_UI and the HUD: once, spawn m_PF_FarmUnlockInfo under
    // GameUIController's m_WorldCanvas, SetPrice(m_CurrentUnlockPrice), place it at the plot's position +
    // m_UnlockInfoOffset and show it exactly when m_CanPurchase.
}

void FarmAreaController::EnablePurchasingArea(bool enable) {
    m_CanPurchase = enable;
    if (m_UnlockArea) {
        m_UnlockArea->SetActive(enable);
    }
    // And the price label (m_FarmUnlockUI), if it exists, shown exactly when enable.
}

void FarmAreaController::Init() {
    // Minimal until the crops exist: the ground shows. Still to come: the fill bar, the last harvest moment,
    // the level-scaled regrow time, and IE_Init ("Farm_Grow", the delay, SpawnCrops).
    EnablePurchasingArea(false);
    if (m_GroundParent) {
        m_GroundParent->SetActive(true);
    }
}

void FarmAreaController::SpawnCrops() {
    // Empty until the crops (FarmController) exist: one crop per spawn point for the farm level.
}

void FarmAreaController::DeleteSpawnedFarms() {
    // Empty until the crops (FarmController) exist: destroys every crop of m_SpawnedFarms.
}

void FarmAreaController::Reflect(tw::TypeBuilder<FarmAreaController>& t) {
    t.Field("m_GroundParent", &FarmAreaController::m_GroundParent);
    t.Field("m_UnlockArea", &FarmAreaController::m_UnlockArea);
    t.Field("m_UnlockPrice", &FarmAreaController::m_UnlockPrice);
    t.Field("m_UnlockPriceMultiplier", &FarmAreaController::m_UnlockPriceMultiplier);
    t.Field("m_IdExtensionsForSave", &FarmAreaController::m_IdExtensionsForSave);
    t.Field("m_IsUnlocked", &FarmAreaController::m_IsUnlocked);
    t.Field("m_CanPurchase", &FarmAreaController::m_CanPurchase);
    t.Field("m_CurrentUnlockPrice", &FarmAreaController::m_CurrentUnlockPrice);
}
