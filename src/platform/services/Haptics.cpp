/*
 * Writes pulse lengths to the debug log, driving no hardware.
 */
#include "platform/services/Haptics.h"

#include "platform/log/Log.h"
#include "platform/text/NumberText.h"

#include <string>

namespace tw {

void HeadlessHaptics::Pulse(int milliseconds) {
    // Asked first, so no string is built when debug logging is off.
    if (LogsDebug()) {
        LogDebug("haptics: pulse " + FormatInt(milliseconds) + " ms");
    }
}

} // namespace tw
