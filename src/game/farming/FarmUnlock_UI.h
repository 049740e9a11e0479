#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tw {
class UIText;
}

// The world label over a plot for sale that shows the price still to pay.
class FarmUnlock_UI : public tw::Component {
public:
    tw::Ref<tw::UIText> m_TextPrice;

    // The price in decimal, with its minus sign when negative.
    void SetPrice(int price);

    static void Reflect(tw::TypeBuilder<FarmUnlock_UI>& t);
};
