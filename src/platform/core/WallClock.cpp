/*
 * Turns the system clock's time since its epoch into a UtcTime in whole microseconds.
 */
#include "platform/core/WallClock.h"

#include <chrono>

namespace tw {

UtcTime SystemWallClock::Now() const {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return UtcTime::FromMicroseconds(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

} // namespace tw
