/*
 * Pins down GameProps' arithmetic on levels, angles and offsets, and its coin check and payment.
 * The growth and angle tests compare plain inputs with outputs, while the offset and wallet tests
 * first register the core types and then start an engine. The wallet tests share the static
 * PlayerData::m_Player, which they either require to be empty or fill themselves before calling
 * GameProps.
 */
#include "game/core/GameProps.h"

#include "CoreFixture.h"
#include "game/core/PlayerData.h"
#include "platform/core/Transform.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

struct IntCase {
    int defaultNum;
    float multiplier;
    int multiplyAmount;
    int startingAmount;
    bool rounded;
    int expected;
};

class ProgressiveInt : public ::testing::TestWithParam<IntCase> {};

// The number of steps is multiplyAmount minus startingAmount: 50 at 1.2 with amounts 2 and 1 takes
// one step, 60 + 5 = 65. Rounded values snap after each step: 100 goes to 155, 240, 365, where
// snapping only at the end would give 360. Unrounded ones take one ceiling at the end: 10 * 1.25 *
// 1.25 = 15.625 gives 16, not 13 and then 17.
TEST_P(ProgressiveInt, GrowsByLevel) {
    const IntCase& c = GetParam();
    EXPECT_EQ(GameProps::CalculateProgressiveInt(c.defaultNum, c.multiplier, c.multiplyAmount,
                                                 c.startingAmount, c.rounded),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressiveInt,
    ::testing::Values(
        // Every rounded level adds an extra 5 before snapping to a multiple of 5.
        IntCase{100, 1.5f, 1, 0, true, 155}, IntCase{100, 1.5f, 2, 0, true, 240},
        IntCase{100, 1.5f, 3, 0, true, 365}, IntCase{100, 1.0f, 1, 0, true, 105},
        IntCase{100, 1.0f, 3, 0, true, 115}, IntCase{50, 1.2f, 2, 1, true, 65},
        // No level to climb: the default comes back as it is, not snapped to a multiple of 5.
        IntCase{103, 1.5f, 0, 0, true, 103}, IntCase{103, 1.5f, 2, 2, true, 103},
        IntCase{103, 1.5f, 1, 4, false, 103},
        // Unrounded is a ceiling; a whole value stays.
        IntCase{10, 1.25f, 2, 0, false, 16}, IntCase{7, 1.0f, 5, 0, false, 7},
        IntCase{10, 1.5f, 1, 0, false, 15}, IntCase{10, 1.01f, 1, 0, false, 11},
        // Halves go to the even neighbour: 232.5 + 5 = 237.5 -> 47.5 -> 48; 207.5 + 5 = 212.5 -> 42.5 -> 42;
        // 217.5 + 5 = 222.5 -> 44.5 -> 44.
        IntCase{155, 1.5f, 1, 0, true, 240}, IntCase{83, 2.5f, 1, 0, true, 210},
        IntCase{87, 2.5f, 1, 0, true, 220}));

// The products are 10,000,000,000 in size, and converting a float beyond int's range is undefined
// in C++, so clamping has to come before the conversion.
TEST(ProgressiveInt, ResultsBeyondTheIntRangeSaturate) {
    EXPECT_EQ(GameProps::CalculateProgressiveInt(1'000'000'000, 10.0f, 1, 0, true), INT_MAX);
    EXPECT_EQ(GameProps::CalculateProgressiveInt(1'000'000'000, 10.0f, 1, 0, false), INT_MAX);
    EXPECT_EQ(GameProps::CalculateProgressiveInt(-1'000'000'000, 10.0f, 1, 0, true), INT_MIN);
}

TEST(ProgressiveFloat, MultipliesOncePerLevelInSinglePrecision) {
    EXPECT_EQ(GameProps::CalculateProgressiveFloat(2.0f, 1.1f, 0, 0), 2.0f);
    EXPECT_EQ(GameProps::CalculateProgressiveFloat(2.0f, 1.1f, 1, 3), 2.0f);
    float expected = 2.0f;
    expected *= 1.1f;
    expected *= 1.1f;
    // Amounts 3 and 1 mean two steps. The comparison is exact, so the expected value is built with
    // the same two float multiplications; double arithmetic could differ in the last bit.
    EXPECT_EQ(GameProps::CalculateProgressiveFloat(2.0f, 1.1f, 3, 1), expected);
    EXPECT_EQ(GameProps::CalculateProgressiveFloat(3.0f, 0.5f, 2, 0), 0.75f);
}

struct AngleCase {
    glm::vec2 input;
    float expected;
};

TEST(Angles, JoystickHeadingIsClockwiseFromUp) {
    const AngleCase cases[] = {{{0, 1}, 0.0f},    {{1, 0}, 90.0f}, {{-1, 0}, -90.0f},
                               {{0, -1}, 180.0f}, {{0, 0}, 0.0f},  {{1, 1}, 45.0f}};
    for (const AngleCase& c : cases) {
        EXPECT_NEAR(GameProps::CalculateAngle(c.input), c.expected, 1e-4f) << c.input.x << "," << c.input.y;
    }
}

// The angle is measured in the xz plane with the second argument added: y = 5 changes nothing, and
// 180 + 10 stays 190 instead of wrapping to -170. A zero vector yields the second argument alone.
TEST(Angles, NormalizedAngleStartsAtPlusXAndTurnsToPlusZ) {
    EXPECT_NEAR(GameProps::CalculateAngleNormalized({3, 0, 0}, 0.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(GameProps::CalculateAngleNormalized({0, 5, 2}, 0.0f), 90.0f, 1e-4f);
    EXPECT_NEAR(GameProps::CalculateAngleNormalized({-1, 0, 0}, 10.0f), 190.0f, 1e-4f);
    EXPECT_NEAR(GameProps::CalculateAngleNormalized({0, 0, 0}, 25.0f), 25.0f, 1e-4f);
}

TEST(Offsets, FollowTheObjectsAxesButNotItsScale) {
    core_test::RegisterTypes();
    tw::test::TestEngine t;
    t.Start();
    tw::GameObject& object = t.GetScene().CreateObject("Turned");
    object.GetTransform().SetLocalEulerAngles({0, 90, 0});
    // If scale leaked into the result, the offset would come out as (9, 6, -3) instead of (3, 2,
    // -1).
    object.GetTransform().SetLocalScale({3, 3, 3});
    // Yaw 90: right is -z, forward is +x.
    const glm::vec3 offset = GameProps::GetPersonalizedOffset(object.GetTransform(), {1, 2, 3});
    EXPECT_NEAR(offset.x, 3.0f, 1e-5f);
    EXPECT_NEAR(offset.y, 2.0f, 1e-5f);
    EXPECT_NEAR(offset.z, -1.0f, 1e-5f);
}

class Wallet : public ::testing::Test {
protected:
    void SetUp() override {
        core_test::RegisterTypes();
        t.Start();
    }
    tw::test::TestEngine t;
};

TEST_F(Wallet, AnswersNoWithoutARecord) {
    // Without a record even a price of 0 is refused, although an empty wallet with a record can
    // pay it.
    ASSERT_FALSE(PlayerData::m_Player);
    EXPECT_FALSE(GameProps::HasEnoughCoins(0));
    EXPECT_FALSE(GameProps::UseCoins(0));
}

TEST_F(Wallet, ExactPriceEmptiesTheWalletAndOneShortChangesNothing) {
    struct Case {
        int coins;
        int price;
        bool paid;
        int left;
    };
    for (const Case& c :
         {Case{40, 40, true, 0}, Case{39, 40, false, 39}, Case{41, 40, true, 1}, Case{0, 0, true, 0}}) {
        PlayerData::m_Player = Player{};
        PlayerData::m_Player->m_CoinCount = c.coins;
        // The check has to run before the payment: once 40 coins have paid for 40, none are left
        // and the same question would be answered with no.
        EXPECT_EQ(GameProps::HasEnoughCoins(c.price), c.paid) << c.coins << " for " << c.price;
        EXPECT_EQ(GameProps::UseCoins(c.price), c.paid) << c.coins << " for " << c.price;
        EXPECT_EQ(PlayerData::m_Player->m_CoinCount, c.left) << c.coins << " for " << c.price;
    }
    // Spending is in memory only: nothing reaches storage until the record is saved.
    EXPECT_FALSE(t.Settings().HasKey(PlayerData::PLAYER_PREFS_SAVE_KEY));
}

} // namespace
