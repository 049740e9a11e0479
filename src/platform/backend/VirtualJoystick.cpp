/*
 * Turns one pointer's drag, or a gamepad stick, into a direction vector and draws the stick. The
 * pointer calls move a knob around the press point, and Output works out the vector from that
 * state when asked, so nothing is cached between calls. Flick timing compares stored times with
 * the last value given to SetTime, so the clock has to be advanced for a flick to end.
 */
#include "platform/backend/VirtualJoystick.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace tw {

namespace {

// Length-limited to 1 and zero inside the dead zone; otherwise the deflection as it is.
glm::vec2 ShapeDeflection(glm::vec2 deflection, float deadZone) {
    const float length = glm::length(deflection);
    // The zero-length test guards the division below when the dead zone is set to zero. With a
    // dead zone of 0.12, a deflection of (0.06, 0.08) has length 0.1 and gives zero.
    if (length <= deadZone || length <= 0.0f || deadZone >= 1.0f) {
        return glm::vec2(0.0f);
    }
    // A length of 0.5 stays 0.5, while a diagonal (1, 1) comes out near (0.71, 0.71).
    return deflection / length * std::min(length, 1.0f);
}

} // namespace

void VirtualJoystick::PointerDown(long long pointer, glm::vec2 position) {
    if (m_Held) {
        return;
    }
    m_Held = true;
    m_Pointer = pointer;
    m_Centre = position;
    m_Knob = position;
    m_DownAt = m_Now;
    m_FlickUntil = 0.0;
}

void VirtualJoystick::PointerMove(long long pointer, glm::vec2 position) {
    if (!m_Held || pointer != m_Pointer) {
        return;
    }
    const glm::vec2 offset = position - m_Centre;
    const float length = glm::length(offset);
    const float radius = std::max(m_Settings.ringRadius, 1e-3f);
    // The centre stays put and only the knob is clamped: with a radius of 85, a drag 170 to the
    // right leaves the knob 85 to the right.
    m_Knob = length > radius ? m_Centre + offset / length * radius : position;
}

void VirtualJoystick::PointerUp(long long pointer) {
    if (!m_Held || pointer != m_Pointer) {
        return;
    }
    // Read before Release, which puts the knob back on the centre and would make this zero.
    const glm::vec2 output = TouchOutput();
    // Counted from the press, not the release: down at 10.0 and up at 10.2 pushes on until 10.5,
    // while up at 10.6 gives no flick.
    const double until = m_DownAt + m_Settings.flickSeconds;
    Release();
    if (output != glm::vec2(0.0f) && m_Now < until) {
        m_Flick = output;
        m_FlickUntil = until;
    }
}

void VirtualJoystick::Release() {
    m_Held = false;
    m_Knob = m_Centre;
    m_FlickUntil = 0.0;
}

glm::vec2 VirtualJoystick::TouchOutput() const {
    const float radius = std::max(m_Settings.ringRadius, 1e-3f);
    // Screen y grows downward; the game's stick is y up.
    const glm::vec2 deflection = (m_Knob - m_Centre) / radius;
    return ShapeDeflection(glm::vec2(deflection.x, -deflection.y), m_Settings.deadZone);
}

glm::vec2 VirtualJoystick::Output() const {
    const glm::vec2 pad = ShapeDeflection(m_Gamepad, m_Settings.gamepadDeadZone);
    if (pad != glm::vec2(0.0f)) {
        return pad;
    }
    if (!m_Held) {
        return m_Now < m_FlickUntil ? m_Flick : glm::vec2(0.0f);
    }
    return TouchOutput();
}

JoystickVisual VirtualJoystick::Visual() const {
    return JoystickVisual{m_Held, m_Centre, m_Knob, m_Settings.ringRadius};
}

void AppendJoystickUi(const JoystickVisual& visual, UiDrawData& ui) {
    if (!visual.visible) {
        return;
    }
    const float ring = visual.ringRadius;
    ui.commands.push_back(UiCircleCmd{visual.centre, ring, glm::vec4(0.05f, 0.1f, 0.2f, 0.22f),
                                      glm::vec4(1.0f, 1.0f, 1.0f, 0.65f), 5.0f});
    ui.commands.push_back(UiCircleCmd{visual.centre, ring * 0.18f, glm::vec4(1.0f, 1.0f, 1.0f, 0.25f)});
    const float knob = ring * 0.46f;
    // The knob's shadow, shifted 4 down and added ahead of the knob itself.
    ui.commands.push_back(
        UiCircleCmd{visual.knob + glm::vec2(0.0f, 4.0f), knob, glm::vec4(0.0f, 0.0f, 0.0f, 0.25f)});
    ui.commands.push_back(UiCircleCmd{visual.knob, knob, glm::vec4(1.0f, 1.0f, 1.0f, 0.95f),
                                      glm::vec4(0.75f, 0.82f, 0.9f, 1.0f), 3.0f});
}

} // namespace tw
