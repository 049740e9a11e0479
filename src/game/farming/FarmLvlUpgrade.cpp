/*
 * Drives the farm panel and its two purchases, a farm level and a plot. The figures are worked out
 * afresh from the player's farm level and the first plot's settings at each refresh, so nothing
 * here has to be kept in step after a purchase. Both click handlers pass BuyUpgrade() a price, the
 * player counter to raise and a callback that lets the game manager update the plots, then
 * normally show the panel again with new figures.
 */
#include "game/farming/FarmLvlUpgrade.h"

#include "game/core/GameManager.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmController.h"
#include "game/farming/MaterialPickupObject.h"
#include "game/tutorial/TutorialController.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "platform/core/GameObject.h"
#include "platform/text/NumberText.h"

#include <algorithm>

namespace {

// The stored level counts from 0, which also stands in when there is no player.
int FarmLevel() {
    return PlayerData::m_Player ? PlayerData::m_Player->m_FarmLvl : 0;
}

// The panel takes crop templates, tier size and growth from this plot alone, so its figures fit
// the other plots only where those are set alike.
const FarmAreaController* FirstPlot() {
    const GameManager* game = GameManager::instance.Get();
    if (game == nullptr || game->m_FarmAreaController.empty()) {
        return nullptr;
    }
    return game->m_FarmAreaController.front().Get();
}

} // namespace

int FarmLvlUpgrade::GetNextFarmLvl() const {
    return FarmLevel() + 1;
}

// Reads the amount from the crop's template, without spawning anything. The growth must match
// FarmController::ResourceAmount(), or the panel would promise something other than what a harvest
// gives. With 5 levels per tier, level 4 is the first crop grown four times and level 5 the second
// crop ungrown. A missing plot, crop or material gives 0.
int FarmLvlUpgrade::MaterialAtLevel(int farmLevel) const {
    const FarmAreaController* plot = FirstPlot();
    if (plot == nullptr) {
        return 0;
    }
    const FarmController* crop = plot->GetFarmToSpawn(farmLevel).Get();
    const MaterialPickupObject* material = crop != nullptr ? crop->m_PickupObject.Get() : nullptr;
    if (material == nullptr) {
        return 0;
    }
    const int tier = std::max(1, plot->m_FarmVusualChangeLvlRequirement);
    return GameProps::CalculateProgressiveInt(material->m_AmountToAdd, plot->m_ResourceAmountMultiplier,
                                              farmLevel % tier, 0, false);
}

int FarmLvlUpgrade::GetNextLevelPrice() const {
    // At farm level 0 the level passed is 1, the same as the base level after it, so the first
    // purchase costs the starting price.
    return GameProps::CalculateProgressiveInt(m_UpgradeStartingPrice, m_UpgradePriceMultiplierPerLvl,
                                              FarmLevel() + 1, 1, true);
}

void FarmLvlUpgrade::ShowUpgradePanel(bool enable) {
    if (tw::GameObject* panel = m_UpgradesPanel.Get()) {
        panel->SetActive(enable);
    }
    if (enable) {
        Refresh();
    }
}

void FarmLvlUpgrade::Refresh() {
    const int level = FarmLevel();
    const int now = MaterialAtLevel(level);
    // The next level's amount with the next level's crop: at the end of a tier the purchase moves to the
    // next tier's crop, and so does the bonus shown.
    const int next = MaterialAtLevel(level + 1);
    if (tw::UIText* text = m_TextCurrentRes.Get()) {
        text->SetText(tw::FormatInt(now) + " (LVL " + tw::FormatInt(GetNextFarmLvl()) + ")");
    }
    if (Btn_Upgrade* button = m_BtnFarmUpgrade.Get()) {
        // The text shows the current level and the button the one being bought: at stored level 0
        // they read 1 and 2.
        button->SetLevel(GetNextFarmLvl() + 1);
        button->SetBonus(next - now);
        button->SetPrice(GetNextLevelPrice());
    }
}

void FarmLvlUpgrade::OnFarmUpgradeClicked() {
    // The price is worked out before the purchase raises the level. The result is not looked at,
    // because the panel is refreshed either way.
    BuyUpgrade(GetNextLevelPrice(), &Player::m_FarmLvl, [] {
        if (GameManager* game = GameManager::instance.Get()) {
            game->UpdateFarmsOnUpgrade();
        }
    });
    ShowUpgradePanel(true);
}

void FarmLvlUpgrade::OnUnlockFarmClicked() {
    const FarmAreaController* plot = m_FarmAreaController.Get();
    if (plot == nullptr) {
        return;
    }
    const bool paid = BuyUpgrade(plot->m_UnlockPrice, &Player::m_FarmSize, [] {
        if (GameManager* game = GameManager::instance.Get()) {
            game->CheckFarmAreaUnlocks();
        }
    });
    if (paid) {
        // Ending the tutorial step also closes the panel, and the return keeps the call below from
        // opening it again. An unpaid attempt, or a purchase at another time, leaves the panel
        // open with fresh figures.
        if (TutorialAt(TUTORIAL_FARM_STEP)) {
            EndTutorialStep();
            if (tw::GameObject* panel = m_UpgradesPanel.Get()) {
                panel->SetActive(false);
            }
            return;
        }
    }
    ShowUpgradePanel(true);
}

bool FarmLvlUpgrade::TutorialAt(int step) {
    return TutorialController::IsAtStep(step);
}

void FarmLvlUpgrade::EndTutorialStep() {
    if (TutorialController* tutorial = TutorialController::m_Instance.Get()) {
        tutorial->EndStep();
    }
}

// The registered names are separate strings, so renaming a member in C++ does not change them.
void FarmLvlUpgrade::Reflect(tw::TypeBuilder<FarmLvlUpgrade>& t) {
    t.Field("m_UpgradesPanel", &FarmLvlUpgrade::m_UpgradesPanel);
    t.Field("m_TextCurrentRes", &FarmLvlUpgrade::m_TextCurrentRes);
    t.Field("m_BtnFarmUpgrade", &FarmLvlUpgrade::m_BtnFarmUpgrade);
    t.Field("m_UpgradeStartingPrice", &FarmLvlUpgrade::m_UpgradeStartingPrice).Range(0.0, 2e9);
    t.Field("m_UpgradePriceMultiplierPerLvl", &FarmLvlUpgrade::m_UpgradePriceMultiplierPerLvl)
        .Range(0.0, 1000.0);
    t.Field("m_FarmAreaController", &FarmLvlUpgrade::m_FarmAreaController);
    t.Method("OnFarmUpgradeClicked", &FarmLvlUpgrade::OnFarmUpgradeClicked);
    t.Method("OnUnlockFarmClicked", &FarmLvlUpgrade::OnUnlockFarmClicked);
}
