#pragma once

#include "game/farming/PlayerPickupObject.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"

#include <glm/vec3.hpp>

// A cannon by the battle field. From the start of a battle until the scene is loaded again it throws a
// recruit onto the field after every random pause.
class CannonController : public tw::Component {
public:
    tw::Template<PlayerPickupObject> m_PF_PlayerPickup; // its root carries the rigid body the throw pushes
    float m_MinFireRate = 5.0f;                         // shortest pause between throws, seconds
    float m_MaxFireRate = 15.0f;                        // longest pause
    float m_ThrowForce = 10.0f;
    tw::Ref<tw::GameObject> m_ThrowPoint; // where the recruit appears; it flies along its forward axis
    tw::Template<> m_VFXCannon;           // optional muzzle effect
    glm::vec3 m_Offset{0.0f};             // of the muzzle effect from the throw point, world axes
    float m_Lifetime = 1.0f;              // of the muzzle effect

    void EnableCannon(bool _Status);
    tw::Routine IE_Throw();
    void ThrowPlayerPickup();

    static void Reflect(tw::TypeBuilder<CannonController>& t);
};
