/*
 * A recruit lying in the field: it lands, stands up, turns to the leader and joins the army when
 * walked into. Landing swaps the solid collider for the trigger and, after a delay, lets Update
 * turn it. Collecting adds as many characters as there is room for, queues the object in
 * ObjectPoolController and deactivates it; with no room it stays where it is. The flags set on
 * landing are cleared on collection, because the same object is used again.
 */
#include "game/farming/PlayerPickupObject.h"

#include "game/army/PlayerController.h"
#include "game/core/Vibration.h"
#include "game/core/VibrationStrength.h"
#include "game/farming/GainsText.h"
#include "game/farming/ObjectPoolController.h"
#include "game/presentation/GameUIController.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

namespace {

const int STAND_UP = tw::Animator::StringToHash("StandUp");

void SetColliderEnabled(const tw::Ref<tw::Collider>& collider, bool enabled) {
    if (tw::Collider* c = collider.Get()) {
        c->SetEnabled(enabled);
    }
}

} // namespace

// The trigger stays off until OnCollisionEnter sees the ground, so the recruit is not collected
// through it before landing.
void PlayerPickupObject::Start() {
    SetColliderEnabled(m_Trigger, false);
}

void PlayerPickupObject::Update() {
    if (!m_CanLookToPlayer) {
        return;
    }
    const PlayerController* army = PlayerController::instance.Get();
    const CharController* leader = army != nullptr ? army->GetFirstCharacter() : nullptr;
    if (leader == nullptr) {
        return; // keeps its orientation
    }
    tw::Transform& transform = GetTransform();
    const glm::vec3 target = leader->GetTransform().Position();
    // At the leader's own position there is no direction to look in.
    if (glm::distance(target, transform.Position()) > 1e-5f) {
        transform.LookAt(target);
    }
}

// Contacts with layers other than the ground are ignored, so bumping into something else does not
// count as landing.
void PlayerPickupObject::OnCollisionEnter(const tw::Collision& collision) {
    if (collision.gameObject == nullptr ||
        collision.gameObject->Layer() != GetEngine().Layers().NameToLayer(GROUND_LAYER)) {
        return;
    }
    if (tw::LogsDebug()) {
        tw::LogDebug("On Ground hit: " + collision.gameObject->Name());
    }
    if (tw::Animator* animator = m_Animator.Get()) {
        animator->SetTrigger(STAND_UP);
    }
    m_HasHitGround = true;
    if (tw::Rigidbody* body = GetGameObject().GetComponent<tw::Rigidbody>()) {
        // The body must be kinematic before its solid collider goes off, or it would fall through
        // the ground.
        body->SetKinematic(true);
    }
    Invoke<&PlayerPickupObject::CanLook>(m_DelayTillCanLook);
    SetColliderEnabled(m_Collider, false);
    SetColliderEnabled(m_Trigger, true);
}

// The end of a collision allows the "full" notice again; OnObjectPickup clears the flag after
// showing it, so repeated touches do not repeat the text.
void PlayerPickupObject::OnCollisionExit(const tw::Collision& /*collision*/) {
    m_CanShowFull = true;
}

// With a limit of 50, 48 in the army and an offer of 5, free is 2: two join, while the text shows
// 5. No army counts as a full one.
void PlayerPickupObject::OnObjectPickup() {
    PlayerController* army = PlayerController::instance.Get();
    const int free = army != nullptr ? army->m_MaxSnakeSize - army->SnakeSize() : 0;
    const glm::vec3 position = GetTransform().Position();
    if (free <= 0) {
        if (m_CanShowFull) {
            ShowGainsText(&GameUIController::m_PFCharacterGainFull, position, std::nullopt);
            m_CanShowFull = false;
        }
        // Leaves before the base call, so the recruit stays active and can be collected once there
        // is room.
        return;
    }
    army->AddBodyPart(std::clamp(m_AmountToAdd, 0, free), true);
    // The object will be reused, so its speed must not carry over.
    if (tw::Rigidbody* body = GetGameObject().GetComponent<tw::Rigidbody>()) {
        body->SetVelocity(glm::vec3(0.0f));
    }
    if (ObjectPoolController* pool = ObjectPoolController::instance.Get()) {
        pool->m_AvailablePlayerPickup.emplace_back(this);
    }
    // The whole offer, also when fewer joined.
    ShowGainsText(&GameUIController::m_PFCharacterGain, position, m_AmountToAdd);
    m_HasHitGround = false;
    m_CanLookToPlayer = false;
    // A recruit collected before the delay has run out still has CanLook pending; it would
    // otherwise set the flag again after the reset above.
    CancelInvoke<&PlayerPickupObject::CanLook>();
    Vibration::Vibrate(VibrationStrength::Tick);
    // The base shows the effect and deactivates the object, so it comes last.
    PickupObjectBase::OnObjectPickup();
}

void PlayerPickupObject::CanLook() {
    m_CanLookToPlayer = true;
}

void PlayerPickupObject::Reflect(tw::TypeBuilder<PlayerPickupObject>& t) {
    t.Inherit<PickupObjectBase>();
    t.Field("m_Animator", &PlayerPickupObject::m_Animator);
    t.Field("m_AmountToAdd", &PlayerPickupObject::m_AmountToAdd).Range(0.0, 100000.0);
    t.Field("m_DelayTillCanLook", &PlayerPickupObject::m_DelayTillCanLook).Range(0.0, 3600.0);
    t.Field("m_Collider", &PlayerPickupObject::m_Collider);
    t.Field("m_Trigger", &PlayerPickupObject::m_Trigger);
    t.Field("m_HasHitGround", &PlayerPickupObject::m_HasHitGround);
    t.Field("m_CanLookToPlayer", &PlayerPickupObject::m_CanLookToPlayer);
    t.Field("m_CanShowFull", &PlayerPickupObject::m_CanShowFull);
}
