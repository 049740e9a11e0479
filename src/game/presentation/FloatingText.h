#pragma once

#include "game/presentation/FloatingUIBase.h"
#include "platform/ui/UiComponents.h"

#include <string>

// A label over a world object: a building's health number, the amount of produce at the main base.
class FloatingText : public FloatingUIBase {
public:
    tw::Ref<tw::UIText> m_TxtCounter;

    // Shown as given.
    void UpdateText(std::string _Text);

    static void Reflect(tw::TypeBuilder<FloatingText>& t);
};
