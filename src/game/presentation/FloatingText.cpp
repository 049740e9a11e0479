/*
 * Hands the given string to the label's text component, and drops it when no label is set.
 */
#include "game/presentation/FloatingText.h"

void FloatingText::UpdateText(std::string _Text) {
    if (tw::UIText* text = m_TxtCounter.Get()) {
        text->SetText(std::move(_Text));
    }
}

void FloatingText::Reflect(tw::TypeBuilder<FloatingText>& t) {
    t.Inherit<FloatingUIBase>();
    t.Field("m_TxtCounter", &FloatingText::m_TxtCounter);
}
