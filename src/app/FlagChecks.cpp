/*
 * Turns the text of command-line flags into numbers, durations and log levels, and gives nothing
 * instead of throwing when the text does not fit. ReadDuration strips the unit letter and leaves
 * the digits to ReadWholeNumber, so both follow one rule for what a number looks like.
 */
#include "app/FlagChecks.h"

#include <cctype>
#include <charconv>

namespace tw {

std::optional<std::uint64_t> ReadWholeNumber(std::string_view text, std::uint64_t min, std::uint64_t max) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not a digit, so comparing end turns down
    // "12x"; a number beyond 64 bits comes back as an error, not wrapped.
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::string DescribeWholeNumber(std::uint64_t min, std::uint64_t max) {
    return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

std::optional<std::uint64_t> ReadDuration(std::string_view text) {
    std::uint64_t unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
        case 's':
            text.remove_suffix(1);
            break;
        case 'm':
            unit = 60;
            text.remove_suffix(1);
            break;
        case 'h':
            unit = 3600;
            text.remove_suffix(1);
            break;
        default:
            break;
        }
    }
    // Dividing the limit by the unit keeps the product below within range: for hours it is 165600
    // / 3600 = 46, so "46h" passes and "47h" does not. A lone "h" leaves empty text, which is
    // refused.
    const auto count = ReadWholeNumber(text, 1, MAX_DURATION_SECONDS / unit);
    if (!count) {
        return std::nullopt;
    }
    return *count * unit;
}

std::string DescribeDuration() {
    return "game time as seconds, or with s, m or h after the number (120, 90s, 30m, 2h), from 1 s to " +
           std::to_string(MAX_DURATION_SECONDS / 3600) + "h";
}

std::optional<spdlog::level::level_enum> ReadLogLevel(std::string_view text) {
    std::string name;
    for (char c : text) {
        // tolower is undefined for negative values, hence the cast through unsigned char.
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    struct Named {
        const char* name;
        spdlog::level::level_enum level;
    };
    static constexpr Named LEVELS[] = {{"trace", spdlog::level::trace},       {"debug", spdlog::level::debug},
                                       {"info", spdlog::level::info},         {"warn", spdlog::level::warn},
                                       {"warning", spdlog::level::warn},      {"error", spdlog::level::err},
                                       {"critical", spdlog::level::critical}, {"off", spdlog::level::off}};
    for (const Named& l : LEVELS) {
        if (name == l.name) {
            return l.level;
        }
    }
    return std::nullopt;
}

} // namespace tw
