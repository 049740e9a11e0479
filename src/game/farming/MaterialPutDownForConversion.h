#pragma once

#include "game/farming/PickupObjectBase.h"
#include "platform/core/Routine.h"

// A bag of material handed in at the coin exchange, flying from the army to the exchange's pile. Characters
// cannot collect it: only the exchange's arrival volume reacts, and collecting it does nothing.
class MaterialPutDownForConversion : public PickupObjectBase {
public:
    float m_FlyingSpeed = 1.0f;
    float m_DelayTillFlying = 1.0f;
    glm::vec3 m_TargetOffset{0.0f};
    // Set by whoever spawns the bag.
    tw::Ref<tw::GameObject> m_Destination;

    static constexpr const char* CONVERSION_AREA_TAG = "CoinConversionArea";

    void Start() override { OnFirstFrame(); }
    void OnObjectPickup() override {}

    // Waits, then flies with growing speed until it is within 1 unit: effect, and the bag is gone.
    tw::Routine LerpToDestination();

    static void Reflect(tw::TypeBuilder<MaterialPutDownForConversion>& t);

protected:
    void OnPickupTriggerEnter(tw::Collider& other) override;
    virtual void OnFirstFrame();
};
