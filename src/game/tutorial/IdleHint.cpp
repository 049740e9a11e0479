/*
 * Counts how long the army has stood still and, past a limit, puts a marker over the closest place
 * where the coins suffice. Update checks the conditions and keeps the clock, NearestAffordable
 * picks the place from the current prices, and Show moves or hides the marker. Movement or a
 * failed condition resets the clock and hides the marker in the same frame.
 */
#include "game/tutorial/IdleHint.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/core/GameManager.h"
#include "game/core/Wallet.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmLvlUpgrade.h"
#include "game/farming/MainBaseController.h"
#include "game/presentation/GameUIController.h"
#include "game/tutorial/TutorialController.h"
#include "game/upgrades/ArmyBarracksController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/services/InputState.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <limits>

void IdleHint::Start() {
    Show(nullptr);
}

tw::GameObject* IdleHint::NearestAffordable(glm::vec3 from) const {
    const int coins = Wallet::Coins();
    tw::GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    // Shared test for all places: it skips missing or inactive ones and prices that are zero,
    // negative or above the coins. At equal distance the place considered first wins.
    auto consider = [&](tw::GameObject* place, int price) {
        if (place == nullptr || !place->ActiveInHierarchy() || price <= 0 || price > coins) {
            return;
        }
        const float d = glm::distance(place->GetTransform().Position(), from);
        if (d < bestDistance) {
            bestDistance = d;
            best = place;
        }
    };
    if (const GameManager* game = GameManager::instance.Get()) {
        for (const tw::Ref<FarmAreaController>& ref : game->m_FarmAreaController) {
            if (const FarmAreaController* plot = ref.Get(); plot != nullptr && plot->m_CanPurchase) {
                consider(plot->m_UnlockArea.Get(), plot->m_CurrentUnlockPrice);
            }
        }
    }
    if (const ArmyBarracksController* barracks = ArmyBarracksController::m_Instance.Get()) {
        // The cheaper of the two upgrades decides: at costs of 300 and 120, 150 coins are enough
        // for the barracks to count.
        consider(m_BarracksZone.Get(),
                 std::min(barracks->GetNextSnakeSizeCost(), barracks->GetNextSnakeStrengthCost()));
    }
    if (const MainBaseController* base = MainBaseController::instance.Get()) {
        consider(m_MainBaseZone.Get(), std::min(base->GetNextBaseCost(), base->GetNextCapacityCost()));
    }
    // The price comes from the panel behind the UI controller. If either is missing, the zone
    // isn't considered.
    if (tw::GameObject* zone = m_FarmUpgradeZone.Get()) {
        const GameUIController* ui = GameUIController::instance.Get();
        if (const FarmLvlUpgrade* farm = ui != nullptr ? ui->m_FarmLvlUpgrade.Get() : nullptr) {
            consider(zone, farm->GetNextLevelPrice());
        }
    }
    return best;
}

void IdleHint::Update() {
    const PlayerController* army = PlayerController::instance.Get();
    const CharController* leader = army != nullptr ? army->GetFirstCharacter() : nullptr;
    const GameManager* game = GameManager::instance.Get();
    const tw::InputState* input = GetEngine().GetServices().input;
    // Stick deflections below 0.01 count as standing still, so slight drift doesn't reset the
    // clock.
    const bool moving = input != nullptr && glm::length(input->joystick) >= 0.01f;
    // A live tutorial instance rules the hint out, so the two markers don't compete.
    const bool possible = GetEngine().GetServices().playerHints && leader != nullptr && game != nullptr &&
                          game->m_CurrentGameState == GameState::Gathering && !TutorialController::m_Instance;
    if (!possible || moving) {
        m_Idle = 0.0f;
        Show(nullptr);
        return;
    }
    m_Idle += GetEngine().GetTime().frameDeltaTime;
    // The choice is made anew each frame past the limit, so the marker changes place, or goes, as
    // coins and prices change.
    if (m_Idle >= m_IdleSeconds) {
        Show(NearestAffordable(leader->GetTransform().Position()));
    }
}

void IdleHint::Show(tw::GameObject* at) {
    tw::GameObject* marker = m_Marker.Get();
    if (marker == nullptr) {
        return;
    }
    if (at != nullptr) {
        marker->GetTransform().SetPosition(at->GetTransform().Position() + m_MarkerOffset);
    }
    m_Showing = at != nullptr;
    // Show runs every frame while the hint is up, so the object is switched only when its state
    // changes.
    if (marker->ActiveSelf() != m_Showing) {
        marker->SetActive(m_Showing);
    }
}

void IdleHint::Reflect(tw::TypeBuilder<IdleHint>& t) {
    t.Field("m_Marker", &IdleHint::m_Marker);
    t.Field("m_IdleSeconds", &IdleHint::m_IdleSeconds).Range(0.0, 3600.0);
    t.Field("m_MarkerOffset", &IdleHint::m_MarkerOffset);
    t.Field("m_BarracksZone", &IdleHint::m_BarracksZone);
    t.Field("m_MainBaseZone", &IdleHint::m_MainBaseZone);
    t.Field("m_FarmUpgradeZone", &IdleHint::m_FarmUpgradeZone);
}
