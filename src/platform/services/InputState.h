#pragma once

#include <array>
#include <cstddef>
#include <glm/vec2.hpp>

namespace tw {

enum class Key { A, C, D, S, U, W, Space, Enter, Escape, F12, Count };

// The pointer (mouse or touch). down/up are this frame's edges; held lasts from down to up.
struct PointerState {
    glm::vec2 position{0.0F}; // screen pixels
    bool down = false;
    bool held = false;
    bool up = false;
};

// What the backend sampled this frame, read by the game. The backend calls BeginFrame() and then reports
// the frame's events.
struct InputState {
    glm::vec2 joystick{0.0F}; // length <= 1, zero in the dead zone (see ClampJoystick)
    PointerState pointer;

    bool KeyHeld(Key key) const { return m_Held[Index(key)]; }
    bool KeyPressed(Key key) const { return m_Pressed[Index(key)]; }
    bool KeyReleased(Key key) const { return m_Released[Index(key)]; }

    // Clears this frame's edges; what is held stays held. A press still queued becomes this frame's.
    void BeginFrame();
    // A key as the backend saw it over one frame: how often it went down (auto-repeat not counted) and
    // whether it is down at the end. Presses that come faster than frames are queued and reach the game
    // one per frame, so a quick tap between two frames (down and up again) is never lost.
    void ReportKey(Key key, int presses, bool heldNow);
    // A sampled key state: going down counts as one press, auto-repeat (down while held) does not.
    void SetKey(Key key, bool isDown);
    void PointerPress(glm::vec2 position);
    void PointerMove(glm::vec2 position) { pointer.position = position; }
    void PointerRelease(glm::vec2 position);

private:
    static constexpr std::size_t KEY_COUNT = static_cast<std::size_t>(Key::Count);
    static std::size_t Index(Key key) { return static_cast<std::size_t>(key); }

    std::array<bool, KEY_COUNT> m_Held{};
    std::array<bool, KEY_COUNT> m_Pressed{};
    std::array<bool, KEY_COUNT> m_Released{};
    std::array<int, KEY_COUNT> m_Queued{};
};

// A raw stick or drag vector to the game's joystick: radial dead zone, then rescaled so the length runs
// 0..1 from the dead-zone edge to the rim; beyond the rim it stays 1. The direction is kept.
glm::vec2 ClampJoystick(glm::vec2 raw, float deadZone);

} // namespace tw
