#include "game/analytics/AnalyticsTypes.h"

#include "game/analytics/AnalitycsController.h"

void RegisterAnalyticsTypes(tw::TypeRegistry& registry) {
    registry.Register<AnalitycsController>("AnalitycsController");
    // Once per process, however often the types are registered.
    static const bool resetsAdded = [] {
        tw::TypeRegistry::Global().AddStaticReset([] { AnalitycsController::m_Instance = nullptr; });
        return true;
    }();
    (void)resetsAdded;
}
