/*
 * Checks the calendar arithmetic and the UtcTime value built on it. DaysFromCivil and
 * CivilFromDays are tested as inverses, first on known day numbers and then over a full 400-year
 * cycle. UtcTime counts microseconds from 1970-01-01, and the remaining tests fix how it rounds,
 * how out-of-range fields carry over and how it saturates at the ends of its 64-bit range.
 */
#include "platform/text/UtcTime.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace tw {
namespace {

// days counts from 1970-01-01, which is day 0; earlier dates are negative.
struct CivilCase {
    int year;
    int month;
    int day;
    std::int64_t days;
};

void PrintTo(const CivilCase& c, std::ostream* os) {
    *os << c.year << '-' << c.month << '-' << c.day;
}

class CivilDays : public testing::TestWithParam<CivilCase> {};

TEST_P(CivilDays, ConvertBothWays) {
    const CivilCase& c = GetParam();
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days);
    const CivilDate date = CivilFromDays(c.days);
    EXPECT_EQ(date.year, c.year);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.day, c.day);
}

// Neighbouring rows show the century rule: 2000-02-29 is 11016 and March follows at 11017, whereas
// 2100-02-28 is 47540 and 1 March comes directly after it at 47541.
INSTANTIATE_TEST_SUITE_P(UtcTime, CivilDays,
                         testing::Values(CivilCase{1970, 1, 1, 0}, CivilCase{1969, 12, 31, -1},
                                         CivilCase{2000, 2, 29, 11016}, CivilCase{2000, 3, 1, 11017},
                                         CivilCase{1900, 3, 1, -25508}, CivilCase{2026, 3, 1, 20513},
                                         CivilCase{1, 1, 1, -719162}, CivilCase{9999, 12, 31, 2932896},
                                         CivilCase{2100, 2, 28, 47540}, CivilCase{2100, 3, 1, 47541}));

TEST(UtcTime, EveryDayOfFourCenturiesRoundTrips) {
    // 1600-03-01 .. 2000-02-29 covers every leap rule once; consecutive days must be consecutive dates.
    const std::int64_t first = DaysFromCivil(1600, 3, 1);
    CivilDate previous = CivilFromDays(first - 1);
    // 400 years hold 400 * 365 + 97 leap days = 146097 days. ASSERT is used inside so that an
    // error stops at the first bad day instead of being reported thousands of times.
    for (std::int64_t days = first; days < first + 146097; ++days) {
        const CivilDate date = CivilFromDays(days);
        ASSERT_EQ(DaysFromCivil(date.year, date.month, date.day), days);
        ASSERT_GE(date.day, 1);
        ASSERT_LE(date.day, DaysInMonth(date.year, date.month));
        // The first of a month has no such relation to the day before. For the other days, a step
        // of exactly one catches skipped and repeated dates.
        if (date.day != 1) {
            ASSERT_EQ(date.day, previous.day + 1);
        }
        previous = date;
    }
}

TEST(UtcTime, CivilFieldsOverflowIntoTheNextUnit) {
    EXPECT_EQ(UtcTime::FromCivil(2025, 13, 1, 0, 0, 0), UtcTime::FromCivil(2026, 1, 1, 0, 0, 0));
    // Hour 24 carries into the next day, and as 2026 is not a leap year that is 1 March. FromCivil
    // accepts such fields although ParseUtc rejects an hour of 24 in text.
    EXPECT_EQ(UtcTime::FromCivil(2026, 2, 28, 24, 0, 0), UtcTime::FromCivil(2026, 3, 1, 0, 0, 0));
    EXPECT_EQ(UtcTime::FromCivil(2026, 1, 1, 0, 0, -1), UtcTime::FromCivil(2025, 12, 31, 23, 59, 59));
}

TEST(UtcTime, SecondsAndArithmetic) {
    const UtcTime epoch;
    EXPECT_EQ(epoch.Microseconds(), 0);
    EXPECT_EQ(UtcTime::FromSeconds(1.5).Microseconds(), 1'500'000);
    // -0.4 microseconds rounds to the nearest whole microsecond, 0.
    EXPECT_EQ(UtcTime::FromSeconds(-0.0000004).Microseconds(), 0);
    EXPECT_DOUBLE_EQ(UtcTime::FromSeconds(1.25).Seconds(), 1.25);

    EXPECT_EQ(UtcTime::FromSeconds(1.999999).WholeSeconds(), 1);
    // Whole seconds round down, so -0.5 gives -1 where truncation would give 0. Exactly -1.0 must
    // stay -1 and not drop to -2.
    EXPECT_EQ(UtcTime::FromSeconds(-0.5).WholeSeconds(), -1);
    EXPECT_EQ(UtcTime::FromSeconds(-1.0).WholeSeconds(), -1);

    const UtcTime start = UtcTime::FromCivil(2026, 3, 1, 9, 0, 0);
    // A quarter second is exact both in binary and in microseconds, so adding and subtracting it
    // must return precisely to start.
    const UtcTime later = start.Plus(3600.25);
    // The result is the second argument minus the first; swapping them flips the sign.
    EXPECT_DOUBLE_EQ(UtcTime::SecondsBetween(start, later), 3600.25);
    EXPECT_DOUBLE_EQ(UtcTime::SecondsBetween(later, start), -3600.25);
    EXPECT_LT(start, later);
    EXPECT_GT(later, start);
    EXPECT_NE(start, later);
    EXPECT_EQ(later.Plus(-3600.25), start);
}

TEST(UtcTime, ExtremesClampInsteadOfOverflowing) {
    // 1e300 seconds cannot be held in 64 bits. Converting such a double directly to an integer is
    // undefined in C++, so the limits have to be applied first, and NaN becomes 0.
    EXPECT_EQ(UtcTime::FromSeconds(1e300).Microseconds(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(UtcTime::FromSeconds(-1e300).Microseconds(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(UtcTime::FromSeconds(std::numeric_limits<double>::quiet_NaN()).Microseconds(), 0);
    const UtcTime top = UtcTime::FromSeconds(1e300);
    // At the maximum, adding more stays there and does not wrap to a negative time.
    EXPECT_EQ(top.Plus(10.0), top);
}

} // namespace
} // namespace tw
