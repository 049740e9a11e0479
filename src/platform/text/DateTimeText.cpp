/*
 * Converts moments to 19-character text and back by fixed column positions: a shape string
 * supplies the separators, and the digit helpers write or read the fields between them. Formatting
 * splits whole seconds into a day number and a second of the day, then leaves the calendar to
 * CivilFromDays. Parsing checks length and separators, then digits, then ranges, and must finish
 * all of that before FromCivil, which accepts out-of-range fields.
 */
#include "platform/text/DateTimeText.h"

#include <cstdint>

namespace tw {

namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86'400;

// Fills from the right, so 7 at width 2 becomes "07". The value must not be negative and must fit
// the width, since higher digits are dropped.
void PutDigits(char* out, std::size_t at, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// Plain ASCII digits only: isdigit() would consult the locale.
std::optional<int> ReadDigits(std::string_view text, std::size_t at, std::size_t width) {
    int value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // No bounds check here: ParseUtc has already matched the full length.
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

UtcText FormatUtcText(UtcTime time) {
    const std::int64_t first = UtcTime::FromCivil(1, 1, 1, 0, 0, 0).WholeSeconds();
    const std::int64_t last = UtcTime::FromCivil(9999, 12, 31, 23, 59, 59).WholeSeconds();
    std::int64_t seconds = time.WholeSeconds();
    if (seconds < first) {
        seconds = first;
    } else if (seconds > last) {
        seconds = last;
    }
    std::int64_t days = seconds / SECONDS_PER_DAY;
    std::int64_t secondOfDay = seconds % SECONDS_PER_DAY;
    // Division truncates toward zero, so second -1 gives day 0 and remainder -1; this turns it
    // into day -1, second 86399, which is 1969-12-31 23:59:59.
    if (secondOfDay < 0) {
        secondOfDay += SECONDS_PER_DAY;
        --days;
    }
    const CivilDate date = CivilFromDays(days);
    const int secondInDay = static_cast<int>(secondOfDay);

    UtcText text;
    constexpr std::string_view SHAPE = "0000-00-00 00:00:00";
    static_assert(SHAPE.size() == UtcText::SIZE);
    SHAPE.copy(text.chars, UtcText::SIZE);
    char* out = text.chars;
    PutDigits(out, 0, date.year, 4);
    PutDigits(out, 5, date.month, 2);
    PutDigits(out, 8, date.day, 2);
    PutDigits(out, 11, secondInDay / 3600, 2);
    PutDigits(out, 14, secondInDay / 60 % 60, 2);
    PutDigits(out, 17, secondInDay % 60, 2);
    return text;
}

std::string FormatUtc(UtcTime time) {
    return std::string(FormatUtcText(time).View());
}

std::optional<UtcTime> ParseUtc(std::string_view text) {
    constexpr std::string_view SHAPE = "0000-00-00 00:00:00";
    if (text.size() != SHAPE.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < SHAPE.size(); ++i) {
        // A '0' in the shape marks a digit column, which ReadDigits checks later.
        if (SHAPE[i] != '0' && text[i] != SHAPE[i]) {
            return std::nullopt;
        }
    }
    const auto year = ReadDigits(text, 0, 4);
    const auto month = ReadDigits(text, 5, 2);
    const auto day = ReadDigits(text, 8, 2);
    const auto hour = ReadDigits(text, 11, 2);
    const auto minute = ReadDigits(text, 14, 2);
    const auto second = ReadDigits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) {
        return std::nullopt;
    }
    // The month is tested before DaysInMonth is called with it.
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month) ||
        *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    return UtcTime::FromCivil(*year, *month, *day, *hour, *minute, *second);
}

} // namespace tw
