#pragma once

#include "platform/backend/BackendInput.h"
#include "platform/backend/VirtualJoystick.h"

#include <SDL_events.h>
#include <SDL_gamecontroller.h>
#include <functional>
#include <glm/vec2.hpp>
#include <vector>

namespace tw {

// Turns SDL's events into a BackendInput each frame. Touch and the mouse both drive the virtual
// joystick; the mouse events SDL synthesises from touches are dropped so a finger never counts twice.
class SdlInput {
public:
    explicit SdlInput(VirtualJoystickSettings joystick = {});
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Drains SDL's queue. The sizes convert mouse points and normalised touches to drawable pixels.
    const BackendInput& Pump(glm::vec2 windowSize, glm::vec2 drawableSize);

    // Pump in three steps, for feeding events by hand.
    void BeginFrame(glm::vec2 windowSize, glm::vec2 drawableSize);
    void HandleEvent(const SDL_Event& event);
    const BackendInput& EndFrame();

    const BackendInput& Current() const { return m_Input; }
    VirtualJoystick& Joystick() { return m_Joystick; }

    // Decides, for a press in drawable pixels, whether it may start the joystick; a press refused here
    // (it starts on the UI) never moves the army, however it is dragged. None lets every press through.
    void SetJoystickFilter(std::function<bool(glm::vec2 screen)> takes) {
        m_JoystickTakes = std::move(takes);
    }
    // A hidden joystick is off: it lets go, takes no press and reads zero, the gamepad stick included.
    void SetJoystickEnabled(bool enabled);
    // Seconds on a steady clock, read at the start of each frame (SDL's ticks unless replaced, for tests).
    void SetClock(std::function<double()> clock) { m_Clock = std::move(clock); }
    bool JoystickEnabled() const { return m_JoystickEnabled; }

private:
    PointerPress ToPointer(glm::vec2 screen) const;
    void JoystickDown(long long pointer, const PointerPress& press);
    glm::vec2 FromWindowPoints(int x, int y) const;

    BackendInput m_Input;
    VirtualJoystick m_Joystick;
    std::function<double()> m_Clock;
    glm::vec2 m_WindowSize{1.0f};
    glm::vec2 m_DrawableSize{1.0f};
    glm::vec2 m_Stick{0.0f};
    std::vector<SDL_GameController*> m_Controllers;
    std::function<bool(glm::vec2)> m_JoystickTakes;
    bool m_JoystickEnabled = true;
};

} // namespace tw
