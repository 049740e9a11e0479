/*
 * Flies a put-down bag to its destination and then removes it. Start goes through OnFirstFrame to
 * the flight coroutine, which waits, closes in a step per frame and ends with the base class's
 * collection effect. The trigger path is separate and leads to an empty override, so the flight
 * alone decides when the bag goes.
 */
#include "game/farming/MaterialPutDownForConversion.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"

#include <algorithm>
#include <glm/geometric.hpp>

void MaterialPutDownForConversion::OnFirstFrame() {
    StartCoroutine<&MaterialPutDownForConversion::LerpToDestination>();
}

void MaterialPutDownForConversion::OnPickupTriggerEnter(tw::Collider& other) {
    if (other.GetGameObject().CompareTag(CONVERSION_AREA_TAG)) {
        OnObjectPickup();
    }
}

tw::Routine MaterialPutDownForConversion::LerpToDestination() {
    // A local copy, so the growth during the flight leaves the field as it was set.
    float speed = m_FlyingSpeed;
    co_await tw::WaitForSeconds(m_DelayTillFlying);
    tw::Transform& transform = GetTransform();
    // A destination that is gone ends the flight where the bag is.
    for (const tw::GameObject* destination = m_Destination.Get(); destination != nullptr;
         destination = m_Destination.Get()) {
        const glm::vec3 target = destination->GetTransform().Position() + m_TargetOffset;
        if (glm::distance(transform.Position(), target) <= 1.0f) {
            break;
        }
        const float dt = GetEngine().GetTime().DeltaTime();
        // Each frame covers a share of the remaining distance: speed 2 and a frame of 0.02 s give
        // 4 percent. The clamp keeps a long frame from overshooting.
        transform.SetPosition(glm::mix(transform.Position(), target, std::clamp(dt * speed, 0.0f, 1.0f)));
        speed += dt;
        co_await tw::WaitForEndOfFrame();
    }
    // Called by its class name because the override here is empty; a plain call would show no
    // effect.
    PickupObjectBase::OnObjectPickup();
    GetScene().Destroy(GetGameObject());
}

void MaterialPutDownForConversion::Reflect(tw::TypeBuilder<MaterialPutDownForConversion>& t) {
    t.Inherit<PickupObjectBase>();
    t.Field("m_FlyingSpeed", &MaterialPutDownForConversion::m_FlyingSpeed).Range(0.0, 1e6);
    t.Field("m_DelayTillFlying", &MaterialPutDownForConversion::m_DelayTillFlying).Range(0.0, 3600.0);
    t.Field("m_TargetOffset", &MaterialPutDownForConversion::m_TargetOffset);
    t.Field("m_Destination", &MaterialPutDownForConversion::m_Destination);
}
