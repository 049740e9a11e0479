#include "game/GameTypes.h"

#include "game/core/CoreTypes.h"
#include "game/farming/FarmAreaController.h"
#include "platform/core/Reflection.h"

void RegisterGameTypes(tw::TypeRegistry& registry) {
    RegisterCoreTypes(registry);
    // Moves into the farming subsystem's own list once it has one.
    registry.Register<FarmAreaController>("FarmAreaController");
}
