/*
 * Pins the exact text that number formatting gives and the value of each hex digit. Two tables
 * feed parameterized suites, one for whole numbers and one for fixed decimals passed as float or
 * double, and plain tests cover the remaining edges. The tests share no data, but the locale test
 * changes a process-wide setting and puts it back before it checks anything.
 */
#include "platform/text/NumberText.h"

#include <climits>
#include <clocale>
#include <cstddef>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>

namespace tw {
namespace {

struct IntCase {
    long long value;
    const char* expected;
};

// gtest finds this through the argument's namespace and describes a case by its number; without it
// the struct would be dumped as raw bytes.
void PrintTo(const IntCase& c, std::ostream* os) {
    *os << c.value;
}

class FormatIntCases : public testing::TestWithParam<IntCase> {};

TEST_P(FormatIntCases, PlainDecimal) {
    EXPECT_EQ(FormatInt(GetParam().value), GetParam().expected);
}

// LLONG_MIN has a magnitude one above LLONG_MAX, so formatting that negates first in the same type
// would overflow on it.
INSTANTIATE_TEST_SUITE_P(NumberText, FormatIntCases,
                         testing::Values(IntCase{0, "0"}, IntCase{7, "7"}, IntCase{-1, "-1"},
                                         IntCase{1234567, "1234567"}, IntCase{-1000, "-1000"},
                                         IntCase{LLONG_MAX, "9223372036854775807"},
                                         IntCase{LLONG_MIN, "-9223372036854775808"}));

enum class As { Float, Double };

struct FixedCase {
    double value;
    As as;
    int decimals;
    const char* expected;
};

void PrintTo(const FixedCase& c, std::ostream* os) {
    *os << c.value << (c.as == As::Float ? "f" : "") << " to " << c.decimals;
}

class FormatFixedCases : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedCases, RoundsTheShortestTextHalfAwayFromZero) {
    const FixedCase& c = GetParam();
    // The cast picks the float overload. If 2.35f were widened to double first, its shortest text
    // would begin 2.3499999 and round to 2.3.
    const std::string text = c.as == As::Float ? FormatFixed(static_cast<float>(c.value), c.decimals)
                                               : FormatFixed(c.value, c.decimals);
    EXPECT_EQ(text, c.expected) << c.value << " with " << c.decimals << " decimals";
}

INSTANTIATE_TEST_SUITE_P(
    NumberText, FormatFixedCases,
    testing::Values(FixedCase{2.25, As::Float, 1, "2.3"}, FixedCase{0.05, As::Float, 1, "0.1"},
                    // 2.35f is 2.34999990... in binary but prints as 2.35, and players see what prints.
                    FixedCase{2.35, As::Float, 1, "2.4"}, FixedCase{2.35, As::Double, 1, "2.4"},
                    FixedCase{1.005, As::Double, 2, "1.01"}, FixedCase{-0.5, As::Double, 0, "-1"},
                    FixedCase{0.5, As::Double, 0, "1"}, FixedCase{1.5, As::Double, 0, "2"},
                    FixedCase{2.5, As::Float, 0, "3"}, FixedCase{-2.5, As::Float, 0, "-3"},
                    FixedCase{-2.25, As::Float, 1, "-2.3"}, FixedCase{-2.24, As::Float, 1, "-2.2"},
                    FixedCase{2.0, As::Float, 1, "2.0"}, FixedCase{12.0, As::Float, 0, "12"},
                    FixedCase{0.0, As::Float, 1, "0.0"}, FixedCase{-0.0, As::Double, 0, "0"},
                    FixedCase{-0.0, As::Float, 1, "0.0"}, FixedCase{-0.04, As::Float, 1, "0.0"},
                    FixedCase{-0.4, As::Double, 0, "0"}, FixedCase{0.44999, As::Float, 1, "0.4"},
                    FixedCase{9.96, As::Float, 1, "10.0"}, FixedCase{-9.95, As::Double, 1, "-10.0"},
                    FixedCase{99.95, As::Double, 1, "100.0"}, FixedCase{999.5, As::Float, 0, "1000"},
                    FixedCase{0.001, As::Float, 1, "0.0"}, FixedCase{0.95, As::Float, 1, "1.0"},
                    FixedCase{1234567.0, As::Float, 0, "1234567"},
                    FixedCase{123.456, As::Double, 2, "123.46"},
                    FixedCase{1e20, As::Float, 0, "100000000000000000000"},
                    FixedCase{5e-7, As::Double, 1, "0.0"}, FixedCase{3.0, As::Double, -2, "3"}));

// With only float and double overloads these calls would be ambiguous and would not compile.
TEST(NumberText, IntegersFormatAsFixed) {
    EXPECT_EQ(FormatFixed(2, 1), "2.0");
    EXPECT_EQ(FormatFixed(-7, 0), "-7");
    EXPECT_EQ(FormatFixed(0LL, 1), "0.0");
}

TEST(NumberText, NonFiniteValues) {
    EXPECT_EQ(FormatFixed(std::numeric_limits<float>::quiet_NaN(), 1), "nan");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 0), "inf");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<float>::infinity(), 1), "-inf");
}

TEST(NumberText, ExtremeMagnitudesFitTheBuffer) {
    const std::string largest = FormatFixed(std::numeric_limits<double>::max(), 1);
    // The largest double, about 1.8e308, has 309 digits before the point, and \".0\" adds two.
    EXPECT_EQ(largest.size(), 311U);
    EXPECT_EQ(largest.substr(0, 5), "17976");
    EXPECT_EQ(largest.substr(largest.size() - 2), ".0");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::denorm_min(), 1), "0.0");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::denorm_min(), 0), "0");
}

// Both cases of the letters; every other byte, the ones just outside the ranges among them, is no digit.
TEST(NumberText, HexDigitReadsTheSixteenDigitsInEitherCaseAndNothingElse) {
    const std::string lower = "0123456789abcdef";
    const std::string upper = "0123456789ABCDEF";
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        // The position in either string is the digit's value: 'b' and 'B' both sit at 11. Byte 0
        // is not found, since find does not look at the terminator.
        const std::size_t at = lower.find(c) != std::string::npos ? lower.find(c) : upper.find(c);
        const int expected = at != std::string::npos ? static_cast<int>(at) : -1;
        EXPECT_EQ(HexDigit(c), expected) << "byte " << byte;
    }
}

TEST(NumberText, IgnoresTheProcessLocale) {
    // A null locale only asks for the current one. The result is copied because later setlocale
    // calls may overwrite it.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool switched =
        std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
    const std::string fixed = FormatFixed(1234.5F, 1);
    const std::string whole = FormatInt(-1234567);
    std::setlocale(LC_ALL, saved.c_str());

    // German writes a decimal comma, so without a real switch the checks below would pass and
    // prove nothing.
    EXPECT_TRUE(switched) << "no de_DE locale installed (scripts/setup installs locales-all)";
    EXPECT_EQ(fixed, "1234.5");
    EXPECT_EQ(whole, "-1234567");
}

} // namespace
} // namespace tw
