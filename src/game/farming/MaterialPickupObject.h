#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace tw {
class Rigidbody;
}

// Material thrown out by a harvested crop: it tumbles out, falls for a moment, then homes in on the leader
// and is credited to the carried material, giving one more character a bag.
class MaterialPickupObject : public tw::Component {
public:
    tw::Template<> m_VFXPickUp; // optional; the copy must end itself
    int m_AmountToAdd = 1;      // the crop sets it right after spawning
    float m_FlyingTime = 1.0f;
    float m_DelayTillPickup = 1.0f;
    // Bounds of the launch impulse per world axis, both ends included.
    glm::vec2 m_ForceXRange{0.0f};
    glm::vec2 m_ForceYRange{0.0f};
    glm::vec2 m_ForceZRange{0.0f};
    glm::vec3 m_TargetOffset{0.0f};
    // Credited ahead of its arrival because the app paused or quit while it flew; the arrival then only
    // shows itself.
    bool m_IsCredited = false;

    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    tw::Routine IE_MoveToPlayer();

    static void Reflect(tw::TypeBuilder<MaterialPickupObject>& t);

private:
    // The material, the bag and the counter; once only.
    void Credit();
    void Arrive();

    tw::Ref<tw::Rigidbody> m_Rigidbody;
};
