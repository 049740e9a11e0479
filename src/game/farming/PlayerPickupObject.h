#pragma once

#include "game/farming/PickupObjectBase.h"

#include <cstdint>

namespace tw {
class Animator;
}

// A recruit thrown onto the field: it lands, stands up, turns to face the leader after a while and joins the
// army when a character walks into it. An army with no room leaves it standing and says so once.
class PlayerPickupObject : public PickupObjectBase {
public:
    tw::Ref<tw::Animator> m_Animator;
    int m_AmountToAdd = 1;
    float m_DelayTillCanLook = 4.0f;
    tw::Ref<tw::Collider> m_Collider; // solid while flying and landing
    tw::Ref<tw::Collider> m_Trigger;  // collected through it once landed
    bool m_HasHitGround = false;
    bool m_CanLookToPlayer = false;
    bool m_CanShowFull = true;

    static constexpr const char* GROUND_LAYER = "Ground";

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const tw::Collision& collision) override;
    void OnCollisionExit(const tw::Collision& collision) override;
    void OnObjectPickup() override;

    void CanLook();

    static void Reflect(tw::TypeBuilder<PlayerPickupObject>& t);
};
