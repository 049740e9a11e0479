#pragma once

#include "game/GameTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/core/Reflection.h"
#include "support/TestEngine.h"

#include <string>

namespace core_test {

inline void RegisterTypes() {
    tw::RegisterPlatformTypes(tw::TypeRegistry::Global());
    RegisterGameTypes(tw::TypeRegistry::Global());
}

// The text of a record with only these members set, the rest 0, as the game writes it.
inline std::string RecordText(int snakes, int coins, int farmSize = 0) {
    return R"({"m_SnakeCount":)" + std::to_string(snakes) + R"(,"m_CoinCount":)" + std::to_string(coins) +
           R"(,"m_ResourcesCount":0,"m_MainBaseUpgradeLvl":0,"m_MainBaseCapacityLvl":0,"m_SnakeSizeLvl":0,)"
           R"("m_SnakeStrengthLvl":0,"m_MergeLvl":0,"m_FarmSize":)" +
           std::to_string(farmSize) + R"(,"m_FarmLvl":0,"m_TempResources":0})";
}

} // namespace core_test
