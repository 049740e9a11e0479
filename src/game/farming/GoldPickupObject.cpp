/*
 * Flies a picked-up coin to the army's leader and pays it out on arrival. A pickup, or the end of
 * the battle for coins set to collect themselves, starts the flight; payment, return to the pool
 * and the base class's pickup follow only when it ends.
 */
#include "game/farming/GoldPickupObject.h"

#include "game/army/PlayerController.h"
#include "game/core/GameManager.h"
#include "game/core/GameState.h"
#include "game/core/Vibration.h"
#include "game/core/Wallet.h"
#include "game/farming/GainsText.h"
#include "game/farming/ObjectPoolController.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace {

CharController* Leader() {
    const PlayerController* army = PlayerController::instance.Get();
    return army != nullptr ? army->GetFirstCharacter() : nullptr;
}

} // namespace

void GoldPickupObject::Update() {
    const GameManager* game = GameManager::instance.Get();
    // The flying flag keeps the battle's end from starting another flight on each frame.
    if (m_AutoCollectAtEnd && !m_IsFlying && game != nullptr &&
        game->m_CurrentGameState == GameState::BattleEnd) {
        OnObjectPickup();
    }
}

void GoldPickupObject::OnObjectPickup() {
    StartCoroutine<&GoldPickupObject::LerpToPlayer>();
}

tw::Routine GoldPickupObject::LerpToPlayer() {
    float speed = m_FlyingSpeed;
    m_IsFlying = true;
    tw::Transform& transform = GetTransform();
    // The leader is looked up again every frame, since it may change or vanish on the way. Without
    // one the loop ends and the coin pays where it is.
    for (CharController* leader = Leader();
         leader != nullptr && glm::distance(transform.Position(), leader->GetTransform().Position()) > 1.0f;
         leader = Leader()) {
        const float dt = GetEngine().GetTime().DeltaTime();
        // Covers a share of the remaining distance: at speed 5 and a 0.02 second frame, a tenth of
        // it. The clamp stops a long frame from overshooting the leader.
        transform.SetPosition(glm::mix(transform.Position(), leader->GetTransform().Position(),
                                       std::clamp(dt * speed, 0.0f, 1.0f)));
        speed += dt;
        co_await tw::WaitForEndOfFrame();
    }
    ShowGainsText(&GameUIController::m_PFGoldGainTxt, transform.Position(), m_AmountToAdd);
    Wallet::EarnCoins(m_AmountToAdd);
    if (ObjectPoolController* pool = ObjectPoolController::instance.Get()) {
        pool->m_AvailableGoldPickup.emplace_back(this);
    }
    Vibration::Vibrate(static_cast<long>(m_VibrationStrength));
    // Cleared before the coin is used again, as a flag left set would keep Update() from
    // collecting it.
    m_IsFlying = false;
    // Deactivation ends this flight and any second one started by a later touch, so the coin pays once.
    PickupObjectBase::OnObjectPickup();
}

void GoldPickupObject::Reflect(tw::TypeBuilder<GoldPickupObject>& t) {
    t.Inherit<PickupObjectBase>();
    t.Field("m_AmountToAdd", &GoldPickupObject::m_AmountToAdd).Range(0.0, 1e9);
    t.Field("m_FlyingSpeed", &GoldPickupObject::m_FlyingSpeed).Range(0.0, 1e6);
    t.Field("m_AutoCollectAtEnd", &GoldPickupObject::m_AutoCollectAtEnd);
    t.Field("m_VibrationStrength", &GoldPickupObject::m_VibrationStrength).Range(0.0, 60000.0);
    t.Field("m_IsFlying", &GoldPickupObject::m_IsFlying);
}
