/*
 * Writes arrays of levels, prices and gains into lists of text labels, paired by index.
 * ShowUpgradePanel calls the refresh hooks without parameters, which do nothing here; a derived
 * panel can override them to gather its figures and hand them to the overloads that take arrays.
 * Null labels and overlays are skipped, so a slot may be left empty.
 */
#include "game/upgrades/UpgradesControllerBase.h"

#include "game/core/GameProps.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "platform/core/GameObject.h"
#include "platform/text/NumberText.h"
#include "platform/text/Rounding.h"

#include <algorithm>
#include <fmt/format.h>

// Clamping first keeps an out-of-range channel to two digits. A channel of 0.5 gives 127.5, which
// rounds to the even 128 and prints as 80.
std::string HexRgb(const tw::Color& color) {
    auto channel = [](float c) { return tw::RoundHalfEven(std::clamp(c, 0.0f, 1.0f) * 255.0f); };
    return fmt::format("{:02X}{:02X}{:02X}", channel(color.r), channel(color.g), channel(color.b));
}

void UpgradesControllerBase::ShowUpgradePanel(bool _Show) {
    if (tw::GameObject* panel = m_UpgradesPanel.Get()) {
        panel->SetActive(_Show);
    }
    UpdateUpgrades();
    UpdateGains();
}

void UpgradesControllerBase::UpdateUpgrades(std::span<const int> _Levels, std::span<const int> _Prices) {
    // The shorter list ends the loop: a spare label keeps its text and a spare figure is dropped.
    for (std::size_t i = 0; i < m_TxtLevels.size() && i < _Levels.size(); ++i) {
        if (tw::UIText* text = m_TxtLevels[i].Get()) {
            text->SetText(tw::FormatInt(_Levels[i]));
        }
    }
    for (std::size_t j = 0; j < m_TxtPrices.size() && j < _Prices.size(); ++j) {
        if (tw::UIText* text = m_TxtPrices[j].Get()) {
            text->SetText(tw::FormatInt(_Prices[j]));
        }
        if (j < m_GreyPanels.size()) {
            if (tw::GameObject* grey = m_GreyPanels[j].Get()) {
                // The overlay covers a price that the coins cannot meet. It reflects the coins at
                // this moment, so a later change needs another call.
                grey->SetActive(!GameProps::HasEnoughCoins(_Prices[j]));
            }
        }
    }
}

void UpgradesControllerBase::UpdateGains(std::span<const float> _CurrentStats,
                                         std::span<const float> _StatGains,
                                         std::span<const std::string> _Formats) {
    const std::string colour = HexRgb(m_GainTextColor);
    for (std::size_t i = 0; i < _CurrentStats.size(); ++i) {
        // Stops at the first index that lacks a label, a gain or a format; labels from there on
        // keep their text.
        if (i >= m_TxtGains.size() || i >= _StatGains.size() || i >= _Formats.size()) {
            break;
        }
        if (tw::UIText* text = m_TxtGains[i].Get()) {
            text->SetText(FormatWithPattern(_CurrentStats[i], _Formats[i]) + " <color=#" + colour + ">(+" +
                          FormatWithPattern(_StatGains[i], _Formats[i]) + ")</color>");
        }
    }
}

void UpgradesControllerBase::Reflect(tw::TypeBuilder<UpgradesControllerBase>& t) {
    t.Field("m_UpgradesPanel", &UpgradesControllerBase::m_UpgradesPanel);
    t.Field("m_GreyPanels", &UpgradesControllerBase::m_GreyPanels);
    t.Field("m_TxtLevels", &UpgradesControllerBase::m_TxtLevels);
    t.Field("m_TxtPrices", &UpgradesControllerBase::m_TxtPrices);
    t.Field("m_TxtGains", &UpgradesControllerBase::m_TxtGains);
    t.Field("m_GainTextColor", &UpgradesControllerBase::m_GainTextColor);
}
