#pragma once

#include "game/presentation/FloatingUIBase.h"
#include "platform/core/Color.h"
#include "platform/ui/UiComponents.h"

// The army's size over its leader, counted in unmerged characters.
class UI_PlayerCounter : public FloatingUIBase {
public:
    tw::Ref<tw::UIText> m_TextCount;
    tw::Ref<tw::UIImage> m_ImgMainPanel;
    tw::Color m_NormalColor{1.0f, 1.0f, 1.0f, 1.0f};
    tw::Color m_LowCountColor{1.0f, 1.0f, 1.0f, 1.0f};
    // At this size or below the panel takes the low colour.
    int m_LowCount = 1;

    // Size over maximum, both times the merge amount: with merge amount 2, 8 of 10 read 16/20.
    void UpdateCount(int _PlayerCount, int _MaxCount);

    static void Reflect(tw::TypeBuilder<UI_PlayerCounter>& t);
};
