/*
 * Makes the farming components known to a type registry by name, and has the global registry's
 * static resets clear the shared instances of three of them.
 */
#include "game/farming/FarmingTypes.h"

#include "game/farming/CoinExchangeController.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmController.h"
#include "game/farming/FarmLvlUpgrade.h"
#include "game/farming/FarmUnlock_UI.h"
#include "game/farming/GoldPickupObject.h"
#include "game/farming/MainBaseController.h"
#include "game/farming/MaterialPickupObject.h"
#include "game/farming/MaterialPutDownForConversion.h"
#include "game/farming/ObjectPoolController.h"
#include "game/farming/PickupObjectBase.h"
#include "game/farming/PlayerPickupObject.h"
#include "game/farming/WoodPickupObject.h"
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
    registry.Register<WoodPickupObject>("WoodPickupObject");
    registry.Register<MainBaseController>("MainBaseController");
    registry.Register<CoinExchangeController>("CoinExchangeController");
    // The initialiser of the static runs on the first call only, so the reset is added once
    // however many registries are filled. It goes to the global registry, not to the one passed
    // in. A further farming type with a static instance needs its own line here, or its reference
    // would outlive the reset.
    static const bool resetsAdded = [] {
        tw::TypeRegistry::Global().AddStaticReset([] {
            ObjectPoolController::instance = nullptr;
            MainBaseController::instance = nullptr;
            CoinExchangeController::instance = nullptr;
        });
        return true;
    }();
    (void)resetsAdded;
}
