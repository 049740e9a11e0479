#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/ui/UiComponents.h"

#include <span>
#include <string>
#include <vector>

// A generic upgrade panel that drives parallel lists of level, price and gain labels from arrays of
// figures. The game's own panels stand alone on Btn_Upgrade; this one can sit on a panel in the scene, and
// its array helpers serve panels that would derive from it.
class UpgradesControllerBase : public tw::Component {
public:
    tw::Ref<tw::GameObject> m_UpgradesPanel;
    // One overlay per price label, in the same order.
    std::vector<tw::Ref<tw::GameObject>> m_GreyPanels;
    std::vector<tw::Ref<tw::UIText>> m_TxtLevels;
    std::vector<tw::Ref<tw::UIText>> m_TxtPrices;
    std::vector<tw::Ref<tw::UIText>> m_TxtGains;
    tw::Color m_GainTextColor{0, 1, 0, 1};

    // Shows or hides the panel, then runs both refresh hooks, also when hiding.
    virtual void ShowUpgradePanel(bool _Show);
    virtual void UpdateUpgrades() {}
    // The arrays must be at least as long as the label lists they fill.
    virtual void UpdateUpgrades(std::span<const int> _Levels, std::span<const int> _Prices);
    virtual void UpdateGains() {}
    // "2.0 <color=#00FF00>(+0.5)</color>": the current value, then the gain in the gain colour.
    virtual void UpdateGains(std::span<const float> _CurrentStats, std::span<const float> _StatGains,
                             std::span<const std::string> _Formats);

    static void Reflect(tw::TypeBuilder<UpgradesControllerBase>& t);
};

// RRGGBB in upper case, each channel clamped to 0..1 and rounded; alpha is left out.
std::string HexRgb(const tw::Color& color);
