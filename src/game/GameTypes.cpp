/*
 * Fills one registry with the game's component types by passing it to each subsystem's
 * registration function in turn. A subsystem's types stay unknown to the registry until its
 * function is called from here.
 */
#include "game/GameTypes.h"

#include "game/analytics/AnalyticsTypes.h"
#include "game/army/ArmyTypes.h"
#include "game/battle/BattleTypes.h"
#include "game/core/CoreTypes.h"
#include "game/farming/FarmingTypes.h"
#include "game/presentation/PresentationTypes.h"
#include "game/tutorial/TutorialTypes.h"
#include "game/upgrades/UpgradesTypes.h"
#include "platform/core/Reflection.h"

void RegisterGameTypes(tw::TypeRegistry& registry) {
    RegisterCoreTypes(registry);
    RegisterAnalyticsTypes(registry);
    RegisterArmyTypes(registry);
    RegisterFarmingTypes(registry);
    RegisterPresentationTypes(registry);
    RegisterUpgradesTypes(registry);
    RegisterBattleTypes(registry);
    RegisterTutorialTypes(registry);
}
