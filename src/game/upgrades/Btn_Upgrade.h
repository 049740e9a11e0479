#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/ui/UiComponents.h"

#include <string_view>

// One purchasable upgrade on a panel: the level the purchase leads to, the bonus it adds and its price,
// greyed out while the wallet cannot cover the price. Holds no state and buys nothing itself: its press is
// bound in the scene to the owning panel, which calls the setters on every refresh.
class Btn_Upgrade : public tw::Component {
public:
    tw::Ref<tw::UIText> m_TxtPrice;      // required
    tw::Ref<tw::UIText> m_TxtLVL;        // optional
    tw::Ref<tw::UIText> m_TxtBonus;      // optional
    tw::Ref<tw::GameObject> m_GreyPanel; // required; shown while the price is out of reach

    // "LVL 3:" for 3.
    void SetLevel(int value);
    // "+4" for 4; a negative bonus keeps its own sign after the plus ("+-3").
    void SetBonus(int value);
    // "+1.5" for 1.5 with "0.0"; the only pattern the panels use besides "0".
    void SetBonus(float value, std::string_view format);
    // Affordability is decided here, against the wallet as it is now.
    void SetPrice(int price);

    static void Reflect(tw::TypeBuilder<Btn_Upgrade>& t);
};

// What a panel's buy button gives back when pressed: the button sound, and a light pulse when it paid.
void PurchaseFeedback(bool paid);

// Formats a figure with a "0" or "0.0"-style pattern: the number of digits after the point is the
// pattern's.
std::string FormatWithPattern(float value, std::string_view format);
