/*
 * Passes pulse lengths to the platform's vibrator while vibration is switched on.
 */
#include "game/core/Vibration.h"

#include "game/core/GameProps.h"
#include "platform/core/Engine.h"
#include "platform/services/Haptics.h"

#include <algorithm>
#include <climits>

void Vibration::Vibrate(VibrationStrength strength) {
    Vibrate(static_cast<long>(strength));
}

void Vibration::Vibrate(long milliseconds) {
    if (!GameProps::bUseVibration) {
        return;
    }
    // A failed lookup leaves the pointer null, so the next pulse tries again.
    if (m_Vibrator == nullptr) {
        tw::Engine* engine = tw::Engine::TryGet();
        if (engine == nullptr) {
            return;
        }
        m_Vibrator = engine->GetServices().haptics;
        if (m_Vibrator == nullptr) {
            return;
        }
    }
    // Clamped before narrowing to int: -5 becomes 0.
    m_Vibrator->Pulse(static_cast<int>(std::clamp(milliseconds, 0L, static_cast<long>(INT_MAX))));
}
