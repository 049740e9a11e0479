/*
 * Remembers the starting position and colours of everything below its object, then derives each
 * frame's position and alpha from the elapsed time. Start, Update and Refresh all end in Apply,
 * which draws the state for the current m_Elapsed.
 */
#include "game/presentation/RiseAndFade.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiComponents.h"

#include <algorithm>

void RiseAndFade::Start() {
    if (const tw::RectTransform* rect = GetGameObject().GetComponent<tw::RectTransform>()) {
        m_Start = rect->m_AnchoredPosition;
    }
    tw::BlockVector<tw::UIImage*> images;
    GetGameObject().GetComponentsInChildren(images, true);
    for (tw::UIImage* image : images) {
        m_Faded.push_back({image, nullptr, image->m_Color, image->m_OutlineColor});
    }
    tw::BlockVector<tw::UIText*> texts;
    GetGameObject().GetComponentsInChildren(texts, true);
    for (tw::UIText* text : texts) {
        m_Faded.push_back({nullptr, text, text->m_Color, text->m_OutlineColor});
    }
    Apply();
}

void RiseAndFade::Update() {
    m_Elapsed += GetEngine().GetTime().frameDeltaTime;
    Apply();
}

float RiseAndFade::Refresh() {
    // Turns the clock back but not forward: with the defaults 0.8 s becomes 0.5 s, while 0.3 s
    // stays.
    m_Elapsed = std::min(m_Elapsed, m_FadeFrom * m_Duration);
    Apply();
    return m_Elapsed;
}

void RiseAndFade::Apply() {
    // A duration of zero counts as finished: fully risen and invisible.
    const float t = m_Duration > 0.0f ? std::clamp(m_Elapsed / m_Duration, 0.0f, 1.0f) : 1.0f;
    if (tw::RectTransform* rect = GetGameObject().GetComponent<tw::RectTransform>()) {
        // Fast first, then slowing: halfway through, eased is 0.75, so 45 of 60 pixels are done.
        const float eased = 1.0f - (1.0f - t) * (1.0f - t);
        // Design pixels run y down.
        rect->m_AnchoredPosition = m_Start - glm::vec2(0.0f, m_Rise * eased);
    }
    // The floor avoids a division by zero when m_FadeFrom is 1. With 0.5, t = 0.75 keeps half the
    // alpha.
    const float fadeSpan = std::max(1.0f - m_FadeFrom, 1e-4f);
    const float keep = std::clamp((1.0f - t) / fadeSpan, 0.0f, 1.0f);
    // Scaled from the remembered alphas, not the current ones, so repeated calls don't compound
    // and Refresh can bring the colour back.
    for (const Faded& f : m_Faded) {
        if (tw::UIImage* image = f.image.Get()) {
            image->m_Color.a = f.color.a * keep;
            image->m_OutlineColor.a = f.outline.a * keep;
        }
        if (tw::UIText* text = f.text.Get()) {
            text->m_Color.a = f.color.a * keep;
            text->m_OutlineColor.a = f.outline.a * keep;
        }
    }
}

void RiseAndFade::Reflect(tw::TypeBuilder<RiseAndFade>& t) {
    t.Field("m_Rise", &RiseAndFade::m_Rise);
    t.Field("m_Duration", &RiseAndFade::m_Duration).Range(0.0, 3600.0);
    t.Field("m_FadeFrom", &RiseAndFade::m_FadeFrom).Range(0.0, 1.0);
}
