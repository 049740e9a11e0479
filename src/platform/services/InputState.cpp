#include "platform/services/InputState.h"

#include <algorithm>
#include <cmath>

namespace tw {

void InputState::BeginFrame() {
    m_Pressed.fill(false);
    m_Released.fill(false);
    pointer.down = false;
    pointer.up = false;
}

void InputState::SetKey(Key key, bool isDown) {
    const std::size_t index = Index(key);
    if (isDown && !m_Held[index]) {
        m_Pressed[index] = true;
    } else if (!isDown && m_Held[index]) {
        m_Released[index] = true;
    }
    m_Held[index] = isDown;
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
    const float scaled = std::min(1.0F, (length - zone) / (1.0F - zone));
    return raw * (scaled / length);
}

} // namespace tw
