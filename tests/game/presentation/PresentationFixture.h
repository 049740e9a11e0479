#pragma once

#include "game/GameTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/core/Reflection.h"
#include "support/TestEngine.h"

#include <string>

namespace presentation_test {

inline void RegisterTypes() {
    tw::RegisterPlatformTypes(tw::TypeRegistry::Global());
    RegisterGameTypes(tw::TypeRegistry::Global());
}

// The text of a save record with these coins and material, the rest as a new game has them.
inline std::string RecordText(int coins, int resources) {
    return R"({"m_SnakeCount":5,"m_CoinCount":)" + std::to_string(coins) + R"(,"m_ResourcesCount":)" +
           std::to_string(resources) +
           R"(,"m_MainBaseUpgradeLvl":0,"m_MainBaseCapacityLvl":0,"m_SnakeSizeLvl":0,"m_SnakeStrengthLvl":0,)"
           R"("m_MergeLvl":0,"m_FarmSize":0,"m_FarmLvl":0,"m_TempResources":0})";
}

} // namespace presentation_test
