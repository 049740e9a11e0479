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
    // A drag let go sooner than this after it went down keeps pushing the stick, as it was at the
    // release, until this long after the press: a quick flick walks the army as far as it points.
    float flickSeconds = 0.5f;
};

struct JoystickVisual {
    bool visible = false;
    glm::vec2 centre{0.0f};
    glm::vec2 knob{0.0f};
    float ringRadius = 0.0f;
};

// A floating stick: it appears where the press goes down and the knob follows the drag, held inside the
// ring. Positions are UI design pixels with y down; the output has y up, length at most 1, and is zero
// inside the dead zone. Past it the deflection goes out as it is: the game has its own walking threshold,
// and stretching the range here as well would make every short drag read as a light push.
class VirtualJoystick {
public:
    // The pointer id of the mouse; touch fingers use their own ids.
    static constexpr long long MOUSE_POINTER = -1;

    explicit VirtualJoystick(VirtualJoystickSettings settings = {}) : m_Settings(settings) {}

    // Only the first pointer down owns the stick until it is released.
    void PointerDown(long long pointer, glm::vec2 position);
    void PointerMove(long long pointer, glm::vec2 position);
    void PointerUp(long long pointer);
    // Also called when the window loses focus: nothing stays held, and no flick goes on.
    void Release();
    // The time now, in seconds on any steady clock; presses, releases and flicks are timed by it.
    void SetTime(double seconds) { m_Now = seconds; }

    // A stick in -1..1 with y up; it wins over the pointer while outside its own dead zone.
    void SetGamepadStick(glm::vec2 stick) { m_Gamepad = stick; }

    glm::vec2 Output() const;
    JoystickVisual Visual() const;
    bool IsHeld() const { return m_Held; }
    const VirtualJoystickSettings& Settings() const { return m_Settings; }

private:
    glm::vec2 TouchOutput() const;

    VirtualJoystickSettings m_Settings;
    bool m_Held = false;
    long long m_Pointer = 0;
    glm::vec2 m_Centre{0.0f};
    glm::vec2 m_Knob{0.0f};
    glm::vec2 m_Gamepad{0.0f};
    double m_Now = 0.0;
    double m_DownAt = 0.0;
    // A quick drag let go: the stick keeps this output until m_FlickUntil.
    glm::vec2 m_Flick{0.0f};
    double m_FlickUntil = 0.0;
};

// The stick's look: a soft ring where the press went down and a knob under the finger, in design pixels.
void AppendJoystickUi(const JoystickVisual& visual, UiDrawData& ui);

} // namespace tw
