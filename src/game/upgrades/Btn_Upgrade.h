#pragma once

#include "game/core/GameProps.h"
#include "game/core/Player.h"
#include "game/core/PlayerData.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/ui/UiComponents.h"

#include <cstdint>
#include <optional>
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

// One press of a panel's buy button: pays the price from the wallet (none: nothing to buy, it does not
// pay) and gives the purchase feedback; when it paid, the record's level (when given) goes up by one and
// then bought() runs. Answers whether it paid; the panel redraws itself after.
template <class Bought>
bool BuyUpgrade(std::optional<int> price, std::int32_t Player::*level, Bought&& bought) {
    const bool paid = price.has_value() && GameProps::UseCoins(*price);
    PurchaseFeedback(paid);
    if (paid) {
        if (level != nullptr) {
            (*PlayerData::m_Player).*level += 1;
        }
        bought();
    }
    return paid;
}

// Formats a figure with a "0" or "0.0"-style pattern: the number of digits after the point is the
// pattern's.
std::string FormatWithPattern(float value, std::string_view format);
