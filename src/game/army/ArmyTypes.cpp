#include "game/army/ArmyTypes.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "platform/core/Reflection.h"

void RegisterArmyTypes(tw::TypeRegistry& registry) {
    registry.Register<PlayerController>("PlayerController");
    registry.Register<CharController>("CharController");
    // Once per process, however often the types are registered. The developer-keys flag is the session's,
    // not the game's, and stays.
    static const bool resetsAdded = [] {
        tw::TypeRegistry::Global().AddStaticReset([] { PlayerController::instance = nullptr; });
        return true;
    }();
    (void)resetsAdded;
}
