#pragma once

#include "game/core/VibrationStrength.h"

namespace tw {
class IHaptics;
}

// Haptic pulses, silent while GameProps::bUseVibration is false.
class Vibration {
public:
    Vibration() = delete;

    static void Vibrate(VibrationStrength strength);
    static void Vibrate(long milliseconds);

    // The device vibrator, taken from the platform at the first pulse and kept for the run.
    inline static tw::IHaptics* m_Vibrator = nullptr;
};
