/*
 * Takes a heap of produce from its first frame to its collection, with a counter that is a
 * separate object living as long as the heap. Start makes the counter, enters both objects in the
 * game manager's battle list and schedules EnablePickUp. The amount may be set before or after
 * that, since each change redraws whatever counter exists. OnObjectPickup pays out the amount,
 * undoes the list entries and destroys both objects.
 */
#include "game/farming/WoodPickupObject.h"

#include "game/army/PlayerController.h"
#include "game/core/GameManager.h"
#include "game/core/GameState.h"
#include "game/core/Wallet.h"
#include "game/farming/GainsText.h"
#include "game/farming/MainBaseController.h"
#include "game/presentation/GameUIController.h"
#include "game/tutorial/TutorialController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <string>

namespace {

// Drops each entry that refers to the object, duplicates included, and keeps the order of the
// rest. A list without the object stays as it is.
void Forget(std::vector<tw::Ref<tw::GameObject>>& list, const tw::GameObject* object) {
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [object](const tw::Ref<tw::GameObject>& entry) { return entry.Get() == object; }),
        list.end());
}

} // namespace

void WoodPickupObject::SetCurrentWoodAmount(float amount) {
    _CurrentWoodAmount = amount;
    // Before Start has made the counter this draws nothing, but the amount is kept and Start shows
    // it.
    UpdateCounter();
}

void WoodPickupObject::Start() {
    if (GameUIController* ui = GameUIController::instance.Get()) {
        m_CounterBar = ui->CreateFloatingText(ui->m_PFMainBaseMaterialCounter);
    }
    if (FloatingText* counter = m_CounterBar.Get()) {
        counter->m_Target = &GetGameObject();
    }
    UpdateCounter();
    if (GameManager* game = GameManager::instance.Get()) {
        // Both objects need an entry of their own, and OnObjectPickup takes both out again before
        // destroying them.
        game->m_ObjectsToDisableWhileInBattle.emplace_back(&GetGameObject());
        if (FloatingText* counter = m_CounterBar.Get()) {
            game->m_ObjectsToDisableWhileInBattle.emplace_back(&counter->GetGameObject());
        }
    }
    Invoke<&WoodPickupObject::EnablePickUp>(m_DelayTime);
}

void WoodPickupObject::EnablePickUp() {
    m_CanBePickedUp = true;
}

void WoodPickupObject::UpdateCounter() {
    FloatingText* counter = m_CounterBar.Get();
    if (counter == nullptr) {
        return;
    }
    // Without a base the capacity reads 0, so an amount of 37 shows as "37/0".
    const MainBaseController* base = m_MainBaseController.Get();
    counter->UpdateText(tw::FormatFixed(_CurrentWoodAmount, 0) + "/" +
                        tw::FormatInt(base != nullptr ? base->GetMaxCapacityCurrent() : 0));
}

void WoodPickupObject::OnObjectPickup() {
    GameManager* game = GameManager::instance.Get();
    // With no game manager the phase counts as gathering, so the delay alone decides.
    const GameState state = game != nullptr ? game->m_CurrentGameState : GameState::Gathering;
    // A refused pickup changes nothing: the heap stays and a later call can still collect it.
    if (!m_CanBePickedUp || state != GameState::Gathering) {
        return;
    }
    // Cut toward zero: 12.7 gives 12.
    const int amount = static_cast<int>(_CurrentWoodAmount);
    Wallet::PickUpMaterial(amount);
    ShowGainsText(&GameUIController::m_PFResourcesGainTxt, GetTransform().Position(), amount,
                  &GetGameObject());
    // The record with the material goes to storage with the bag count and, below, with the period's end.
    if (PlayerController* army = PlayerController::instance.Get()) {
        army->EnableBagOnSnake(m_BagsToAdd, true);
    }
    if (MainBaseController* base = m_MainBaseController.Get()) {
        base->ResetPickupTimer();
    }
    FloatingText* counter = m_CounterBar.Get();
    if (game != nullptr) {
        // The list must lose its entries while both objects still exist, because the entries are
        // found by comparing object pointers.
        Forget(game->m_ObjectsToDisableWhileInBattle, &GetGameObject());
        if (counter != nullptr) {
            Forget(game->m_ObjectsToDisableWhileInBattle, &counter->GetGameObject());
        }
    }
    TutorialController::EndStepIfAt(TutorialController::STEP_COLLECT_PRODUCE);
    // The shared pickup handling runs before either object is handed to the scene for destruction.
    PickupObjectBase::OnObjectPickup();
    tw::Scene& scene = GetScene();
    if (counter != nullptr) {
        scene.Destroy(counter->GetGameObject());
    }
    scene.Destroy(GetGameObject());
}

void WoodPickupObject::Reflect(tw::TypeBuilder<WoodPickupObject>& t) {
    t.Inherit<PickupObjectBase>();
    t.Field("m_DelayTime", &WoodPickupObject::m_DelayTime).Range(0.0, 3600.0);
    t.Field("m_BagsToAdd", &WoodPickupObject::m_BagsToAdd).Range(0.0, 100000.0);
    t.Field("m_MainBaseController", &WoodPickupObject::m_MainBaseController);
    t.Field("m_CounterBar", &WoodPickupObject::m_CounterBar);
    t.Field("m_CanBePickedUp", &WoodPickupObject::m_CanBePickedUp);
    t.Field("_CurrentWoodAmount", &WoodPickupObject::_CurrentWoodAmount);
}
