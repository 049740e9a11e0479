#pragma once

#include "game/farming/PickupObjectBase.h"
#include "platform/core/Routine.h"

#include <cstdint>

// A coin dropped by a fallen enemy. Touched, it flies to the leader, is credited and goes back to the pool;
// one left lying when the battle ends flies home by itself.
class GoldPickupObject : public PickupObjectBase {
public:
    int m_AmountToAdd = 1;
    float m_FlyingSpeed = 1.0f;
    bool m_AutoCollectAtEnd = true;
    std::int64_t m_VibrationStrength = 30; // milliseconds, on arrival
    bool m_IsFlying = false;

    void Update() override;
    void OnObjectPickup() override;

    tw::Routine LerpToPlayer();

    static void Reflect(tw::TypeBuilder<GoldPickupObject>& t);
};
