#include "game/farming/FarmingTypes.h"

#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmController.h"
#include "game/farming/FarmLvlUpgrade.h"
#include "game/farming/FarmUnlock_UI.h"
#include "game/farming/GoldPickupObject.h"
#include "game/farming/MaterialPickupObject.h"
#include "game/farming/MaterialPutDownForConversion.h"
#include "game/farming/ObjectPoolController.h"
#include "game/farming/PickupObjectBase.h"
#include "game/farming/PlayerPickupObject.h"
#include "platform/core/Reflection.h"

void RegisterFarmingTypes(tw::TypeRegistry& registry) {
    registry.Register<FarmAreaController>("FarmAreaController");
    registry.Register<FarmController>("FarmController");
    registry.Register<FarmUnlock_UI>("FarmUnlock_UI");
    registry.Register<FarmLvlUpgrade>("FarmLvlUpgrade");
    registry.Register<PickupObjectBase>("PickupObjectBase");
    registry.Register<GoldPickupObject>("GoldPickupObject");
    registry.Register<PlayerPickupObject>("PlayerPickupObject");
    registry.Register<MaterialPutDownForConversion>("MaterialPutDownForConversion");
    registry.Register<MaterialPickupObject>("MaterialPickupObject");
    registry.Register<ObjectPoolController>("ObjectPoolController");
    static const bool resetsAdded = [] {
        tw::TypeRegistry::Global().AddStaticReset([] { ObjectPoolController::instance = nullptr; });
        return true;
    }();
    (void)resetsAdded;
}
