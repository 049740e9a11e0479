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
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

std::string DescribeWholeNumber(std::uint64_t min, std::uint64_t max) {
    return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

std::optional<spdlog::level::level_enum> ReadLogLevel(std::string_view text) {
    std::string name;
    for (char c : text) {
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
