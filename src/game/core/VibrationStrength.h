/*
 * Names the pulse lengths that Vibration::Vibrate casts to a number and plays, so changing a value
 * changes the pulse itself.
 */
#pragma once

#include "platform/core/Reflection.h"

// Pulse strengths; each value is the pulse length in milliseconds.
enum class VibrationStrength {
    Tick = 30,
    VeryLow = 80,
    Low = 200,
    Medium = 400,
    High = 750,
    VeryHigh = 1000
};

// Kept apart from the enum: a new strength needs its own entry here.
template <> struct tw::EnumNames<VibrationStrength> {
    static constexpr EnumName<VibrationStrength> values[] = {
        {VibrationStrength::Tick, "Tick"}, {VibrationStrength::VeryLow, "VeryLow"},
        {VibrationStrength::Low, "Low"},   {VibrationStrength::Medium, "Medium"},
        {VibrationStrength::High, "High"}, {VibrationStrength::VeryHigh, "VeryHigh"}};
};
