/*
 * Checks RoundHalfEven, which sends ties to the even neighbour, for float and for double
 * arguments. The two agree on ordinary values but part at the extremes: the float form clamps to
 * the int range and maps NaN to 0, while the double form keeps large and infinite values.
 */
#include "platform/text/Rounding.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace tw {
namespace {

struct RoundCase {
    float value;
    int expected;
};

void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << c.value;
}

class RoundHalfEvenCases : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenCases, FloatAndDoubleAgree) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
    // Widening a float to double is exact, so both forms receive the same number.
    EXPECT_EQ(RoundHalfEven(static_cast<double>(c.value)), static_cast<double>(c.expected)) << c.value;
}

// Two cases defeat adding 0.5 and flooring in float: 0.49999997 + 0.5 rounds up to 1, and 8388609
// (2^23 + 1) + 0.5 rounds to 8388610.
INSTANTIATE_TEST_SUITE_P(Rounding, RoundHalfEvenCases,
                         testing::Values(RoundCase{22.5F, 22}, RoundCase{49.5F, 50}, RoundCase{12.5F, 12},
                                         RoundCase{-2.5F, -2}, RoundCase{0.5F, 0}, RoundCase{1.5F, 2},
                                         RoundCase{-0.5F, 0}, RoundCase{-1.5F, -2}, RoundCase{2.4999F, 2},
                                         RoundCase{2.5001F, 3}, RoundCase{-2.6F, -3}, RoundCase{-2.4F, -2},
                                         RoundCase{0.0F, 0}, RoundCase{7.0F, 7}, RoundCase{0.49999997F, 0},
                                         RoundCase{8388609.0F, 8388609}, RoundCase{1e9F, 1000000000}));

TEST(Rounding, FloatResultClampsToTheIntRange) {
    EXPECT_EQ(RoundHalfEven(1e20F), INT_MAX);
    EXPECT_EQ(RoundHalfEven(-1e20F), INT_MIN);
    EXPECT_EQ(RoundHalfEven(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(Rounding, DoubleKeepsLargeAndNonFiniteValues) {
    EXPECT_EQ(RoundHalfEven(4503599627370497.0), 4503599627370497.0); // 2^52 + 1, already whole
    // Doubles of this size are 0.5 apart, so the tie is still exactly representable.
    EXPECT_EQ(RoundHalfEven(2251799813685248.5), 2251799813685248.0); // 2^51 + 0.5, even below
    EXPECT_TRUE(std::isinf(RoundHalfEven(std::numeric_limits<double>::infinity())));
}

} // namespace
} // namespace tw
