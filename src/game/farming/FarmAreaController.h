#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <string>

// One farm plot of the home territory: not yet for sale, for sale (the one after the owned plots), or
// owned. The game manager lays the plots out, numbers them and decides which are owned.
class FarmAreaController : public tw::Component {
public:
    tw::Ref<tw::GameObject> m_GroundParent; // the plot's ground, shown when the plot opens
    tw::Ref<tw::GameObject> m_UnlockArea;   // the purchase zone
    // Base unlock price and the growth factor of plot prices; the game manager reads both on plot 0 only.
    int m_UnlockPrice = 10;
    float m_UnlockPriceMultiplier = 1.1f;

    int m_IdExtensionsForSave = 0; // the plot number, written by the game manager
    bool m_IsUnlocked = false;     // owned and opened in this run
    bool m_CanPurchase = false;    // for sale: the purchase zone is shown
    int m_CurrentUnlockPrice = 0;  // price still to pay; may end at 0 or below

    // "FARM_PRICE_" and the plot number: the remaining price of this plot.
    std::string PLAYER_PREFS_KEY_PRICE() const;

    void Start() override;

    // The remaining price: the stored one when there is one, else price.
    void InitUnlockPrice(int price);
    void EnablePurchasingArea(bool enable);
    void Init();
    void SpawnCrops();
    void DeleteSpawnedFarms();

    static void Reflect(tw::TypeBuilder<FarmAreaController>& t);
};
