#include "game/presentation/PresentationTypes.h"

#include "game/presentation/CameraController.h"
#include "game/presentation/FloatingUIBase.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/Reflection.h"

void RegisterPresentationTypes(tw::TypeRegistry& registry) {
    registry.Register<GameUIController>("GameUIController");
    registry.Register<CameraController>("CameraController");
    registry.Register<FloatingUIBase>("FloatingUIBase");
    // Once per process, however often the types are registered.
    static const bool resetsAdded = [] {
        tw::TypeRegistry::Global().AddStaticReset([] {
            GameUIController::instance = nullptr;
            CameraController::instance = nullptr;
        });
        return true;
    }();
    (void)resetsAdded;
}
