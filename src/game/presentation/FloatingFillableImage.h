#pragma once

#include "game/presentation/FloatingUIBase.h"
#include "platform/ui/UiComponents.h"

// A bar on the screen layer over a world object.
class FloatingFillableImage : public FloatingUIBase {
public:
    tw::Ref<tw::UIImage> m_Filler;

    // Clamped to 0..1: 1.7 fills the bar, -0.2 empties it.
    void SetFillValue(float _Value);

    static void Reflect(tw::TypeBuilder<FloatingFillableImage>& t);
};
