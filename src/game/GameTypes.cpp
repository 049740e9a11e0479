#include "game/GameTypes.h"

#include "game/army/ArmyTypes.h"
#include "game/battle/BattleTypes.h"
#include "game/core/CoreTypes.h"
#include "game/farming/FarmingTypes.h"
#include "game/presentation/PresentationTypes.h"
#include "platform/core/Reflection.h"

void RegisterGameTypes(tw::TypeRegistry& registry) {
    RegisterCoreTypes(registry);
    RegisterArmyTypes(registry);
    RegisterFarmingTypes(registry);
    RegisterPresentationTypes(registry);
    RegisterBattleTypes(registry);
}
