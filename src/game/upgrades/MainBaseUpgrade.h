#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/ui/UiComponents.h"

class Btn_Upgrade;
class MainBaseController;

// The main base's panel: its production and its capacity, and the purchases that raise them. Every figure
// comes from the main base's tuning and the save record.
class MainBaseUpgrade : public tw::Component {
public:
    tw::Ref<MainBaseController> m_MainBaseController;
    tw::Ref<tw::GameObject> m_UpgradesPanel;
    tw::Ref<Btn_Upgrade> m_Btn_UpgradeBase;
    tw::Ref<Btn_Upgrade> m_Btn_UpgradeCapacity;
    tw::Ref<tw::UIText> m_TextCurrentIncome;
    tw::Ref<tw::UIText> m_TextCurrentCapacity;

    virtual void ShowUpgradePanel(bool enable);
    void UpdateInfo();
    // Keeps the production period: what is pending is valued at the new rate.
    void OnBaseUpgradeClicked();
    // Keeps what was gathered as a carried-over amount and restarts the period now.
    void OnCapacityUpgradeClicked();

    static void Reflect(tw::TypeBuilder<MainBaseUpgrade>& t);

private:
    void RedrawCounter();
};
