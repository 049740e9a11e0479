/*
 * Keeps the list of standing buildings that enemies pick targets from and that decides when the
 * battle is lost. Buildings add themselves in Start and leave in OnDeath, which then asks for the
 * count. References whose object has gone may linger in the list: the loops skip them, and
 * StandingCount erases them.
 */
#include "game/battle/BuildingsManager.h"

#include "game/presentation/FloatingText.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <glm/geometric.hpp>

void BuildingsManager::Awake() {
    instance = this;
}

BuildingControllerBase* BuildingsManager::GetTarget(glm::vec3 _Origin) {
    BuildingControllerBase* best = nullptr;
    // This 0 is not compared with anything, because the null test on best lets the first live
    // building in at whatever distance. Distances of 4, 3 and 3 give the second building.
    float bestDistance = 0.0f;
    for (const tw::Ref<BuildingControllerBase>& ref : m_AllBuildings) {
        BuildingControllerBase* building = ref.Get();
        if (building == nullptr) {
            continue;
        }
        const float distance = glm::distance(building->GetTransform().Position(), _Origin);
        // Strictly nearer only: on a tie the earlier registration stays.
        if (best == nullptr || distance < bestDistance) {
            best = building;
            bestDistance = distance;
        }
    }
    return best;
}

void BuildingsManager::EnableHealthBars() {
    GameUIController* ui = GameUIController::instance.Get();
    if (ui == nullptr) {
        return;
    }
    for (const tw::Ref<BuildingControllerBase>& ref : m_AllBuildings) {
        BuildingControllerBase* building = ref.Get();
        // A building that already has its number keeps it, so a repeated call fills in just the
        // missing ones.
        if (building == nullptr || building->m_Healthbar) {
            continue;
        }
        FloatingText* number = ui->CreateFloatingText(ui->m_PFNumericHealth);
        if (number == nullptr) {
            return;
        }
        number->m_Target = &building->GetGameObject();
        number->m_Offset = building->m_HealthBarOffset;
        building->m_Healthbar = number;
    }
}

void BuildingsManager::Add(BuildingControllerBase& building) {
    if (std::find(m_AllBuildings.begin(), m_AllBuildings.end(), &building) == m_AllBuildings.end()) {
        m_AllBuildings.emplace_back(&building);
    }
}

// Erasing keeps the order of the rest, on which the tie rule in GetTarget depends. A building that
// is not listed changes nothing.
void BuildingsManager::Remove(const BuildingControllerBase& building) {
    const auto it = std::find(m_AllBuildings.begin(), m_AllBuildings.end(), &building);
    if (it != m_AllBuildings.end()) {
        m_AllBuildings.erase(it);
    }
}

int BuildingsManager::StandingCount() {
    DropGone();
    return static_cast<int>(m_AllBuildings.size());
}

void BuildingsManager::DropGone() {
    std::erase_if(m_AllBuildings, [](const tw::Ref<BuildingControllerBase>& ref) { return !ref; });
}

void BuildingsManager::Reflect(tw::TypeBuilder<BuildingsManager>& t) {
    t.Field("m_AllBuildings", &BuildingsManager::m_AllBuildings);
}
