#pragma once

#include <compare>
#include <cstdint>

namespace tw {

// A moment on the wall clock: microseconds since 1970-01-01 00:00:00 UTC, no time zones anywhere.
class UtcTime {
public:
    constexpr UtcTime() = default;

    static constexpr UtcTime FromMicroseconds(std::int64_t micros) { return UtcTime(micros); }
    // Rounds to the nearest microsecond; NaN reads as the epoch and values beyond the range clamp.
    static UtcTime FromSeconds(double seconds);
    // Fields are not range checked: month 13 is January of the next year, like the arithmetic says.
    static UtcTime FromCivil(int year, int month, int day, int hour, int minute, int second);

    constexpr std::int64_t Microseconds() const { return m_Micros; }
    double Seconds() const;
    // Floor, so a moment before the epoch still falls in the second that contains it.
    std::int64_t WholeSeconds() const;
    UtcTime Plus(double seconds) const;
    static double SecondsBetween(UtcTime from, UtcTime to);

    constexpr bool operator==(const UtcTime&) const = default;
    constexpr std::strong_ordering operator<=>(const UtcTime& other) const {
        return m_Micros <=> other.m_Micros;
    }

private:
    constexpr explicit UtcTime(std::int64_t micros) : m_Micros(micros) {}

    std::int64_t m_Micros = 0;
};

struct CivilDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

// Days since 1970-01-01 in the proleptic Gregorian calendar, and back.
std::int64_t DaysFromCivil(int year, int month, int day);
CivilDate CivilFromDays(std::int64_t days);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

} // namespace tw
