#pragma once

#include "game/farming/PickupObjectBase.h"
#include "game/presentation/FloatingText.h"

class MainBaseController;

// The main base's produce, lying in front of it with a counter of the amount over the capacity. The army
// collects it once its delay has passed, during gathering only: the material, a few bags, and a new period.
class WoodPickupObject : public PickupObjectBase {
public:
    float m_DelayTime = 0.0f;
    int m_BagsToAdd = 5;
    tw::Ref<MainBaseController> m_MainBaseController; // written by the base right after spawning
    tw::Ref<FloatingText> m_CounterBar;
    bool m_CanBePickedUp = false;
    float _CurrentWoodAmount = 0.0f;

    float GetCurrentWoodAmount() const { return _CurrentWoodAmount; }
    // Also redraws the counter.
    void SetCurrentWoodAmount(float amount);

    void Start() override;
    void EnablePickUp();
    // "37/100": the amount to the nearest whole number (halves away from zero), the capacity.
    void UpdateCounter();
    void OnObjectPickup() override;

    static void Reflect(tw::TypeBuilder<WoodPickupObject>& t);
};
