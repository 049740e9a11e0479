#include "game/farming/MaterialPickupObject.h"

#include "game/army/PlayerController.h"
#include "game/core/PlayerData.h"
#include "game/core/Wallet.h"
#include "game/farming/GainsText.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/random/Random.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {

const CharController* Leader() {
    const PlayerController* army = PlayerController::instance.Get();
    return army != nullptr ? army->GetFirstCharacter() : nullptr;
}

} // namespace

void MaterialPickupObject::Start() {
    m_Rigidbody = GetGameObject().GetComponent<tw::Rigidbody>();
    tw::Random& random = GetEngine().GetRandom();
    // Drawn in this order, so a seed throws the same way everywhere.
    const float x = random.Range(m_ForceXRange.x, m_ForceXRange.y);
    const float y = random.Range(m_ForceYRange.x, m_ForceYRange.y);
    const float z = random.Range(m_ForceZRange.x, m_ForceZRange.y);
    if (tw::Rigidbody* body = m_Rigidbody.Get()) {
        body->AddImpulse(glm::vec3(x, y, z));
        body->SetAngularVelocity(glm::vec3(x, y, z)); // tumbles as it flies out
    }
    StartCoroutine<&MaterialPickupObject::IE_MoveToPlayer>();
}

tw::Routine MaterialPickupObject::IE_MoveToPlayer() {
    co_await tw::WaitForSeconds(m_DelayTillPickup);
    if (tw::Rigidbody* body = m_Rigidbody.Get()) {
        body->SetKinematic(true);
    }
    if (tw::Collider* collider = GetGameObject().GetComponent<tw::Collider>()) {
        collider->SetEnabled(false);
    }
    tw::Transform& transform = GetTransform();
    // With no leader to fly to, the material is credited at once, as a coin is.
    if (const CharController* leader = Leader()) {
        glm::vec3 target = leader->GetTransform().Position() + m_TargetOffset;
        float d = glm::distance(transform.Position(), target);
        float t = 0.0f;
        while (t < m_FlyingTime) {
            leader = Leader();
            if (leader == nullptr) {
                break;
            }
            target = leader->GetTransform().Position() + m_TargetOffset;
            t += GetEngine().GetTime().DeltaTime();
            // The leader may walk away meanwhile: the remaining way never shrinks below the way left.
            d = std::max(d, glm::distance(transform.Position(), target));
            const glm::vec3 away = 100.0f * (target - transform.Position());
            const glm::vec3 u = glm::length(away) < 0.00001f ? glm::vec3(0.0f) : glm::normalize(away);
            transform.SetPosition(target - u * (d - d * t / m_FlyingTime));
            co_await tw::WaitForEndOfFrame();
        }
    }
    Arrive();
}

void MaterialPickupObject::Credit() {
    if (m_IsCredited) {
        return;
    }
    m_IsCredited = true;
    // The record first: the bag count is stored together with the record text as it is then.
    Wallet::PickUpMaterial(m_AmountToAdd);
    if (PlayerController* army = PlayerController::instance.Get()) {
        army->EnableBagOnSnake(true);
    }
}

void MaterialPickupObject::Arrive() {
    const glm::vec3 position = GetTransform().Position();
    tw::Scene& scene = GetScene();
    if (const tw::GameObject* effect = m_VFXPickUp.Root()) {
        scene.Instantiate(*effect, position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    Credit();
    ShowGainsText(&GameUIController::m_PFResourcesGainTxt, position, m_AmountToAdd);
    scene.Destroy(GetGameObject());
}

// The crop is stored as harvested the moment it is cut; material still in the air would be lost with the
// app. It is credited now and saved with the record.
void MaterialPickupObject::OnApplicationPause(bool paused) {
    if (paused && !m_IsCredited) {
        Credit();
        PlayerData::Save();
    }
}

void MaterialPickupObject::OnApplicationQuit() {
    if (!m_IsCredited) {
        Credit();
        PlayerData::Save();
    }
}

void MaterialPickupObject::Reflect(tw::TypeBuilder<MaterialPickupObject>& t) {
    t.Field("m_VFXPickUp", &MaterialPickupObject::m_VFXPickUp);
    t.Field("m_AmountToAdd", &MaterialPickupObject::m_AmountToAdd).Range(0.0, 1e9);
    t.Field("m_FlyingTime", &MaterialPickupObject::m_FlyingTime).Range(0.001, 3600.0);
    t.Field("m_DelayTillPickup", &MaterialPickupObject::m_DelayTillPickup).Range(0.0, 3600.0);
    t.Field("m_ForceXRange", &MaterialPickupObject::m_ForceXRange);
    t.Field("m_ForceYRange", &MaterialPickupObject::m_ForceYRange);
    t.Field("m_ForceZRange", &MaterialPickupObject::m_ForceZRange);
    t.Field("m_TargetOffset", &MaterialPickupObject::m_TargetOffset);
    t.Field("m_IsCredited", &MaterialPickupObject::m_IsCredited);
}
