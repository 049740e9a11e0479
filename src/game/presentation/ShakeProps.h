#pragma once

#include "platform/core/Reflection.h"

// A camera shake: a random displacement of up to m_ShakeAmount while time is left.
struct ShakeProps {
    // Seconds of shake left.
    float m_ShakeDuration = 0.1f;
    // Radius of the displacement in world units.
    float m_ShakeAmount = 0.7f;
    // Seconds of shake used up per second.
    float m_DecreaseFactor = 1.0f;

    static void Reflect(tw::RecordBuilder<ShakeProps>& r) {
        r.Field("m_ShakeDuration", &ShakeProps::m_ShakeDuration);
        r.Field("m_ShakeAmount", &ShakeProps::m_ShakeAmount);
        r.Field("m_DecreaseFactor", &ShakeProps::m_DecreaseFactor);
    }
};
