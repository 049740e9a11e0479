#include "game/battle/GateController.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/core/GameManager.h"
#include "game/core/GameState.h"
#include "game/core/Shown.h"
#include "game/tutorial/TutorialController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

void GateController::Awake() {
    m_Instance = this;
}

void GateController::OpenGate(bool _Status) {
    const GameManager* game = GameManager::instance.Get();
    if (game != nullptr && game->m_CurrentGameState == GameState::Battle) {
        return;
    }
    if (tw::Collider* gate = m_GateCollider.Get()) {
        gate->SetEnabled(!_Status);
    }
    SetShown(m_TriggerObj, !_Status);
    SetShown(m_ArrowObj, _Status);
    UpdateVisualOnlyGate(_Status);
    if (_Status) {
        return;
    }
    const PlayerController* army = PlayerController::instance.Get();
    const CharController* leader = army != nullptr ? army->GetFirstCharacter() : nullptr;
    const tw::Collider* gate = m_GateCollider.Get();
    // With the gate at z 20, a leader at 19.5 has turned back, while one at exactly 20 is through
    // and starts the battle. Without a leader or a solid gate no battle begins.
    if (leader == nullptr || gate == nullptr ||
        leader->GetTransform().Position().z < gate->GetTransform().Position().z) {
        return; // left towards home: the gate just closes
    }
    // Past the gate: the doors stay open for the rest of the file until the last one is through.
    SetShown(m_GateVisualOnly, false);
    if (GameManager* manager = GameManager::instance.Get()) {
        manager->BeginBattle();
    }
    TutorialController::EndStepIfAt(TutorialController::STEP_GATE);
}

void GateController::UpdateVisualOnlyGate(bool _Status) {
    SetShown(m_GateVisualOnly, !_Status);
}

void GateController::Show(bool enable) {
    SetShown(m_Info, enable);
    SetShown(m_TriggerObj, enable);
    if (tw::Collider* trigger = m_Trigger.Get()) {
        // Switching off the volume itself keeps the leader from opening the gate while it is
        // hidden.
        trigger->SetEnabled(enable);
    }
}

void GateController::Reflect(tw::TypeBuilder<GateController>& t) {
    t.Field("m_GateCollider", &GateController::m_GateCollider);
    t.Field("m_GateVisualOnly", &GateController::m_GateVisualOnly);
    t.Field("m_TriggerObj", &GateController::m_TriggerObj);
    t.Field("m_Trigger", &GateController::m_Trigger);
    t.Field("m_ArrowObj", &GateController::m_ArrowObj);
    t.Field("m_Info", &GateController::m_Info);
}
