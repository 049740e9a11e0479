#pragma once

#include <cstdint>
#include <optional>
#include <spdlog/common.h>
#include <string>
#include <string_view>

namespace tw {

// Readers for the program's flags. Each returns nothing when the text is not acceptable; Describe*
// says what is, for the one-line message that names the flag.

// A whole number written in decimal digits only, from min to max.
std::optional<std::uint64_t> ReadWholeNumber(std::string_view text, std::uint64_t min, std::uint64_t max);
std::string DescribeWholeNumber(std::uint64_t min, std::uint64_t max);

// A stretch of game time: a whole number of seconds, or of minutes or hours with "s", "m" or "h" after it
// (120, 90s, 30m, 2h), from 1 second to MAX_DURATION_SECONDS. In seconds.
std::optional<std::uint64_t> ReadDuration(std::string_view text);
inline constexpr std::uint64_t MAX_DURATION_SECONDS = 46 * 3600;
std::string DescribeDuration();

// trace, debug, info, warn (or warning), error, critical or off, in any case.
std::optional<spdlog::level::level_enum> ReadLogLevel(std::string_view text);
inline constexpr const char* LOG_LEVEL_NAMES = "trace, debug, info, warn, error, critical or off";

} // namespace tw
