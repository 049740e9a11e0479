/*
 * Passes a bar's value on to the filler image's fill amount, and does nothing while no filler is
 * set.
 */
#include "game/presentation/FloatingFillableImage.h"

#include <algorithm>

void FloatingFillableImage::SetFillValue(float _Value) {
    if (tw::UIImage* filler = m_Filler.Get()) {
        filler->m_FillAmount = std::clamp(_Value, 0.0f, 1.0f);
    }
}

void FloatingFillableImage::Reflect(tw::TypeBuilder<FloatingFillableImage>& t) {
    t.Inherit<FloatingUIBase>();
    t.Field("m_Filler", &FloatingFillableImage::m_Filler);
}
