/*
 * Writes the price into the label as a formatted whole number; without a text component it does
 * nothing.
 */
#include "game/farming/FarmUnlock_UI.h"

#include "platform/text/NumberText.h"
#include "platform/ui/UiComponents.h"

void FarmUnlock_UI::SetPrice(int price) {
    if (tw::UIText* text = m_TextPrice.Get()) {
        text->SetText(tw::FormatInt(price));
    }
}

void FarmUnlock_UI::Reflect(tw::TypeBuilder<FarmUnlock_UI>& t) {
    t.Field("m_TextPrice", &FarmUnlock_UI::m_TextPrice);
}
