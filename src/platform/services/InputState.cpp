/*
 * Turns key and pointer reports into per-frame edges and held states, and shapes raw stick
 * vectors. BeginFrame must run before the frame's reports, because it clears the old edges and
 * takes one queued press per key.
 */
#include "platform/services/InputState.h"

#include <algorithm>
#include <cmath>

namespace tw {

void InputState::BeginFrame() {
    m_Released.fill(false);
    for (std::size_t i = 0; i < KEY_COUNT; ++i) {
        m_Pressed[i] = m_Queued[i] > 0;
        if (m_Pressed[i]) {
            --m_Queued[i];
        }
    }
    pointer.down = false;
    pointer.up = false;
}

void InputState::ReportKey(Key key, int presses, bool heldNow) {
    // Bounded, so a stuck or flooding device cannot keep the game pressing for long after.
    constexpr int MAX_QUEUED = 16;
    const std::size_t index = Index(key);
    m_Queued[index] = std::min(MAX_QUEUED, m_Queued[index] + std::max(presses, 0));
    // Three presses reported at once show one now and leave two for the next two BeginFrame calls.
    if (!m_Pressed[index] && m_Queued[index] > 0) {
        m_Pressed[index] = true;
        --m_Queued[index];
    }
    // A tap that began and ended within the frame also counts as a release, though m_Held never
    // saw it.
    if (!heldNow && (m_Held[index] || presses > 0)) {
        m_Released[index] = true;
    }
    m_Held[index] = heldNow;
}

void InputState::SetKey(Key key, bool isDown) {
    ReportKey(key, isDown && !m_Held[Index(key)] ? 1 : 0, isDown);
}

void InputState::PointerPress(glm::vec2 position) {
    pointer.position = position;
    pointer.down = true;
    pointer.held = true;
}

void InputState::PointerRelease(glm::vec2 position) {
    pointer.position = position;
    pointer.up = true;
    pointer.held = false;
}

glm::vec2 ClampJoystick(glm::vec2 raw, float deadZone) {
    const float zone = std::clamp(deadZone, 0.0F, 1.0F);
    const float length = std::sqrt(raw.x * raw.x + raw.y * raw.y);
    // Written so NaN input and a dead zone of 1 both end in zero.
    if (!(length > zone) || zone >= 1.0F) {
        return glm::vec2(0.0F);
    }
    // With a dead zone of 0.2, a length of 0.6 becomes 0.4 / 0.8 = 0.5.
    const float scaled = std::min(1.0F, (length - zone) / (1.0F - zone));
    return raw * (scaled / length);
}

} // namespace tw
