/*
 * Passes one registry to the graphics, UI, animation and physics registration functions in turn,
 * so that a caller needs a single call for all four.
 */
#include "platform/PlatformTypes.h"

#include "platform/animation/Animator.h"
#include "platform/core/Reflection.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/ui/UiComponents.h"

namespace tw {

void RegisterPlatformTypes(TypeRegistry& registry) {
    RegisterGraphicsTypes(registry);
    RegisterUiTypes(registry);
    RegisterAnimationTypes(registry);
    RegisterPhysicsTypes(registry);
}

} // namespace tw
