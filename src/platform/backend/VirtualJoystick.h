#pragma once

#include "platform/render/UiDrawData.h"

#include <glm/vec2.hpp>

namespace tw {

struct VirtualJoystickSettings {
    // In UI design pixels (540x960 space).
    float ringRadius = 85.0f;
    // Fractions of full deflection below which the output is zero.
    float deadZone = 0.12f;
    float gamepadDeadZone = 0.2f;
};

struct JoystickVisual {
    bool visible = false;
    glm::vec2 centre{0.0f};
    glm::vec2 knob{0.0f};
    float ringRadius = 0.0f;
};

// A floating stick: it appears where the press goes down and the knob follows the drag, held inside the
// ring. Positions are UI design pixels with y down; the output has y up, length at most 1, and the range
// past the dead zone is stretched back to 0..1 so movement starts smoothly.
class VirtualJoystick {
public:
    // The pointer id of the mouse; touch fingers use their own ids.
    static constexpr long long MOUSE_POINTER = -1;

    explicit VirtualJoystick(VirtualJoystickSettings settings = {}) : m_Settings(settings) {}

    // Only the first pointer down owns the stick until it is released.
    void PointerDown(long long pointer, glm::vec2 position);
    void PointerMove(long long pointer, glm::vec2 position);
    void PointerUp(long long pointer);
    // Also called when the window loses focus: nothing stays held.
    void Release();

    // A stick in -1..1 with y up; it wins over the pointer while outside its own dead zone.
    void SetGamepadStick(glm::vec2 stick) { m_Gamepad = stick; }

    glm::vec2 Output() const;
    JoystickVisual Visual() const;
    bool IsHeld() const { return m_Held; }
    const VirtualJoystickSettings& Settings() const { return m_Settings; }

private:
    VirtualJoystickSettings m_Settings;
    bool m_Held = false;
    long long m_Pointer = 0;
    glm::vec2 m_Centre{0.0f};
    glm::vec2 m_Knob{0.0f};
    glm::vec2 m_Gamepad{0.0f};
};

// The stick's look: a soft ring where the press went down and a knob under the finger, in design pixels.
void AppendJoystickUi(const JoystickVisual& visual, UiDrawData& ui);

} // namespace tw
