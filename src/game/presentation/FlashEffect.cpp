/*
 * Blends the renderer's colour to the flash colour and back in fixed time steps, as a coroutine.
 * Start has to record the renderer's colour before PlayEffect runs, because every blend starts or
 * ends at that stored colour.
 */
#include "game/presentation/FlashEffect.h"

#include "platform/core/Engine.h"

namespace {

// Component-wise and unclamped: the last step of a half may go a little past its end colour.
tw::Color Towards(const tw::Color& from, const tw::Color& to, float k) {
    // With a flash time of 0.05 and a step of 0.02, k runs 0.4, 0.8, 1.2, so the last blend
    // overshoots by a fifth.
    return {from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k, from.b + (to.b - from.b) * k,
            from.a + (to.a - from.a) * k};
}

} // namespace

void FlashEffect::Start() {
    if (const tw::MeshRenderer* renderer = m_Renderer.Get()) {
        m_DefaultColor = renderer->GetColor();
    }
}

void FlashEffect::PlayEffect() {
    if (!m_Renderer || m_FlashTime <= 0.0f) {
        return;
    }
    StartCoroutine<&FlashEffect::IE_Flash>();
}

tw::Routine FlashEffect::IE_Flash() {
    const float step = GetEngine().GetTime().FixedDeltaTime();
    float elapsed = 0.0f;
    while (elapsed < m_FlashTime) {
        elapsed += step;
        // Fetched again after each wait, since the renderer can go away while the routine sleeps.
        if (tw::MeshRenderer* renderer = m_Renderer.Get()) {
            renderer->SetColor(Towards(m_DefaultColor, m_FlashColor, elapsed / m_FlashTime));
        }
        co_await tw::WaitForSecondsRealtime(step);
    }
    elapsed = 0.0f;
    while (elapsed < m_FlashTime) {
        elapsed += step;
        if (tw::MeshRenderer* renderer = m_Renderer.Get()) {
            renderer->SetColor(Towards(m_FlashColor, m_DefaultColor, elapsed / m_FlashTime));
        }
        co_await tw::WaitForSecondsRealtime(step);
    }
    // The exact colour is written last because the fade back may have overshot it.
    if (tw::MeshRenderer* renderer = m_Renderer.Get()) {
        renderer->SetColor(m_DefaultColor);
    }
}

void FlashEffect::Reflect(tw::TypeBuilder<FlashEffect>& t) {
    t.Field("m_Renderer", &FlashEffect::m_Renderer);
    t.Field("m_FlashColor", &FlashEffect::m_FlashColor);
    t.Field("m_FlashTime", &FlashEffect::m_FlashTime);
    t.Field("m_DefaultColor", &FlashEffect::m_DefaultColor);
    t.Method("PlayEffect", &FlashEffect::PlayEffect);
}
