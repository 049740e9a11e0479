/*
 * Turns a trigger contact with an object tagged as player into a collection. The contact handler
 * calls the virtual OnObjectPickup, so derived kinds can refuse or extend it and call this version
 * to finish.
 */
#include "game/farming/PickupObjectBase.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"

#include <glm/gtc/quaternion.hpp>

void PickupObjectBase::OnObjectPickup() {
    if (const tw::GameObject* effect = m_VFXPickUp.Root()) {
        tw::Scene& scene = GetScene();
        tw::GameObject& copy = scene.Instantiate(*effect, GetTransform().Position() + m_VFXOffset,
                                                 glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        // The effect is an object of its own with its own timer, because the pickup is put away at
        // once.
        scene.Destroy(copy, m_VFXLifeTime);
    }
    // Deactivated, not destroyed: kinds that are not reused destroy themselves after this call.
    GetGameObject().SetActive(false);
}

void PickupObjectBase::OnPickupTriggerEnter(tw::Collider& other) {
    if (other.GetGameObject().CompareTag(PLAYER_TAG)) {
        OnObjectPickup();
    }
}

void PickupObjectBase::Reflect(tw::TypeBuilder<PickupObjectBase>& t) {
    t.Field("m_VFXPickUp", &PickupObjectBase::m_VFXPickUp);
    t.Field("m_VFXOffset", &PickupObjectBase::m_VFXOffset);
    t.Field("m_VFXLifeTime", &PickupObjectBase::m_VFXLifeTime).Range(0.0, 3600.0);
}
