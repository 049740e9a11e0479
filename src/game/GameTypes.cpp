#include "game/GameTypes.h"

#include "platform/core/Reflection.h"

void RegisterGameTypes(tw::TypeRegistry& registry) {
    (void)registry;
}
