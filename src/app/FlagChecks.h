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

// trace, debug, info, warn (or warning), error, critical or off, in any case.
std::optional<spdlog::level::level_enum> ReadLogLevel(std::string_view text);
inline constexpr const char* LOG_LEVEL_NAMES = "trace, debug, info, warn, error, critical or off";

} // namespace tw
