/*
 * Turns the counts a caller passes in into the counter's label, scaled by the current army's merge
 * amount, and into the panel's colour.
 */
#include "game/presentation/UI_PlayerCounter.h"

#include "game/army/PlayerController.h"
#include "platform/text/NumberText.h"

void UI_PlayerCounter::UpdateCount(int _PlayerCount, int _MaxCount) {
    const PlayerController* army = PlayerController::instance.Get();
    const long long merge = army != nullptr ? army->GetMergeAmount() : 1;
    // A merge amount below 1 counts as 1, as does a missing army; the wider type makes both
    // products 64-bit.
    const long long f = merge < 1 ? 1 : merge;
    if (tw::UIText* text = m_TextCount.Get()) {
        text->SetText(tw::FormatInt(_PlayerCount * f) + "/" + tw::FormatInt(_MaxCount * f));
    }
    if (tw::UIImage* panel = m_ImgMainPanel.Get()) {
        // Compared before the merge factor: with m_LowCount 1 and merge amount 2, one character
        // reads 2 and still takes the low colour.
        const tw::Color wanted = _PlayerCount > m_LowCount ? m_NormalColor : m_LowCountColor;
        if (!(panel->m_Color == wanted)) {
            panel->m_Color = wanted;
        }
    }
}

void UI_PlayerCounter::Reflect(tw::TypeBuilder<UI_PlayerCounter>& t) {
    t.Inherit<FloatingUIBase>();
    t.Field("m_TextCount", &UI_PlayerCounter::m_TextCount);
    t.Field("m_ImgMainPanel", &UI_PlayerCounter::m_ImgMainPanel);
    t.Field("m_NormalColor", &UI_PlayerCounter::m_NormalColor);
    t.Field("m_LowCountColor", &UI_PlayerCounter::m_LowCountColor);
    t.Field("m_LowCount", &UI_PlayerCounter::m_LowCount);
}
