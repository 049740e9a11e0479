#include "game/farming/FarmingTypes.h"

#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmController.h"
#include "game/farming/FarmUnlock_UI.h"
#include "platform/core/Reflection.h"

void RegisterFarmingTypes(tw::TypeRegistry& registry) {
    registry.Register<FarmAreaController>("FarmAreaController");
    registry.Register<FarmController>("FarmController");
    registry.Register<FarmUnlock_UI>("FarmUnlock_UI");
}
