#pragma once

#include "game/farming/GoldPickupObject.h"
#include "game/farming/PickupObjectBase.h"
#include "game/farming/PlayerPickupObject.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <string_view>
#include <vector>

// Hands out coins and recruits for reuse: a collected one goes back inactive and is taken again by the next
// taker, so the field does not copy a new coin for every fallen enemy.
class ObjectPoolController : public tw::Component {
public:
    inline static tw::Ref<ObjectPoolController> instance;

    tw::Template<GoldPickupObject> m_GoldPickupTemplate;
    tw::Template<PlayerPickupObject> m_PlayerPickupTemplate;
    // Made anew with every scene load: room from the block lists.
    tw::BlockVector<tw::Ref<PickupObjectBase>> m_AvailableGoldPickup;
    tw::BlockVector<tw::Ref<PickupObjectBase>> m_AvailablePlayerPickup;

    void Awake() override;

    // The caller places and activates what it gets; none only without a template.
    PickupObjectBase* GetGoldPickup();
    PickupObjectBase* GetPlayerPickup();

    static void Reflect(tw::TypeBuilder<ObjectPoolController>& t);

private:
    friend struct ObjectPoolTestAccess;

    PickupObjectBase* Take(tw::BlockVector<tw::Ref<PickupObjectBase>>& available, std::string_view type);
    // A new copy at the template's own place, with no parent: a coin for "Gold", a recruit for anything else.
    PickupObjectBase* InstantiatePickup(std::string_view _Type);
};
