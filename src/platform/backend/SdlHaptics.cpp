#include "platform/backend/SdlHaptics.h"

#include <SDL.h>
#include <algorithm>

namespace tw {

namespace {

// Short ticks feel lighter than long buzzes, as on a phone's vibrator.
Uint16 StrengthFor(int milliseconds) {
    const float t = std::clamp(static_cast<float>(milliseconds) / 400.0f, 0.25f, 1.0f);
    return static_cast<Uint16>(t * 65535.0f);
}

} // namespace

SdlHaptics::SdlHaptics() {
    m_OwnsSubsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlHaptics::~SdlHaptics() {
    if (m_OwnsSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

int SdlHaptics::Pulse(int milliseconds) {
    if (!m_OwnsSubsystem || milliseconds <= 0) {
        return 0;
    }
    int rumbled = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i) != SDL_TRUE) {
            continue;
        }
        // Only controllers the input side has opened; this returns none for the others.
        SDL_GameController* controller = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (controller == nullptr || SDL_GameControllerHasRumble(controller) != SDL_TRUE) {
            continue;
        }
        const Uint16 strength = StrengthFor(milliseconds);
        if (SDL_GameControllerRumble(controller, strength, strength, static_cast<Uint32>(milliseconds)) ==
            0) {
            ++rumbled;
        }
    }
    return rumbled;
}

} // namespace tw
