/*
 * Plays a JSON list of steps as if a person were at the window, by pushing SDL events for the game
 * to read. The constructor checks the script; after that Feed runs once per frame and works on the
 * current step, keeping its clock, phase and mouse state between calls. Time is counted in script
 * frame times, not on the wall clock. When the steps run out or one fails, a quit event ends the
 * game and Feed does nothing more.
 */
#include "app/ScriptedInput.h"

#include "app/session/ScenarioRunner.h"
#include "app/session/SessionRecording.h"
#include "app/session/StatePath.h"
#include "platform/backend/VirtualJoystick.h"
#include "platform/core/Content.h"
#include "platform/core/Transform.h"
#include "platform/render/UiDrawData.h"
#include "platform/ui/UiLayout.h"

#include <SDL.h>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <iostream>

namespace tw {
namespace {

// Measured on the step's own clock, which advances by m_FrameTime per frame.
constexpr double TAP_WAIT_SECONDS = 10.0;

// A missing value and one that is not a number both give the fallback.
double Number(const Json& step, const char* name, double fallback) {
    return step.contains(name) && step[name].is_number() ? step[name].get<double>() : fallback;
}

// Returns 0 for an unknown name, which the constructor uses to refuse the script. Names are
// case-sensitive, and a key added here also belongs in that error message.
int SdlKeyNamed(const std::string& name) {
    if (name == "A") {
        return SDLK_a;
    }
    if (name == "C") {
        return SDLK_c;
    }
    if (name == "D") {
        return SDLK_d;
    }
    if (name == "U") {
        return SDLK_u;
    }
    if (name == "F9") {
        return SDLK_F9;
    }
    if (name == "F12") {
        return SDLK_F12;
    }
    if (name == "Escape") {
        return SDLK_ESCAPE;
    }
    return 0;
}

// Enum values compare by number when the script gives one. Other numbers may differ by 1e-5 of the
// expected value, but at least by 1e-5: expecting 200 accepts a difference of 0.002, expecting 0
// one of 0.00001. Everything else must be equal as JSON.
bool Matches(const StateReader::Value& found, const Json& expected) {
    if (found.enumValue && expected.is_number()) {
        return static_cast<double>(*found.enumValue) == expected.get<double>();
    }
    if (found.json.is_number() && expected.is_number()) {
        return std::abs(found.json.get<double>() - expected.get<double>()) <=
               1e-5 * std::max(1.0, std::abs(expected.get<double>()));
    }
    return found.json == expected;
}

} // namespace

ScriptedInput::ScriptedInput(Json script, std::string label)
    : m_Script(std::move(script)), m_Label(std::move(label)) {
    auto bad = [&](const std::string& message) {
        throw std::runtime_error("bad input script " + m_Label + ": " + message);
    };
    if (!m_Script.is_object() || !m_Script.contains("steps") || !m_Script["steps"].is_array()) {
        bad("an input script is an object with \"steps\", a list");
    }
    if (m_Script.contains("frame_time")) {
        const Json& t = m_Script["frame_time"];
        if (!t.is_number() || t.get<double>() < 0.001 || t.get<double>() > 0.1) {
            bad("frame_time takes seconds from 0.001 to 0.1");
        }
        m_FrameTime = t.get<float>();
    }
    if (m_Script.contains("draw_every")) {
        const Json& n = m_Script["draw_every"];
        // The unsigned test refuses negative numbers and fractions before the range is looked at.
        if (!n.is_number_unsigned() || n.get<long>() < 1 || n.get<long>() > 1000) {
            bad("draw_every takes a count of frames from 1 to 1000");
        }
        m_DrawEvery = n.get<long>();
    }
    if (m_Script.contains("settings")) {
        for (const auto& [key, value] : m_Script["settings"].items()) {
            // Reading 64 bits makes a value such as 3000000000 fail the range test instead of
            // wrapping.
            if (!value.is_string() && !(value.is_number_integer() && value.get<std::int64_t>() >= INT32_MIN &&
                                        value.get<std::int64_t>() <= INT32_MAX)) {
                bad("settings." + key + " must be a 32-bit integer or a string");
            }
        }
    }
    static const char* const KINDS[] = {"tap",  "tap_at",     "drag",  "walk_to",
                                        "wait", "wait_until", "focus", "key"};
    // Feed takes the first kind it finds, so a step must have just one. Options such as "seconds"
    // or "timeout" are not kinds: a drag with "seconds" counts 1, while a step with both "tap" and
    // "wait" counts 2 and is refused. A step that is not an object counts 0.
    for (std::size_t i = 0; i < m_Script["steps"].size(); ++i) {
        const Json& step = m_Script["steps"][i];
        int kinds = 0;
        for (const char* kind : KINDS) {
            kinds += step.is_object() && step.contains(kind) ? 1 : 0;
        }
        if (kinds != 1) {
            bad("step " + std::to_string(i + 1) + " " + step.dump() + ": a step has exactly one kind");
        }
        if (step.contains("key") &&
            (!step["key"].is_string() || SdlKeyNamed(step["key"].get<std::string>()) == 0)) {
            bad("step " + std::to_string(i + 1) + ": key takes A, C, D, U, F9, F12 or Escape");
        }
    }
}

void ScriptedInput::ApplySettings(SettingsStore& store) const {
    if (m_Script.contains("settings")) {
        WriteSettings(store, m_Script["settings"]);
    }
}

// The first failure is kept and printed; a later call leaves its text alone. It quotes the step at
// m_Step, so it must be called before NextStep.
void ScriptedInput::Fail(const std::string& message) {
    if (m_Failure.empty()) {
        m_Failure = m_Label + ": step " + std::to_string(m_Step + 1) + " " +
                    m_Script["steps"][m_Step].dump() + ": " + message;
        std::cerr << "tarnwick: " << m_Failure << "\n";
    }
    m_Done = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// Does not let go of the mouse; a step that pressed it releases it before coming here.
void ScriptedInput::NextStep() {
    ++m_Step;
    m_StepTime = 0.0;
    m_Phase = 0;
}

// Takes drawable pixels and sends window units, so Feed must have set m_WindowScale: with a
// drawable 1600 wide and a window 800 wide, x 400 is sent as 200.
void ScriptedInput::Mouse(bool down, glm::vec2 screen) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(std::lround(screen.x * m_WindowScale.x));
    e.button.y = static_cast<int>(std::lround(screen.y * m_WindowScale.y));
    SDL_PushEvent(&e);
    m_MouseDown = down;
}

// The motion event claims the left button is held, so this is for use between a press and its
// release.
void ScriptedInput::Move(glm::vec2 screen) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.motion.which = 0;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = static_cast<int>(std::lround(screen.x * m_WindowScale.x));
    e.motion.y = static_cast<int>(std::lround(screen.y * m_WindowScale.y));
    SDL_PushEvent(&e);
}

// Press and release are queued together, within one frame.
void ScriptedInput::Key(int sdlKey) {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sdlKey;
        SDL_PushEvent(&e);
    }
}

// Handles at most one step per call; the step after it starts with the next frame.
void ScriptedInput::Feed(GameSession& session, const UiLayout& layout, glm::vec2 drawable, glm::vec2 window) {
    if (m_Done || !session.IsRunning()) {
        return;
    }
    // The lower bound of 1 avoids dividing by zero when the drawable has no size.
    m_WindowScale = window / glm::max(drawable, glm::vec2(1.0f));
    m_Centre = drawable * 0.5f;
    const Json& steps = m_Script["steps"];
    // A button still held is let go before the quit event, so the game sees the release first.
    if (m_Step >= steps.size()) {
        if (m_MouseDown) {
            Mouse(false, m_Centre);
        }
        m_Done = true;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        return;
    }
    const Json& step = steps[m_Step];
    Engine& engine = session.GetEngine();
    // The time before this frame is used, so a step starts at 0. With a frame time of 0.0625, a
    // wait of 0.25 sees 0, 0.0625, 0.125 and 0.1875, and moves on at its fifth call.
    const double now = m_StepTime;
    m_StepTime += static_cast<double>(m_FrameTime);
    // A drag is pressed at the centre, moved, held and let go over the frames of its step.
    auto dragTowards = [&](glm::vec2 direction) {
        // As far from the centre as the stick's ring needs for that deflection (a little past the rim for a
        // full one).
        const VirtualJoystickSettings stick;
        // Directions longer than 1 count as full deflection: (3, 4) becomes the unit (0.6, 0.8)
        // with reach 1.1, while (0.5, 0) keeps reach 0.5. A direction near zero gives no offset,
        // which avoids dividing by its length.
        const float want = std::min(glm::length(direction), 1.0f);
        const float reach = want >= 1.0f ? 1.1f : want;
        const glm::vec2 unit = want > 1.0e-4f ? direction / glm::length(direction) : glm::vec2(0.0f);
        // Y is negated because up is positive in a script while screen y grows downwards.
        const glm::vec2 to =
            m_Centre + glm::vec2(unit.x, -unit.y) * (reach * stick.ringRadius * UiScaleForHeight(drawable.y));
        // The first frame just presses at the centre; moving starts with the second.
        if (!m_MouseDown) {
            Mouse(true, m_Centre);
        } else {
            Move(to);
        }
    };
    if (step.contains("tap") || step.contains("tap_at")) {
        // The release comes one frame after the press, at the stored point, so it does not matter
        // whether the button has moved or gone by then.
        if (m_Phase == 1) {
            Mouse(false, m_TapAt);
            NextStep();
            return;
        }
        if (step.contains("tap_at")) {
            const Json& at = step["tap_at"];
            // The two numbers are fractions of the drawable: 0.5 and 0.5 tap its centre.
            m_TapAt = glm::vec2(at.at(0).get<float>(), at.at(1).get<float>()) * drawable;
        } else {
            GameObject* object = engine.GetScene().Find(step["tap"].get<std::string>());
            UIButton* button = object != nullptr ? object->GetComponent<UIButton>() : nullptr;
            const std::optional<UiRect> rect = button != nullptr ? layout.RectOf(*button) : std::nullopt;
            // A missing object, a missing button component and a button without a rectangle are
            // all waited for alike, as the screen may still be coming.
            if (!rect) {
                if (now > TAP_WAIT_SECONDS) {
                    Fail("the button was not shown within " +
                         std::to_string(static_cast<int>(TAP_WAIT_SECONDS)) + " s");
                }
                return;
            }
            m_TapAt = (rect->min + rect->max) * 0.5f;
        }
        Mouse(true, m_TapAt);
        m_Phase = 1;
        return;
    }
    if (step.contains("drag")) {
        const double seconds = Number(step, "seconds", 0.0);
        // The end is tested before dragging, so a drag without "seconds" finishes without
        // pressing.
        if (now >= seconds) {
            if (m_MouseDown) {
                Mouse(false, m_Centre);
            }
            NextStep();
            return;
        }
        dragTowards(glm::vec2(step["drag"].at(0).get<float>(), step["drag"].at(1).get<float>()));
        return;
    }
    if (step.contains("walk_to")) {
        GameObject* target = engine.GetScene().Find(step["walk_to"].get<std::string>());
        GameObject* leader = GameScenarioHooks().leader ? GameScenarioHooks().leader(engine) : nullptr;
        // Unlike a tap, this does not wait: the target and the leader must exist in every frame of
        // the step.
        if (target == nullptr || leader == nullptr) {
            Fail(target == nullptr ? "no such object" : "the army has no leader");
            return;
        }
        const glm::vec3 d = target->GetTransform().Position() - leader->GetTransform().Position();
        // Height is ignored; distance is measured on the ground plane.
        const glm::vec2 flat(d.x, d.z);
        if (glm::length(flat) <= static_cast<float>(Number(step, "within", 1.0))) {
            if (m_MouseDown) {
                Mouse(false, m_Centre);
            }
            NextStep();
            return;
        }
        // Arrival is tested first, so getting there in the frame that runs out of time still
        // succeeds.
        if (now > Number(step, "timeout", 60.0)) {
            Fail("the leader did not get there in time");
            return;
        }
        // The stick steers relative to the camera's yaw, like a thumb on the screen.
        const float cameraYaw =
            GameScenarioHooks().cameraYaw ? glm::radians(GameScenarioHooks().cameraYaw(engine)) : 0.0f;
        // The angle runs from +z towards +x. A target straight along +x is at 90 degrees; with a
        // camera yaw of 90 the result is 0, and the stick is pushed straight up.
        const float a = std::atan2(flat.x, flat.y) - cameraYaw;
        dragTowards(glm::vec2(std::sin(a), std::cos(a)));
        return;
    }
    if (step.contains("wait")) {
        if (now >= step["wait"].get<double>()) {
            NextStep();
        }
        return;
    }
    if (step.contains("wait_until")) {
        StateReader reader(engine, session.Settings());
        if (GameScenarioHooks().addRoots) {
            GameScenarioHooks().addRoots(reader);
        }
        // Each path is read even after a mismatch, so that a timeout can report every value found.
        // An unreadable path counts as not matching, and its error text stands in for the value.
        bool all = true;
        std::string found;
        for (const auto& [path, expected] : step["wait_until"].items()) {
            std::string error;
            const auto value = reader.Read(path, error);
            all = all && value && Matches(*value, expected);
            found += ", " + path + " is " + (value ? value->json.dump() : error);
        }
        if (all) {
            NextStep();
        } else if (now > Number(step, "timeout", 60.0)) {
            Fail("timed out" + found);
        }
        return;
    }
    if (step.contains("focus")) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        // Every value other than "lost" sends focus gained.
        e.window.event = step["focus"] == "lost" ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&e);
        NextStep();
        return;
    }
    if (step.contains("key")) {
        Key(SdlKeyNamed(step["key"].get<std::string>()));
        NextStep();
    }
}

} // namespace tw
