/*
 * Registers the presentation components by name and arranges for two static instance references to
 * be cleared on a static reset. The types go into the registry passed in, while the reset hook
 * goes into the global one.
 */
#include "game/presentation/PresentationTypes.h"

#include "game/presentation/AnimEvents.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/EnemyPointer.h"
#include "game/presentation/FlashEffect.h"
#include "game/presentation/FloatingFillableImage.h"
#include "game/presentation/FloatingFillableImageWorld.h"
#include "game/presentation/FloatingGainsText.h"
#include "game/presentation/FloatingIndicator.h"
#include "game/presentation/FloatingText.h"
#include "game/presentation/FloatingUIBase.h"
#include "game/presentation/GameUIController.h"
#include "game/presentation/HideOverLeader.h"
#include "game/presentation/RecruitBeacon.h"
#include "game/presentation/RiseAndFade.h"
#include "game/presentation/UI_PlayerCounter.h"
#include "game/presentation/VFX_Destroy.h"
#include "game/presentation/WorldLabelLayout.h"
#include "platform/core/Reflection.h"

void RegisterPresentationTypes(tw::TypeRegistry& registry) {
    // Each string is the name its type is known by in the registry, so keep it when a class is
    // renamed.
    registry.Register<GameUIController>("GameUIController");
    registry.Register<CameraController>("CameraController");
    registry.Register<FloatingUIBase>("FloatingUIBase");
    registry.Register<FloatingText>("FloatingText");
    registry.Register<FloatingGainsText>("FloatingGainsText");
    registry.Register<FloatingIndicator>("FloatingIndicator");
    registry.Register<FloatingFillableImage>("FloatingFillableImage");
    registry.Register<FloatingFillableImageWorld>("FloatingFillableImageWorld");
    registry.Register<UI_PlayerCounter>("UI_PlayerCounter");
    registry.Register<FlashEffect>("FlashEffect");
    registry.Register<VFX_Destroy>("VFX_Destroy");
    registry.Register<AnimEvents>("AnimEvents");
    registry.Register<RiseAndFade>("RiseAndFade");
    registry.Register<EnemyPointer>("EnemyPointer");
    registry.Register<RecruitBeacon>("RecruitBeacon");
    registry.Register<WorldLabelLayout>("WorldLabelLayout");
    registry.Register<HideOverLeader>("HideOverLeader");
    // Once per process, however often the types are registered.
    static const bool resetsAdded = [] {
        // A function-local static is initialised on the first call alone, so a second call adds no
        // second hook. Its value is not used.
        tw::TypeRegistry::Global().AddStaticReset([] {
            // Static references outlast a single scene, so the reset empties them and later code
            // finds no controller from before it. Another class registered here that keeps such an
            // instance needs its own line.
            GameUIController::instance = nullptr;
            CameraController::instance = nullptr;
        });
        return true;
    }();
    (void)resetsAdded;
}
