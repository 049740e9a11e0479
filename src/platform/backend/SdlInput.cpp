/*
 * Gathers one frame of window, key, mouse, touch and gamepad events into a single BackendInput. A
 * frame runs BeginFrame, then HandleEvent for each event, then EndFrame; Pump does all three from
 * SDL's queue. BeginFrame clears what lasts one frame, while held keys, the pointer position and
 * the stick carry over until an event changes them. Mouse and finger positions become drawable
 * pixels and design units, and both feed the same virtual joystick. Its result is read just once,
 * in EndFrame, after the events have been applied.
 */
#include "platform/backend/SdlInput.h"

#include "platform/render/UiDrawData.h"

#include <SDL.h>
#include <algorithm>
#include <glm/common.hpp>
#include <optional>

namespace tw {

namespace {

// SDL's axes run from -32768 to 32767, so the extreme negative value divides to slightly below -1;
// the clamps on the axis values take care of that.
constexpr float STICK_MAX = 32767.0f;

// Matches by key symbol, so letters follow the keyboard layout. Keypad digits and Enter share a
// value with their main-row twins, and a key without a mapping gives no value, which makes the
// handler skip the event.
std::optional<BackendKey> MapKey(SDL_Keycode code) {
    switch (code) {
    case SDLK_a:
        return BackendKey::A;
    case SDLK_c:
        return BackendKey::C;
    case SDLK_d:
        return BackendKey::D;
    case SDLK_u:
        return BackendKey::U;
    case SDLK_ESCAPE:
        return BackendKey::Escape;
    case SDLK_F12:
        return BackendKey::F12;
    case SDLK_F3:
        return BackendKey::F3;
    case SDLK_F9:
        return BackendKey::F9;
    case SDLK_SPACE:
        return BackendKey::Space;
    case SDLK_1:
    case SDLK_KP_1:
        return BackendKey::Num1;
    case SDLK_2:
    case SDLK_KP_2:
        return BackendKey::Num2;
    case SDLK_3:
    case SDLK_KP_3:
        return BackendKey::Num3;
    case SDLK_4:
    case SDLK_KP_4:
        return BackendKey::Num4;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return BackendKey::Return;
    default:
        return std::nullopt;
    }
}

// The enum's value is the slot in keyPressed, keyPresses and keyHeld, so a new key needs those
// arrays to be long enough.
std::size_t KeyIndex(BackendKey key) {
    return static_cast<std::size_t>(key);
}

} // namespace

SdlInput::SdlInput(VirtualJoystickSettings joystick) : m_Joystick(joystick) {}

SdlInput::~SdlInput() {
    for (SDL_GameController* controller : m_Controllers) {
        SDL_GameControllerClose(controller);
    }
}

// The result refers to the object's own state, so the next frame overwrites it; copy what has to
// last longer.
const BackendInput& SdlInput::Pump(glm::vec2 windowSize, glm::vec2 drawableSize) {
    BeginFrame(windowSize, drawableSize);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        HandleEvent(event);
    }
    return EndFrame();
}

void SdlInput::BeginFrame(glm::vec2 windowSize, glm::vec2 drawableSize) {
    // A size of at least 1 keeps the division in FromWindowPoints finite when a window reports
    // zero.
    m_WindowSize = glm::max(windowSize, glm::vec2(1.0f));
    m_DrawableSize = glm::max(drawableSize, glm::vec2(1.0f));
    // The frame's events are timed together: a flick is measured in frames' worth of real time.
    m_Joystick.SetTime(m_Clock ? m_Clock() : static_cast<double>(SDL_GetTicks64()) / 1000.0);
    m_Input.keyPressed.fill(false);
    m_Input.keyPresses.fill(0);
    m_Input.fullscreenToggle = false;
    m_Input.pointerPresses.clear();
    m_Input.pointerReleases.clear();
    m_Input.focusLost = false;
    m_Input.focusGained = false;
    m_Input.minimized = false;
    m_Input.restored = false;
    m_Input.resized = false;
    m_Input.quitRequested = false;
}

// With an 800x600 window on a 1600x1200 drawable, the point (100, 50) becomes the pixel (200,
// 100).
glm::vec2 SdlInput::FromWindowPoints(int x, int y) const {
    // Mouse events come in window points; on high-DPI screens the drawable has more pixels.
    return glm::vec2(static_cast<float>(x), static_cast<float>(y)) * (m_DrawableSize / m_WindowSize);
}

// Switching off lets go of a drag in progress; from then on JoystickDown refuses presses and
// EndFrame reports zero.
void SdlInput::SetJoystickEnabled(bool enabled) {
    if (!enabled) {
        m_Joystick.Release();
    }
    m_JoystickEnabled = enabled;
}

// Only the press is filtered. Moves and releases are passed to the joystick whatever the filter
// answered.
void SdlInput::JoystickDown(long long pointer, const PointerPress& press) {
    if (m_JoystickEnabled && (!m_JoystickTakes || m_JoystickTakes(press.screen))) {
        m_Joystick.PointerDown(pointer, press.design);
    }
}

// The lower bound on the scale keeps the division finite for a tiny drawable. At scale 2, the
// pixel (400, 200) is (200, 100) in design units.
PointerPress SdlInput::ToPointer(glm::vec2 screen) const {
    const float scale = std::max(UiScaleForHeight(m_DrawableSize.y), 1e-3f);
    return PointerPress{screen, screen / scale};
}

void SdlInput::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        m_Input.quitRequested = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        // A key or button let go while another window has the focus may not be reported here, so
        // held state is dropped now instead of sticking.
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m_Input.focusLost = true;
            m_Input.keyHeld.fill(false);
            m_Input.pointerHeld = false;
            m_Joystick.Release();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_Input.focusGained = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            m_Input.minimized = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            m_Input.restored = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            m_Input.resized = true;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const std::optional<BackendKey> key = MapKey(event.key.keysym.sym);
        if (!key) {
            break;
        }
        const bool down = event.type == SDL_KEYDOWN;
        // Auto-repeat is not a new press, but it still leaves keyHeld set below. The counter keeps
        // two quick taps within one frame apart, which the flag alone would merge.
        if (down && event.key.repeat == 0) {
            m_Input.keyPressed[KeyIndex(*key)] = true;
            ++m_Input.keyPresses[KeyIndex(*key)];
            // Alt+Enter asks for the fullscreen toggle in addition to counting as a Return press.
            if (*key == BackendKey::Return && (event.key.keysym.mod & KMOD_ALT) != 0) {
                m_Input.fullscreenToggle = true;
            }
        }
        m_Input.keyHeld[KeyIndex(*key)] = down;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
            break;
        }
        const PointerPress pointer = ToPointer(FromWindowPoints(event.button.x, event.button.y));
        m_Input.pointerScreen = pointer.screen;
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            m_Input.pointerPresses.push_back(pointer);
            m_Input.pointerHeld = true;
            JoystickDown(VirtualJoystick::MOUSE_POINTER, pointer);
        } else {
            m_Input.pointerReleases.push_back(pointer);
            m_Input.pointerHeld = false;
            m_Joystick.PointerUp(VirtualJoystick::MOUSE_POINTER);
        }
        break;
    }
    case SDL_MOUSEMOTION: {
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            break;
        }
        const PointerPress pointer = ToPointer(FromWindowPoints(event.motion.x, event.motion.y));
        m_Input.pointerScreen = pointer.screen;
        m_Joystick.PointerMove(VirtualJoystick::MOUSE_POINTER, pointer.design);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives touches as fractions of the window, so they scale straight to the drawable:
        // (0.5, 0.25) on 1600x1200 is (800, 300).
        const PointerPress pointer = ToPointer(glm::vec2(event.tfinger.x, event.tfinger.y) * m_DrawableSize);
        const long long finger = event.tfinger.fingerId;
        m_Input.pointerScreen = pointer.screen;
        if (event.type == SDL_FINGERDOWN) {
            m_Input.pointerPresses.push_back(pointer);
            m_Input.pointerHeld = true;
            JoystickDown(finger, pointer);
        } else if (event.type == SDL_FINGERMOTION) {
            m_Joystick.PointerMove(finger, pointer.design);
        } else {
            m_Input.pointerReleases.push_back(pointer);
            m_Input.pointerHeld = false;
            m_Joystick.PointerUp(finger);
        }
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device, "which" is a device index; for a removed one, below, it is an
        // instance ID. The two must not be compared with each other.
        if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
            m_Controllers.push_back(controller);
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // Handles are closed as they leave the list, so the destructor won't close them again. The
        // stick is centred because an unplugged controller sends no further axis event to do it.
        std::erase_if(m_Controllers, [&](SDL_GameController* controller) {
            SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
            if (joystick == nullptr || SDL_JoystickInstanceID(joystick) == event.cdevice.which) {
                SDL_GameControllerClose(controller);
                m_Stick = glm::vec2(0.0f);
                return true;
            }
            return false;
        });
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            m_Stick.x = std::clamp(static_cast<float>(event.caxis.value) / STICK_MAX, -1.0f, 1.0f);
        } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            // SDL's stick y grows downward like the screen.
            m_Stick.y = std::clamp(-static_cast<float>(event.caxis.value) / STICK_MAX, -1.0f, 1.0f);
        }
        break;
    default:
        break;
    }
}

const BackendInput& SdlInput::EndFrame() {
    // The raw stick value is kept while the joystick is off, so a stick still tilted counts again
    // as soon as it is enabled.
    m_Joystick.SetGamepadStick(m_JoystickEnabled ? m_Stick : glm::vec2(0.0f));
    m_Input.joystick = m_JoystickEnabled ? m_Joystick.Output() : glm::vec2(0.0f);
    m_Input.joystickVisual = m_JoystickEnabled ? m_Joystick.Visual() : JoystickVisual{};
    return m_Input;
}

} // namespace tw
