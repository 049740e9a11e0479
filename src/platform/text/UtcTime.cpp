/*
 * Holds a moment as a signed 64-bit count of microseconds from 1970-01-01 00:00:00 and converts it
 * to and from calendar fields and seconds. Calendar work goes through a day number, with
 * DaysFromCivil and CivilFromDays as inverses built on the same March-based years. Division rounds
 * down throughout the signed steps, so moments before 1970 follow the same path as later ones.
 */
#include "platform/text/UtcTime.h"

#include <cmath>
#include <limits>

namespace tw {

namespace {

constexpr std::int64_t MICROS_PER_SECOND = 1'000'000;
constexpr std::int64_t SECONDS_PER_DAY = 86'400;

// Rounds toward negative infinity where plain division truncates toward zero: -1 / 86400 is 0, but
// here it gives -1.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    std::int64_t quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) {
        --quotient;
    }
    return quotient;
}

std::int64_t MicrosFromSeconds(double seconds) {
    if (std::isnan(seconds)) {
        return 0;
    }
    const double micros = std::round(seconds * 1e6);
    // 2^63 is exactly representable; anything at or beyond it would overflow the conversion.
    constexpr double LIMIT = 9223372036854775808.0;
    if (micros >= LIMIT) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // The lower test is strict because -2^63 itself fits in the result type, while +2^63 does not.
    // Infinities end up at the limits too.
    if (micros < -LIMIT) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(micros);
}

} // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    if (month == 2 && IsLeapYear(year)) {
        return 29;
    }
    return DAYS[month - 1];
}

// Counts in 400-year eras starting on March 1st, so the leap day is the last day of its year.
std::int64_t DaysFromCivil(int year, int month, int day) {
    std::int64_t y = year;
    std::int64_t m = month;
    // Months outside 1-12 carry into the year: month 13 becomes January of the next year, month 0
    // December of the previous one.
    y += FloorDiv(m - 1, 12);
    m = m - 1 - 12 * FloorDiv(m - 1, 12) + 1;
    if (m <= 2) {
        y -= 1;
    }
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t monthFromMarch = m > 2 ? m - 3 : m + 9;
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31
    // for April, 61 for May.
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days; 719468 is the day count from 0000-03-01 to 1970-01-01,
    // which makes the latter day 0.
    return era * 146097 + dayOfEra - 719468;
}

CivilDate CivilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days so that dividing by 365 gives the year. The last term matters only
    // on the era's final day: 146096 - 100 + 4 - 1 = 145999, which gives year 399 instead of 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return CivilDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

UtcTime UtcTime::FromSeconds(double seconds) {
    return UtcTime(MicrosFromSeconds(seconds));
}

UtcTime UtcTime::FromCivil(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t seconds = DaysFromCivil(year, month, day) * SECONDS_PER_DAY +
                                 static_cast<std::int64_t>(hour) * 3600 +
                                 static_cast<std::int64_t>(minute) * 60 + second;
    return UtcTime(seconds * MICROS_PER_SECOND);
}

double UtcTime::Seconds() const {
    return static_cast<double>(m_Micros) / 1e6;
}

std::int64_t UtcTime::WholeSeconds() const {
    // Half a second before 1970 gives -1, not 0, so the fraction left over is never negative.
    return FloorDiv(m_Micros, MICROS_PER_SECOND);
}

UtcTime UtcTime::Plus(double seconds) const {
    const std::int64_t delta = MicrosFromSeconds(seconds);
    std::int64_t sum = 0;
    if (__builtin_add_overflow(m_Micros, delta, &sum)) {
        // A sum can overflow only when both operands have the same sign, so the sign of delta
        // tells which limit to saturate to.
        sum = delta > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return UtcTime(sum);
}

double UtcTime::SecondsBetween(UtcTime from, UtcTime to) {
    // Whole seconds and the micro remainder apart, so far-apart moments cannot overflow the difference.
    const std::int64_t wholeFrom = from.WholeSeconds();
    const std::int64_t wholeTo = to.WholeSeconds();
    const std::int64_t microFrom = from.m_Micros - wholeFrom * MICROS_PER_SECOND;
    const std::int64_t microTo = to.m_Micros - wholeTo * MICROS_PER_SECOND;
    return static_cast<double>(wholeTo - wholeFrom) + static_cast<double>(microTo - microFrom) / 1e6;
}

} // namespace tw
