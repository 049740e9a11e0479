/*
 * Fills in an upgrade button's level, bonus and price texts and greys it out when the coins fall
 * short. Each label is optional and skipped when its reference is empty. The free functions format
 * bonuses and give feedback for a press.
 */
#include "game/upgrades/Btn_Upgrade.h"

#include "game/core/GameProps.h"
#include "game/core/Vibration.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/GameObject.h"
#include "platform/text/NumberText.h"

#include <string>

// Only the number of characters after the point matters: "0.0" gives 3 - 1 - 1 = 1 decimal, and a
// pattern without a point gives none.
std::string FormatWithPattern(float value, std::string_view format) {
    const std::size_t point = format.find('.');
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(format.size() - point - 1);
    return tw::FormatFixed(value, decimals);
}

// The click sounds for failed purchases too; only a paid one vibrates.
void PurchaseFeedback(bool paid) {
    if (GameUIController* ui = GameUIController::instance.Get()) {
        ui->PlayClick();
    }
    if (paid) {
        Vibration::Vibrate(VibrationStrength::Low);
    }
}

void Btn_Upgrade::SetLevel(int value) {
    if (tw::UIText* text = m_TxtLVL.Get()) {
        text->SetTextJoined("LVL ", tw::FormatInt(value), ":");
    }
}

void Btn_Upgrade::SetBonus(int value) {
    if (tw::UIText* text = m_TxtBonus.Get()) {
        text->SetTextJoined("+", tw::FormatInt(value));
    }
}

void Btn_Upgrade::SetBonus(float value, std::string_view format) {
    if (tw::UIText* text = m_TxtBonus.Get()) {
        text->SetTextJoined("+", FormatWithPattern(value, format));
    }
}

// Affordability is judged at this call, so the price must be set again after the coins change.
void Btn_Upgrade::SetPrice(int price) {
    if (tw::UIText* text = m_TxtPrice.Get()) {
        text->SetTextJoined(tw::FormatInt(price));
    }
    if (tw::GameObject* grey = m_GreyPanel.Get()) {
        grey->SetActive(!GameProps::HasEnoughCoins(price));
    }
}

void Btn_Upgrade::Reflect(tw::TypeBuilder<Btn_Upgrade>& t) {
    t.Field("m_TxtPrice", &Btn_Upgrade::m_TxtPrice);
    t.Field("m_TxtLVL", &Btn_Upgrade::m_TxtLVL);
    t.Field("m_TxtBonus", &Btn_Upgrade::m_TxtBonus);
    t.Field("m_GreyPanel", &Btn_Upgrade::m_GreyPanel);
}
