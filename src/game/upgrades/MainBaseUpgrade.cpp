/*
 * Fills the main base's upgrade panel and carries out its two purchases. UpdateInfo reads the save
 * record and the base's tuning and writes production and capacity, with next level, gain and
 * price, to the labels and buttons. A buy press goes through BuyUpgrade, which pays and raises the
 * level in the record before the callback here redraws the wood counter; then the panel is filled
 * again from the new record. No figure is cached here, so a change made elsewhere shows up at the
 * next UpdateInfo.
 */
#include "game/upgrades/MainBaseUpgrade.h"

#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/farming/MainBaseController.h"
#include "game/farming/WoodPickupObject.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "platform/core/GameObject.h"
#include "platform/text/NumberText.h"

void MainBaseUpgrade::ShowUpgradePanel(bool enable) {
    if (tw::GameObject* panel = m_UpgradesPanel.Get()) {
        panel->SetActive(enable);
    }
    if (enable) {
        UpdateInfo();
    }
}

void MainBaseUpgrade::UpdateInfo() {
    // Without the base or the save record nothing is written, so the labels keep what they showed
    // before.
    const MainBaseController* base = m_MainBaseController.Get();
    if (base == nullptr || !PlayerData::m_Player) {
        return;
    }
    const Player& player = *PlayerData::m_Player;
    // Stored levels count from 0: the record's level gives the current figure, that level plus one
    // the next, and the labels add 1, so a stored 0 reads as "(LVL 1)".
    const float production = GameProps::CalculateProgressiveFloat(
        static_cast<float>(base->m_MaterialsPerSecondDef), base->m_MaterialsPerSecondIncreaseMultiplier,
        player.m_MainBaseUpgradeLvl, 0);
    const float nextProduction = GameProps::CalculateProgressiveFloat(
        static_cast<float>(base->m_MaterialsPerSecondDef), base->m_MaterialsPerSecondIncreaseMultiplier,
        player.m_MainBaseUpgradeLvl + 1, 0);
    const int capacity = base->GetMaxCapacityCurrent();
    const int nextCapacity = GameProps::CalculateProgressiveInt(
        base->m_MaterialCapacityDef, base->m_MaterialCapacityIncreasePerLvlMultiplier,
        player.m_MainBaseCapacityLvl + 1, 0, true);
    if (tw::UIText* text = m_TextCurrentIncome.Get()) {
        text->SetText(tw::FormatFixed(production, 1) + " (LVL " +
                      tw::FormatInt(static_cast<long long>(player.m_MainBaseUpgradeLvl) + 1) + ")");
    }
    if (tw::UIText* text = m_TextCurrentCapacity.Get()) {
        text->SetText(tw::FormatInt(capacity) + " (LVL " +
                      tw::FormatInt(static_cast<long long>(player.m_MainBaseCapacityLvl) + 1) + ")");
    }
    if (Btn_Upgrade* button = m_Btn_UpgradeBase.Get()) {
        button->SetLevel(base->GetNextBaseLevel());
        // The button shows the difference, not the next total: 2.0 now and 2.5 next give "+0.5".
        button->SetBonus(nextProduction - production, "0.0");
        button->SetPrice(base->GetNextBaseCost());
    }
    if (Btn_Upgrade* button = m_Btn_UpgradeCapacity.Get()) {
        button->SetLevel(base->GetNextCapacityLevel());
        button->SetBonus(nextCapacity - capacity);
        button->SetPrice(base->GetNextCapacityCost());
    }
}

void MainBaseUpgrade::OnBaseUpgradeClicked() {
    const MainBaseController* base = m_MainBaseController.Get();
    // A missing base yields no price, so BuyUpgrade leaves the level alone and skips the callback.
    BuyUpgrade(base != nullptr ? std::optional<int>(base->GetNextBaseCost()) : std::nullopt,
               &Player::m_MainBaseUpgradeLvl, [this] { RedrawCounter(); });
    ShowUpgradePanel(true);
}

void MainBaseUpgrade::OnCapacityUpgradeClicked() {
    MainBaseController* base = m_MainBaseController.Get();
    BuyUpgrade(base != nullptr ? std::optional<int>(base->GetNextCapacityCost()) : std::nullopt,
               &Player::m_MainBaseCapacityLvl, [this, base] {
                   // No null check is needed: the callback runs only once a price was paid, and
                   // there is a price only when base was found.
                   base->ResetPickupTimerAfterUpgrade();
                   RedrawCounter();
               });
    // Runs after a refused press too; the refresh compares the prices with the wallet again.
    ShowUpgradePanel(true);
}

void MainBaseUpgrade::RedrawCounter() {
    MainBaseController* base = m_MainBaseController.Get();
    WoodPickupObject* pickup = base != nullptr ? base->m_CurrentWoodPickup.Get() : nullptr;
    if (pickup != nullptr) {
        pickup->UpdateCounter();
    }
}

void MainBaseUpgrade::Reflect(tw::TypeBuilder<MainBaseUpgrade>& t) {
    t.Field("m_MainBaseController", &MainBaseUpgrade::m_MainBaseController);
    t.Field("m_UpgradesPanel", &MainBaseUpgrade::m_UpgradesPanel);
    t.Field("m_Btn_UpgradeBase", &MainBaseUpgrade::m_Btn_UpgradeBase);
    t.Field("m_Btn_UpgradeCapacity", &MainBaseUpgrade::m_Btn_UpgradeCapacity);
    t.Field("m_TextCurrentIncome", &MainBaseUpgrade::m_TextCurrentIncome);
    t.Field("m_TextCurrentCapacity", &MainBaseUpgrade::m_TextCurrentCapacity);
    t.Method("OnBaseUpgradeClicked", &MainBaseUpgrade::OnBaseUpgradeClicked);
    t.Method("OnCapacityUpgradeClicked", &MainBaseUpgrade::OnCapacityUpgradeClicked);
}
