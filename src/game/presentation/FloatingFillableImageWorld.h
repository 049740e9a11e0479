#pragma once

#include "game/presentation/FloatingFillableImage.h"

// A bar hung in the world on the world layer (a farm plot's regrow timer): it sits at its target plus the
// offset in world units and the layer draws it in perspective.
class FloatingFillableImageWorld : public FloatingFillableImage {
public:
    void UpdateCameraPos() override;

    static void Reflect(tw::TypeBuilder<FloatingFillableImageWorld>& t);
};
