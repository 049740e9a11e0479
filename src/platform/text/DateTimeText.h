#pragma once

#include "platform/text/UtcTime.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

// The one text form of stored moments: "YYYY-MM-DD HH:MM:SS" in UTC. The fraction of a second is dropped
// (toward the earlier second); moments outside the years 0001-9999 clamp to the first or last second.
std::string FormatUtc(UtcTime time);

// The same text in place, for storing a moment without a string of its own.
struct UtcText {
    static constexpr std::size_t SIZE = 19;
    char chars[SIZE];
    std::string_view View() const { return {chars, SIZE}; }
};
UtcText FormatUtcText(UtcTime time);

// Reads exactly the form FormatUtc writes: every field has its full digit count and is range checked
// (the day against its month, leap years included), separators are exact, and nothing may follow.
std::optional<UtcTime> ParseUtc(std::string_view text);

} // namespace tw
