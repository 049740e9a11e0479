/*
 * Pins the random generator's exact output for chosen seeds and checks the statistics of what is
 * built on it. Golden values and reseeding cover repeatability; the range tests cover end points,
 * reversed and empty ranges, and even spread. The sphere and circle tests compare averages with
 * those of a uniform distribution. Each test seeds its own generator, so results do not depend on
 * test order, and a statistical check gives the same answer on each run.
 */
#include "platform/random/Random.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace tw {
namespace {

TEST(Random, GoldenSequenceForASeed) {
    // Pinned so that any change to the generator or its seeding shows up here; a replay depends on it.
    Random random(12345);
    constexpr std::array<std::uint32_t, 6> EXPECTED = {0x89F4BEFDU, 0x94E95A78U, 0x7A8293BCU,
                                                       0xF0F3CCF8U, 0x4B9122D4U, 0x1E0A0912U};
    for (const std::uint32_t expected : EXPECTED) {
        EXPECT_EQ(random.NextU32(), expected);
    }

    // Seeding again restarts the sequence, so the values below derive from the same outputs as
    // above. The first output modulo 2^24 + 1 is 16039540, and 16039540 / 2^24 is 0.956031.
    random.Seed(12345);
    EXPECT_FLOAT_EQ(random.Value(), 0.956031084F);
    EXPECT_FLOAT_EQ(random.Value(), 0.911527872F);
    random.Seed(12345);
    // These match the first three outputs modulo 100: 0x89F4BEFD is 2314518269, which leaves 69.
    // Changing how a range is reduced breaks them even if the generator stays the same.
    EXPECT_EQ(random.Range(0, 100), 69);
    EXPECT_EQ(random.Range(0, 100), 16);
    EXPECT_EQ(random.Range(0, 100), 52);
}

TEST(Random, ReseedingReplaysAndSeedsDiffer) {
    Random a(7);
    Random b(8);
    std::vector<std::uint32_t> first;
    first.reserve(16);
    for (int i = 0; i < 16; ++i) {
        first.push_back(a.NextU32());
    }
    // Only a is reseeded. It must replay its recorded outputs while b, seeded differently, must
    // not match at a single position.
    a.Seed(7);
    int same = 0;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a.NextU32(), first[static_cast<std::size_t>(i)]);
        same += b.NextU32() == first[static_cast<std::size_t>(i)] ? 1 : 0;
    }
    EXPECT_EQ(same, 0);
}

TEST(Random, ValueReachesBothEnds) {
    // Seeds found by search whose first draw is the top and the bottom of the 2^24 + 1 grid.
    Random random(4510158);
    // Exact comparison is intended, since both 0 and 1 are values that can be drawn.
    EXPECT_EQ(random.Value(), 1.0F);
    random.Seed(7310476);
    EXPECT_EQ(random.Value(), 0.0F);

    random.Seed(4510158);
    // The end must come back as the very float passed in; scaling and adding alone could miss it
    // by a rounding step.
    EXPECT_EQ(random.Range(0.1F, 0.3F), 0.3F);
    random.Seed(7310476);
    EXPECT_EQ(random.Range(0.1F, 0.3F), 0.1F);
    random.Seed(4510158);
    // With reversed ends the top draw still gives the second argument, here the smaller number.
    EXPECT_EQ(random.Range(5.0F, -2.0F), -2.0F);
}

TEST(Random, ValueStaysOnTheGridInsideTheUnitInterval) {
    Random random(99);
    double sum = 0.0;
    constexpr int DRAWS = 200'000;
    for (int i = 0; i < DRAWS; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0F);
        ASSERT_LE(v, 1.0F);
        // Multiplying by 2^24 only changes the exponent, so it is exact and a value on the grid
        // becomes a whole number.
        const float steps = v * 16777216.0F;
        ASSERT_EQ(steps, std::floor(steps)) << "not a multiple of 2^-24: " << v;
        sum += v;
    }
    // The mean of 200,000 uniform draws has a standard deviation of about 0.00065, so the
    // tolerance is wide for a fair generator yet still shows a small bias.
    EXPECT_NEAR(sum / DRAWS, 0.5, 0.005);
}

struct FloatRangeCase {
    float min;
    float max;
};

// GoogleTest finds this overload by argument type and uses it to print the parameter.
void PrintTo(const FloatRangeCase& c, std::ostream* os) {
    *os << c.min << " to " << c.max;
}

class RandomFloatRange : public testing::TestWithParam<FloatRangeCase> {};

TEST_P(RandomFloatRange, StaysWithinBothEnds) {
    const FloatRangeCase& c = GetParam();
    // Sorts the ends first, because one case passes them reversed (10 to -10).
    const float lo = std::fmin(c.min, c.max);
    const float hi = std::fmax(c.min, c.max);
    Random random(2024);
    for (int i = 0; i < 50'000; ++i) {
        const float v = random.Range(c.min, c.max);
        ASSERT_GE(v, lo);
        ASSERT_LE(v, hi);
    }
}

// The harder cases stress rounding: 3 to 3 must give exactly 3, and from 16777216 upwards
// neighbouring floats are 2 apart, so a small overshoot would leave the range.
INSTANTIATE_TEST_SUITE_P(Random, RandomFloatRange,
                         testing::Values(FloatRangeCase{0.0F, 1.0F}, FloatRangeCase{-1.0F, 1.0F},
                                         FloatRangeCase{0.1F, 0.3F}, FloatRangeCase{3.0F, 3.0F},
                                         FloatRangeCase{10.0F, -10.0F}, FloatRangeCase{1e-7F, 2e-7F},
                                         FloatRangeCase{-1e30F, 1e30F},
                                         FloatRangeCase{16777216.0F, 16777220.0F}));

struct IntRangeCase {
    int min;
    int max;
};

void PrintTo(const IntRangeCase& c, std::ostream* os) {
    *os << c.min << " to " << c.max;
}

class RandomIntRange : public testing::TestWithParam<IntRangeCase> {};

// Tallies draws per value, with v - min as the index, so -5 goes to slot 0 for the range -5 to 5.
// The cases need max above min, or counts would be empty and front() invalid.
TEST_P(RandomIntRange, ExcludesTheMaximumAndHitsEveryValue) {
    const IntRangeCase& c = GetParam();
    const int span = c.max - c.min;
    std::vector<int> counts(static_cast<std::size_t>(span), 0);
    Random random(31337);
    const int draws = span * 2000;
    for (int i = 0; i < draws; ++i) {
        const int v = random.Range(c.min, c.max);
        // These two must be fatal checks: a value outside the range would index past the tally
        // below.
        ASSERT_GE(v, c.min);
        ASSERT_LT(v, c.max);
        ++counts[static_cast<std::size_t>(v - c.min)];
    }
    EXPECT_GT(counts.front(), 0) << "min never drawn";
    EXPECT_GT(counts.back(), 0) << "max - 1 never drawn";
    for (const int count : counts) {
        // 2000 expected per value; five standard deviations is about 220.
        EXPECT_NEAR(count, 2000, 250);
    }
}

INSTANTIATE_TEST_SUITE_P(Random, RandomIntRange,
                         testing::Values(IntRangeCase{0, 2}, IntRangeCase{0, 3}, IntRangeCase{-5, 5},
                                         IntRangeCase{1, 7}, IntRangeCase{100, 137}));

TEST(Random, IntRangeEdges) {
    Random random(5);
    // An empty or reversed range has nothing to choose from and returns its first argument.
    EXPECT_EQ(random.Range(4, 4), 4);
    EXPECT_EQ(random.Range(9, 3), 9);
    EXPECT_EQ(random.Range(-3, -2), -3);
    for (int i = 0; i < 1000; ++i) {
        // The span here is 2^32 - 1, which does not fit in an int, so the range width cannot be
        // computed in signed arithmetic.
        const int v = random.Range(INT32_MIN, INT32_MAX);
        ASSERT_LT(v, INT32_MAX);
    }
    // A bound of 0 gives 0 instead of dividing by zero.
    EXPECT_EQ(random.Below(0), 0U);
    EXPECT_EQ(random.Below(1), 0U);
}

TEST(Random, InsideUnitSphereIsUniform) {
    Random random(42);
    constexpr int DRAWS = 100'000;
    double cubedRadiusSum = 0.0;
    std::array<int, 8> octants{};
    for (int i = 0; i < DRAWS; ++i) {
        const glm::vec3 p = random.InsideUnitSphere();
        const double r = std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y +
                                   static_cast<double>(p.z) * p.z);
        // The small allowance covers float rounding of points on the surface.
        ASSERT_LE(r, 1.0 + 1e-6);
        cubedRadiusSum += r * r * r;
        // Builds an index from 0 to 7 out of the three signs: (-0.1, 0.2, -0.3) gives 1 + 4 = 5.
        const std::size_t octant = (p.x < 0 ? 1U : 0U) + (p.y < 0 ? 2U : 0U) + (p.z < 0 ? 4U : 0U);
        ++octants[octant];
    }
    // Uniform in the ball makes r^3 uniform on [0, 1].
    EXPECT_NEAR(cubedRadiusSum / DRAWS, 0.5, 0.005);
    for (const int count : octants) {
        // 12,500 points are expected per octant with a standard deviation near 105, so 500 is
        // almost five deviations.
        EXPECT_NEAR(count, DRAWS / 8.0, 500.0);
    }
}

TEST(Random, InsideUnitCircleIsUniform) {
    Random random(43);
    constexpr int DRAWS = 100'000;
    double squaredRadiusSum = 0.0;
    for (int i = 0; i < DRAWS; ++i) {
        const glm::vec2 p = random.InsideUnitCircle();
        const double r2 = static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y;
        ASSERT_LE(r2, 1.0 + 1e-6);
        squaredRadiusSum += r2;
    }
    // Area grows with the square of the radius, so r^2 is uniform on [0, 1] and averages 0.5.
    // Drawing the radius itself uniformly would crowd the centre and average 1/3.
    EXPECT_NEAR(squaredRadiusSum / DRAWS, 0.5, 0.005);
}

TEST(Random, OnUnitSphereHasLengthOneAndNoPreferredDirection) {
    Random random(44);
    constexpr int DRAWS = 50'000;
    double sx = 0.0;
    double sy = 0.0;
    double sz = 0.0;
    for (int i = 0; i < DRAWS; ++i) {
        const glm::vec3 p = random.OnUnitSphere();
        const double length = std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y +
                                        static_cast<double>(p.z) * p.z);
        ASSERT_NEAR(length, 1.0, 1e-6);
        sx += p.x;
        sy += p.y;
        sz += p.z;
    }
    // A coordinate of a uniform direction has variance 1/3, so its mean over 50,000 draws deviates
    // by about 0.0026. A lean towards one side would move a mean away from zero.
    EXPECT_NEAR(sx / DRAWS, 0.0, 0.01);
    EXPECT_NEAR(sy / DRAWS, 0.0, 0.01);
    EXPECT_NEAR(sz / DRAWS, 0.0, 0.01);
}

} // namespace
} // namespace tw
