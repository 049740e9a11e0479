#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <glm/vec3.hpp>

namespace tw {
class Collider;
}

// Something the army collects by walking into it. Each kind decides what collecting does; the base shows
// the collection effect and puts the pickup away (deactivated, so a pooled pickup can be handed out again).
class PickupObjectBase : public tw::Component {
public:
    tw::Template<> m_VFXPickUp; // optional
    glm::vec3 m_VFXOffset{0.0f};
    float m_VFXLifeTime = 1.0f;

    static constexpr const char* PLAYER_TAG = "Player";

    void OnTriggerEnter(tw::Collider& other) override { OnPickupTriggerEnter(other); }

    // The effect at the pickup's position plus m_VFXOffset, then the pickup's object is deactivated.
    virtual void OnObjectPickup();

    static void Reflect(tw::TypeBuilder<PickupObjectBase>& t);

protected:
    // Collects the pickup when an army character walks into it.
    virtual void OnPickupTriggerEnter(tw::Collider& other);
};
