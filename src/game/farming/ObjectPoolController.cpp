/*
 * Keeps one queue of collected coins and one of collected recruits and hands out the oldest entry,
 * copying a template only when the queue has no living one left. A recruit appends itself to its
 * queue when collected, and Take removes an entry before returning it.
 */
#include "game/farming/ObjectPoolController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

void ObjectPoolController::Awake() {
    instance = this;
}

PickupObjectBase* ObjectPoolController::GetGoldPickup() {
    return Take(m_AvailableGoldPickup, "Gold");
}

PickupObjectBase* ObjectPoolController::GetPlayerPickup() {
    return Take(m_AvailablePlayerPickup, "Player");
}

// Each entry is erased before it is tested, so the loop ends and nothing is handed out twice. From
// a queue of a gone object, A and B, it returns A and leaves B.
PickupObjectBase* ObjectPoolController::Take(tw::BlockVector<tw::Ref<PickupObjectBase>>& available,
                                             std::string_view type) {
    // Entries whose object has gone (a scene reload, a pre-filled entry destroyed) are dropped on the way.
    while (!available.empty()) {
        PickupObjectBase* pickup = available.front().Get();
        available.erase(available.begin());
        if (pickup != nullptr) {
            return pickup;
        }
    }
    return InstantiatePickup(type);
}

// The new copy is not entered in a queue here; it joins one only once collected.
PickupObjectBase* ObjectPoolController::InstantiatePickup(std::string_view _Type) {
    const tw::GameObject* source =
        _Type == "Gold" ? m_GoldPickupTemplate.Root() : m_PlayerPickupTemplate.Root();
    if (source == nullptr) {
        return nullptr;
    }
    tw::GameObject& copy = GetScene().Instantiate(*source);
    return copy.GetComponent<PickupObjectBase>();
}

void ObjectPoolController::Reflect(tw::TypeBuilder<ObjectPoolController>& t) {
    t.Field("m_GoldPickupTemplate", &ObjectPoolController::m_GoldPickupTemplate);
    t.Field("m_PlayerPickupTemplate", &ObjectPoolController::m_PlayerPickupTemplate);
    t.Field("m_AvailableGoldPickup", &ObjectPoolController::m_AvailableGoldPickup);
    t.Field("m_AvailablePlayerPickup", &ObjectPoolController::m_AvailablePlayerPickup);
}
