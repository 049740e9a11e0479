/*
 * Registers the battle's component types under their class names and adds, once per process, a
 * reset for three static instance references.
 */
#include "game/battle/BattleTypes.h"

#include "game/battle/BuildingControllerBase.h"
#include "game/battle/BuildingsManager.h"
#include "game/battle/CannonController.h"
#include "game/battle/GateController.h"
#include "game/battle/MeleeEnemy.h"
#include "game/battle/ProjectileController.h"
#include "game/battle/RangedEnemy.h"
#include "game/battle/WaveController.h"
#include "platform/core/Reflection.h"

void RegisterBattleTypes(tw::TypeRegistry& registry) {
    registry.Register<BuildingControllerBase>("BuildingControllerBase");
    registry.Register<BuildingsManager>("BuildingsManager");
    registry.Register<ProjectileController>("ProjectileController");
    registry.Register<GateController>("GateController");
    registry.Register<CannonController>("CannonController");
    registry.Register<WaveController>("WaveController");
    registry.Register<MeleeEnemy>("MeleeEnemy");
    registry.Register<RangedEnemy>("RangedEnemy");
    // Once per process, however often the types are registered.
    static const bool resetsAdded = [] {
        // The references are static members, so they outlive a scene and keep their value until
        // something clears them. The callback goes to the global registry, whichever registry was
        // passed in. A new component with a static instance needs its own line here to be cleared
        // along with these.
        tw::TypeRegistry::Global().AddStaticReset([] {
            BuildingsManager::instance = nullptr;
            GateController::m_Instance = nullptr;
            WaveController::m_Instance = nullptr;
        });
        return true;
    }();
    (void)resetsAdded;
}
