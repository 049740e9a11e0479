#include "game/battle/BattleTypes.h"

#include "game/battle/BuildingControllerBase.h"
#include "game/battle/BuildingsManager.h"
#include "game/battle/ProjectileController.h"
#include "platform/core/Reflection.h"

void RegisterBattleTypes(tw::TypeRegistry& registry) {
    registry.Register<BuildingControllerBase>("BuildingControllerBase");
    registry.Register<BuildingsManager>("BuildingsManager");
    registry.Register<ProjectileController>("ProjectileController");
    // Once per process, however often the types are registered.
    static const bool resetsAdded = [] {
        tw::TypeRegistry::Global().AddStaticReset([] { BuildingsManager::instance = nullptr; });
        return true;
    }();
    (void)resetsAdded;
}
