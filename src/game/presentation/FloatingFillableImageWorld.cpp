#include "game/presentation/FloatingFillableImageWorld.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

void FloatingFillableImageWorld::UpdateCameraPos() {
    // The creating part sets the target before the first frame; a bar without one stays put.
    if (const tw::GameObject* target = m_Target.Get()) {
        SetPosition(target->GetTransform().Position() + m_Offset);
    }
}

void FloatingFillableImageWorld::Reflect(tw::TypeBuilder<FloatingFillableImageWorld>& t) {
    t.Inherit<FloatingFillableImage>();
}
