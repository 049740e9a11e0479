/*
 * Registers the game core's two component types in the given registry, and adds to the global one
 * a reset that returns the core's static state to its starting values.
 */
#include "game/core/CoreTypes.h"

#include "game/core/GameManager.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/core/SaveNotice.h"
#include "game/core/Vibration.h"
#include "game/core/Wallet.h"
#include "platform/core/Reflection.h"

void RegisterCoreTypes(tw::TypeRegistry& registry) {
    registry.Register<GameManager>("GameManager");
    registry.Register<SaveNotice>("SaveNotice");
    // Once per process, however often the types are registered.
    static const bool resetsAdded = [] {
        tw::TypeRegistry::Global().AddStaticReset([] {
            PlayerData::m_Player.reset();
            // Assigning a new event drops the handlers still subscribed from the previous launch.
            Wallet::m_Changed = GameEvent();
            GameProps::bUseVibration = false;
            Vibration::m_Vibrator = nullptr;
            GameManager::instance = nullptr;
        });
        return true;
    }();
    (void)resetsAdded;
}
