#pragma once

#include "platform/backend/VirtualJoystick.h"

#include <array>
#include <cstddef>
#include <glm/vec2.hpp>
#include <vector>

namespace tw {

enum class BackendKey { A, C, D, U, Escape, F12, Return, F3, F9, Space, Num1, Num2, Num3, Num4 };
inline constexpr std::size_t BACKEND_KEY_COUNT = 14;

struct PointerPress {
    // Drawable pixels, origin top-left.
    glm::vec2 screen{0.0f};
    // The same point in UI design pixels.
    glm::vec2 design{0.0f};
};

// One frame of input as the backend saw it. "Pressed" and the press lists cover this frame only;
// "held" is the state at the end of the frame.
struct BackendInput {
    glm::vec2 joystick{0.0f};
    JoystickVisual joystickVisual;

    std::array<bool, BACKEND_KEY_COUNT> keyHeld{};
    std::array<bool, BACKEND_KEY_COUNT> keyPressed{};
    std::array<int, BACKEND_KEY_COUNT> keyPresses{}; // how often each went down this frame
    bool fullscreenToggle = false;                   // Alt+Enter

    std::vector<PointerPress> pointerPresses;
    std::vector<PointerPress> pointerReleases;
    bool pointerHeld = false;
    glm::vec2 pointerScreen{0.0f};

    bool focusLost = false;
    bool focusGained = false;
    bool minimized = false;
    bool restored = false;
    bool resized = false;
    bool quitRequested = false;

    bool Held(BackendKey key) const { return keyHeld[static_cast<std::size_t>(key)]; }
    bool Pressed(BackendKey key) const { return keyPressed[static_cast<std::size_t>(key)]; }
    int Presses(BackendKey key) const { return keyPresses[static_cast<std::size_t>(key)]; }
};

} // namespace tw
