/*
 * Registers the tutorial's component types with the given registry. The function-local static lets
 * repeated calls add the reset of TutorialController::m_Instance only once to the global registry.
 */
#include "game/tutorial/TutorialTypes.h"

#include "game/tutorial/IdleHint.h"
#include "game/tutorial/TutorialController.h"
#include "platform/core/Reflection.h"

void RegisterTutorialTypes(tw::TypeRegistry& registry) {
    registry.Register<TutorialController>("TutorialController");
    registry.Register<IdleHint>("IdleHint");
    static const bool resetsAdded = [] {
        tw::TypeRegistry::Global().AddStaticReset([] { TutorialController::m_Instance = nullptr; });
        return true;
    }();
    (void)resetsAdded;
}
