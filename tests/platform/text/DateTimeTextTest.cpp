/*
 * Pins down the one text form used for UTC moments, "YYYY-MM-DD HH:MM:SS", in both directions.
 * FormatUtc is compared with text built by hand and ParseUtc with UtcTime::FromCivil, so a shared
 * mistake in the two cannot cancel out. Formatting accepts any moment tried here by dropping
 * fractions and clamping the year, while parsing is strict and returns nullopt for the slightest
 * deviation. The last test changes the process locale and time zone, which are global, and
 * restores them before it asserts.
 */
#include "platform/text/DateTimeText.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace tw {
namespace {

// The text and the six numbers describe the same second, written independently of each other.
struct TextCase {
    const char* text;
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.text;
}

// Rows sit at edges: both sides of the epoch, leap days including the one in 2000, and the first
// and last years that fit. 2038-01-19 03:14:08 is second 2^31, one more than a signed 32-bit
// counter holds. Year 1 must be padded to "0001".
constexpr TextCase ROUND_TRIPS[] = {
    {"1970-01-01 00:00:00", 1970, 1, 1, 0, 0, 0},      {"2026-03-01 09:00:00", 2026, 3, 1, 9, 0, 0},
    {"2024-02-29 23:59:59", 2024, 2, 29, 23, 59, 59},  {"2000-02-29 12:30:45", 2000, 2, 29, 12, 30, 45},
    {"1969-12-31 23:59:59", 1969, 12, 31, 23, 59, 59}, {"0001-01-01 00:00:00", 1, 1, 1, 0, 0, 0},
    {"9999-12-31 23:59:59", 9999, 12, 31, 23, 59, 59}, {"2038-01-19 03:14:08", 2038, 1, 19, 3, 14, 8},
};

class DateTimeRoundTrip : public testing::TestWithParam<TextCase> {};

TEST_P(DateTimeRoundTrip, FormatsAndParsesTheSameMoment) {
    const TextCase& c = GetParam();
    const UtcTime moment = UtcTime::FromCivil(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(FormatUtc(moment), c.text);
    const std::optional<UtcTime> parsed = ParseUtc(c.text);
    // Stops here on a failed parse, because the next line dereferences the optional.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, moment);
}

INSTANTIATE_TEST_SUITE_P(DateTimeText, DateTimeRoundTrip, testing::ValuesIn(ROUND_TRIPS));

class DateTimeRejects : public testing::TestWithParam<const char*> {};

TEST_P(DateTimeRejects, MalformedText) {
    EXPECT_FALSE(ParseUtc(GetParam()).has_value()) << GetParam();
}

// The rows without a note have an added suffix or space, other separators, absent parts or foreign
// date orders. "+026" and "-9" have the right width, and a general integer reader would accept
// their signs, so every position has to be a plain ASCII digit. That also excludes the full-width
// digits of the last row.
INSTANTIATE_TEST_SUITE_P(DateTimeText, DateTimeRejects,
                         testing::Values("2026-13-01 09:00:00", // month 13
                                         "2026-00-01 09:00:00", // month 0
                                         "2026-02-30 09:00:00", // Feb 30
                                         "2025-02-29 09:00:00", // Feb 29, not a leap year
                                         "1900-02-29 09:00:00", // century, not a leap year
                                         "2026-04-31 09:00:00", // April has 30 days
                                         "2026-03-00 09:00:00", // day 0
                                         "0000-01-01 00:00:00", // year 0
                                         "2026-03-01 24:00:00", // hour 24
                                         "2026-03-01 09:60:00", // minute 60
                                         "2026-03-01 09:00:60", // second 60
                                         "2026-3-01 09:00:00",  // one-digit month
                                         "2026-03-1 09:00:00",  // one-digit day
                                         "2026-03-01 9:00:00",  // one-digit hour
                                         "2026-03-01 09:0:00",  // one-digit minute
                                         "26-03-01 09:00:00",   // two-digit year
                                         "2026-03-01 09:00:00Z", "2026-03-01 09:00:00 ",
                                         " 2026-03-01 09:00:00", "2026-03-01T09:00:00", "2026/03/01 09:00:00",
                                         "2026-03-01 09.00.00", "2026-03-01 09:00", "2026-03-01", "",
                                         "3/1/2026 9:00:00 AM", "01.03.2026 09:00:00", "2026-03-01 09:00:0x",
                                         "+026-03-01 09:00:00", "2026-03-01 -9:00:00",
                                         "２０２６-03-01 09:00:00"));

TEST(DateTimeText, FractionsAreDroppedTowardTheEarlierSecond) {
    const UtcTime whole = UtcTime::FromCivil(2026, 3, 1, 9, 0, 0);
    EXPECT_EQ(FormatUtc(whole.Plus(0.999999)), "2026-03-01 09:00:00");
    // One microsecond before 09:00:00 belongs to second 08:59:59. Truncating toward zero would go
    // wrong for negative times: -0.5 would become 0 and print 1970-01-01 00:00:00.
    EXPECT_EQ(FormatUtc(whole.Plus(-0.000001)), "2026-03-01 08:59:59");
    EXPECT_EQ(FormatUtc(UtcTime::FromSeconds(-0.5)), "1969-12-31 23:59:59");
}

TEST(DateTimeText, MomentsOutsideTheYearRangeClamp) {
    // Too early gives the first second of year 1 and too late the last second of 9999. Both
    // results are in ROUND_TRIPS, so clamped text can be parsed again.
    EXPECT_EQ(FormatUtc(UtcTime::FromCivil(0, 12, 31, 0, 0, 0)), "0001-01-01 00:00:00");
    EXPECT_EQ(FormatUtc(UtcTime::FromCivil(10000, 1, 1, 0, 0, 0)), "9999-12-31 23:59:59");
}

TEST(DateTimeText, IgnoresTheProcessLocaleAndTimeZone) {
    // A null argument only queries the locale. The result is copied because a later setlocale may
    // overwrite the returned buffer.
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    const char* savedTz = std::getenv("TZ");
    const std::optional<std::string> savedTzText =
        savedTz ? std::optional<std::string>(savedTz) : std::nullopt;

    // Any of these that exists will do; de_DE writes dates and decimals differently from C.
    const char* usedLocale = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "ar_SA.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            usedLocale = name;
            break;
        }
    }
    // New York is five hours behind UTC on 1 March and four on 4 July, so the two dates below
    // catch a local conversion in winter and in summer time. Read as local, 09:00 would become
    // 14:00 UTC.
    setenv("TZ", "America/New_York", 1);
    tzset();

    // Results are collected in locals and asserted after the restore. An ASSERT in between would
    // return with the changed locale and zone still in force.
    const std::optional<UtcTime> parsed = ParseUtc("2026-03-01 09:00:00");
    const std::string written = FormatUtc(UtcTime::FromCivil(2026, 7, 4, 23, 30, 15));
    const bool rejectsLocalForm = !ParseUtc("01.03.2026 09:00:00").has_value();

    std::setlocale(LC_ALL, savedLocale.c_str());
    if (savedTzText) {
        setenv("TZ", savedTzText->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    // The C library reads TZ again here; changing the variable alone may not take effect.
    tzset();

    // Without another locale the test would prove nothing, so it fails instead of passing quietly.
    ASSERT_NE(usedLocale, nullptr) << "no non-C locale installed (scripts/setup installs locales-all)";
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, UtcTime::FromCivil(2026, 3, 1, 9, 0, 0));
    // 20513 days of 86400 seconds plus 9 hours (32400) give 1772355600.
    EXPECT_EQ(parsed->WholeSeconds(), 1772355600);
    EXPECT_EQ(written, "2026-07-04 23:30:15");
    EXPECT_TRUE(rejectsLocalForm);
}

} // namespace
} // namespace tw
