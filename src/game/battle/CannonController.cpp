/*
 * Throws recruits onto the field at random intervals while the cannon is enabled. EnableCannon
 * starts or stops the IE_Throw loop, which waits and then calls ThrowPlayerPickup, and that places
 * a recruit at the throw point, pushes it forward and adds a muzzle effect.
 */
#include "game/battle/CannonController.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "platform/random/Random.h"

#include <glm/gtc/quaternion.hpp>

void CannonController::EnableCannon(bool _Status) {
    if (_Status) {
        StartCoroutine<&CannonController::IE_Throw>();
    } else {
        StopCoroutine<&CannonController::IE_Throw>();
    }
}

// The loop has no exit of its own and runs until EnableCannon(false) stops it. Each round draws a
// new pause, so limits of 2 and 5 give gaps of 2 to 5 seconds.
tw::Routine CannonController::IE_Throw() {
    for (;;) {
        // Both bounds included: the first throw comes one whole pause after the battle begins.
        co_await tw::WaitForSeconds(GetEngine().GetRandom().Range(m_MinFireRate, m_MaxFireRate));
        ThrowPlayerPickup();
    }
}

void CannonController::ThrowPlayerPickup() {
    const tw::GameObject* recruit = m_PF_PlayerPickup.Root();
    const tw::GameObject* point = m_ThrowPoint.Get();
    // Without a recruit or a throw point the muzzle effect is left out too; the loop simply goes
    // on to its next pause.
    if (recruit == nullptr || point == nullptr) {
        return;
    }
    tw::Scene& scene = GetScene();
    const tw::Transform& from = point->GetTransform();
    // A new copy every time, not one from the pool: it has to fly from here.
    tw::GameObject& copy = scene.Instantiate(*recruit, from.Position(), from.Rotation());
    // A recruit without a body gets no push, but it stays in the scene and the muzzle effect still
    // plays.
    if (tw::Rigidbody* body = copy.GetComponentInChildren<tw::Rigidbody>(true)) {
        body->AddImpulse(from.Forward() * m_ThrowForce);
    }
    if (const tw::GameObject* effect = m_VFXCannon.Root()) {
        tw::GameObject& muzzle =
            scene.Instantiate(*effect, from.Position() + m_Offset, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        scene.Destroy(muzzle, m_Lifetime);
    }
}

void CannonController::Reflect(tw::TypeBuilder<CannonController>& t) {
    t.Field("m_PF_PlayerPickup", &CannonController::m_PF_PlayerPickup);
    t.Field("m_MinFireRate", &CannonController::m_MinFireRate).Range(0.0, 3600.0);
    t.Field("m_MaxFireRate", &CannonController::m_MaxFireRate).Range(0.0, 3600.0);
    t.Field("m_ThrowForce", &CannonController::m_ThrowForce);
    t.Field("m_ThrowPoint", &CannonController::m_ThrowPoint);
    t.Field("m_VFXCannon", &CannonController::m_VFXCannon);
    t.Field("m_Offset", &CannonController::m_Offset);
    t.Field("m_Lifetime", &CannonController::m_Lifetime).Range(0.0, 3600.0);
    t.Method("ThrowPlayerPickup", &CannonController::ThrowPlayerPickup);
}
