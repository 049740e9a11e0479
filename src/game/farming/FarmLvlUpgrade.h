#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/ui/UiComponents.h"

class Btn_Upgrade;
class FarmAreaController;

// The farm panel: the material a crop gives now, and the farm level purchase that raises it (and, every
// few levels, changes the crops). Also an unlock action that sells a plot at its base price.
class FarmLvlUpgrade : public tw::Component {
public:
    tw::Ref<tw::GameObject> m_UpgradesPanel;
    tw::Ref<tw::UIText> m_TextCurrentRes;
    tw::Ref<Btn_Upgrade> m_BtnFarmUpgrade;
    int m_UpgradeStartingPrice = 0;
    float m_UpgradePriceMultiplierPerLvl = 1.0f;
    // The plot the unlock action sells; the farm zone clears it whenever the leader walks in.
    tw::Ref<FarmAreaController> m_FarmAreaController;

    // The tutorial step that buying a plot ends.
    static constexpr int TUTORIAL_FARM_STEP = 0;

    // The shown number of the current farm level (levels count from 1).
    int GetNextFarmLvl() const;
    // The material one crop gives at a farm level, with the crop of that level's tier.
    int MaterialAtLevel(int farmLevel) const;
    // The price of the next farm level: the starting price for the first purchase.
    int GetNextLevelPrice() const;

    void ShowUpgradePanel(bool enable);
    void OnFarmUpgradeClicked();
    void OnUnlockFarmClicked();

    static void Reflect(tw::TypeBuilder<FarmLvlUpgrade>& t);

private:
    void Refresh();
    // Whether the tutorial is running and at this step.
    static bool TutorialAt(int step);
    static void EndTutorialStep();
};
