#include "game/GameTypes.h"

#include "game/army/ArmyTypes.h"
#include "game/battle/BattleTypes.h"
#include "game/core/CoreTypes.h"
#include "game/farming/FarmAreaController.h"
#include "game/presentation/PresentationTypes.h"
#include "platform/core/Reflection.h"

void RegisterGameTypes(tw::TypeRegistry& registry) {
    RegisterCoreTypes(registry);
    RegisterArmyTypes(registry);
    // Moves into the farming subsystem's own list once it has one.
    registry.Register<FarmAreaController>("FarmAreaController");
    RegisterPresentationTypes(registry);
    RegisterBattleTypes(registry);
}
