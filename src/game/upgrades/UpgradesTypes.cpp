/*
 * Registers the upgrade component types by name in the given registry, and has the global registry
 * clear ArmyBarracksController's static instance pointer when it runs its static resets.
 */
#include "game/upgrades/UpgradesTypes.h"

#include "game/upgrades/ArmyBarracksController.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "game/upgrades/MainBaseUpgrade.h"
#include "game/upgrades/UpgradesControllerBase.h"
#include "platform/core/Reflection.h"

void RegisterUpgradesTypes(tw::TypeRegistry& registry) {
    registry.Register<Btn_Upgrade>("Btn_Upgrade");
    registry.Register<UpgradesControllerBase>("UpgradesControllerBase");
    registry.Register<ArmyBarracksController>("ArmyBarracksController");
    registry.Register<MainBaseUpgrade>("MainBaseUpgrade");
    // Once per process, however often the types are registered.
    static const bool resetsAdded = [] {
        // The pointer belongs to the process and not to one registry, so its reset goes to the
        // global one.
        tw::TypeRegistry::Global().AddStaticReset([] { ArmyBarracksController::m_Instance = nullptr; });
        return true;
    }();
    (void)resetsAdded;
}
