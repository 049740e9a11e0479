#pragma once

#include "game/battle/BuildingControllerBase.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <glm/vec3.hpp>
#include <vector>

// The registry of the buildings still standing, in the order they registered. Tells the enemies which
// building is nearest and gives every building its health number when a battle begins.
class BuildingsManager : public tw::Component {
public:
    inline static tw::Ref<BuildingsManager> instance;

    std::vector<tw::Ref<BuildingControllerBase>> m_AllBuildings;

    void Awake() override;

    // The nearest registered building, by straight-line distance; on equal distances the one that
    // registered first. None when no building is left.
    BuildingControllerBase* GetTarget(glm::vec3 _Origin);
    void EnableHealthBars();

    void Add(BuildingControllerBase& building);
    void Remove(const BuildingControllerBase& building);
    // Buildings still registered; entries whose object has gone do not count.
    int StandingCount();

    static void Reflect(tw::TypeBuilder<BuildingsManager>& t);

private:
    void DropGone();
};
