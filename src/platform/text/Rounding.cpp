/*
 * Rounds to the nearest integer by comparing the fraction above the floor with one half; the float
 * overload widens without loss, reuses the double one and saturates to int.
 */
#include "platform/text/Rounding.h"

#include <cmath>
#include <limits>

namespace tw {

double RoundHalfEven(double value) {
    if (!std::isfinite(value)) {
        return value;
    }
    const double below = std::floor(value);
    // The fractional part of a double is exact, so this compares against one half without error.
    const double fraction = value - below;
    if (fraction > 0.5) {
        return below + 1.0;
    }
    if (fraction < 0.5) {
        return below;
    }
    // A tie picks the even neighbour: -2.5 floors to -3, which is odd, so the result is -2.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

int RoundHalfEven(float value) {
    const double rounded = RoundHalfEven(static_cast<double>(value));
    if (std::isnan(rounded)) {
        return 0;
    }
    // Tested before the cast, because converting an out-of-range double to int is undefined.
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(rounded);
}

} // namespace tw
