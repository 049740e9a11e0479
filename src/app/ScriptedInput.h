#pragma once

#include "app/session/GameSession.h"
#include "platform/core/Reflection.h"

#include <cstddef>
#include <glm/vec2.hpp>
#include <string>

namespace tw {

class UiLayout;

// Drives the window with scripted mouse events, as a player's hand would give them: the events go into
// SDL's queue and through the window's own input, layout and recording. For tests and for recording a
// session on purpose. A script is a JSON object:
//   { "frame_time": 0.05, "draw_every": 4, "settings": { "TutorialID": 6 }, "steps": [ ... ] }
// (draw_every: the screen is drawn every that many frames, to run faster; default 1. settings: stored
// settings written before the game starts, ints or strings, as a scenario's)
// with steps
//   { "tap": "/HudCanvas/StartPanel" }           a click on the centre of that button (waits up to 10 s
//                                                  for it to be shown)
//   { "tap_at": [0.5, 0.5] }                      a click at that place, in fractions of the window
//   { "drag": [0, 1], "seconds": 2 }              a drag from the window's centre towards x right, y up
//   { "walk_to": "/Path", "within": 1, "timeout": 60 }   drags the leader there, steering every frame
//   { "wait": 1.5 }
//   { "wait_until": { "state.path": value }, "timeout": 60 }
//   { "focus": "lost" }, { "focus": "gained" }    the window loses or gains the focus
//   { "key": "F9" }                               a key goes down and up (A, C, D, U, F9, F12, Escape)
// When the last step is done the window is closed.
class ScriptedInput {
public:
    // Throws std::runtime_error naming the step when the script is not one.
    ScriptedInput(Json script, std::string label);

    float FrameTime() const { return m_FrameTime; }
    long DrawEvery() const { return m_DrawEvery; }
    // Before the game boots: writes the script's stored settings.
    void ApplySettings(SettingsStore& store) const;
    // Before the window pumps its input: queues this frame's events.
    void Feed(GameSession& session, const UiLayout& layout, glm::vec2 drawable, glm::vec2 window);
    // A step that could not be done (a button never shown, a place never reached); empty while none.
    const std::string& Failure() const { return m_Failure; }

private:
    void Fail(const std::string& message);
    void NextStep();
    void Mouse(bool down, glm::vec2 screen);
    void Move(glm::vec2 screen);
    void Key(int sdlKey);
    glm::vec2 m_WindowScale{1.0f};

    Json m_Script;
    std::string m_Label;
    float m_FrameTime = 1.0f / 60.0f;
    long m_DrawEvery = 1;
    std::size_t m_Step = 0;
    double m_StepTime = 0.0; // game seconds spent on this step
    int m_Phase = 0;
    bool m_MouseDown = false;
    glm::vec2 m_Centre{0.0f};
    glm::vec2 m_TapAt{0.0f};
    std::string m_Failure;
    bool m_Done = false;
};

} // namespace tw
