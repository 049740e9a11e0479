/*
 * Runs farm plots in a simulated scene and checks buying, harvesting, regrowing and upgrading
 * them, mostly through what reaches the wallet, the stored settings and the crops. Apart from the
 * checks of CropIdentity and NextPayment, a test seeds the settings it needs, calls Launch, which
 * boots the scene and runs 0.5 s, and then steps or jumps the clock. Seeding has to come before
 * Launch, since plots and crops take up their stored state as they appear. Regrowing has two
 * stages that the step lengths rely on: the regrow time runs out and schedules ResetCrops, and the
 * crops turn harvestable about a second later. The margins around those moments are a few tenths
 * of a second, so changing a delay means working the steps out again.
 */
#include "game/farming/FarmAreaController.h"

#include "FarmFixture.h"
#include "game/presentation/FloatingGainsText.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "support/CapturedLog.h"
#include "support/CaseName.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using farm_test::FarmFixture;
using farm_test::FarmSetup;
using farm_test::Record;

// One row of the table: the three numbers that go in and the exact text expected. The text becomes
// part of stored setting keys, so a changed format would no longer find flags saved before.
struct IdentityCase {
    int plot;
    int point;
    int level;
    std::string identity;
};

class Identity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(Identity, PlotPointAndLevelStayApart) {
    const IdentityCase& c = GetParam();
    EXPECT_EQ(FarmAreaController::CropIdentity(c.plot, c.point, c.level), c.identity);
}

// Joined without the second separator, the first two would both read 1_112.
INSTANTIATE_TEST_SUITE_P(FarmPlot, Identity,
                         ::testing::Values(IdentityCase{1, 1, 12, "1_1_12"}, IdentityCase{1, 11, 2, "1_11_2"},
                                           IdentityCase{3, 7, 2, "3_7_2"}, IdentityCase{0, 0, 0, "0_0_0"},
                                           IdentityCase{69, 15, 104, "69_15_104"}),
                         [](const auto& p) { return tw::test::CaseName(p.param.identity); });

TEST(FarmPlot, EveryCropOfAnOwnedPlotHasItsOwnStoredFlag) {
    FarmFixture f;
    // The record has two owned plots at farm level 3, so the keys end in 3 and the third plot must
    // stay without crops.
    f.Launch({.plots = 3, .spawnPoints = 2, .record = Record(0, 2, 3)});
    EXPECT_EQ(f.Crop(0, 0).PLAYER_PREFS_KEY_HARVESTABLE(), "HARVESTABLE_0_0_3");
    EXPECT_EQ(f.Crop(1, 1).PLAYER_PREFS_KEY_HARVESTABLE(), "HARVESTABLE_1_1_3");
    // The flag is already stored as 1, harvestable, although nothing has been harvested. The
    // fallback of StoredInt is -999, so a missing key can't pass for a flag.
    EXPECT_EQ(f.StoredInt("HARVESTABLE_1_1_3"), 1);
    EXPECT_TRUE(f.Plot(2).m_SpawnedFarms.empty());
    // Each crop has to point back to the plot that spawned it, not to the first or the last one
    // built.
    EXPECT_EQ(&*f.Crop(1, 0).m_FarmArea, &f.Plot(1));
}

} // namespace

namespace {

// The leader enters the plot's purchase zone and stays: the coins spent by each payment, read from the
// wallet once per second.
std::vector<int> Purchase(FarmFixture& f, FarmAreaController& plot, int seconds) {
    // One entry per reading at which the wallet had changed, so readings without a payment leave
    // no gap. Two payments within one second would be merged into a single entry, so exact lists
    // need a rate of one payment a second.
    std::vector<int> paid;
    int coins = f.Record().m_CoinCount;
    plot.StartPurchasing();
    // The pass at 0 doesn't step, which catches the coin taken by StartPurchasing itself. A call
    // with 3 seconds therefore gives up to four payments: 1, 2, 3, 4. The function doesn't stop
    // the purchase, so the leader is still paying when it returns.
    for (int s = 0; s <= seconds; ++s) {
        if (s > 0) {
            f.t.StepSeconds(1.0);
        }
        if (f.Record().m_CoinCount != coins) {
            paid.push_back(coins - f.Record().m_CoinCount);
            coins = f.Record().m_CoinCount;
        }
    }
    return paid;
}

TEST(FarmPlot, TheLastPaymentTakesOnlyWhatIsLeft) {
    FarmFixture f;
    f.Launch({.plots = 3, .basePrice = 100, .record = Record(1000, 0)});
    FarmAreaController& plot = f.Plot(0);
    ASSERT_TRUE(plot.m_CanPurchase);
    ASSERT_EQ(plot.m_CurrentUnlockPrice, 100);
    // The payments 1 to 13 add up to 91, so the fourteenth is cut from 14 to the remaining 9. It
    // falls at second 13, and the rest of the 16 s covers the pause before the crops appear.
    const std::vector<int> paid = Purchase(f, plot, 16);
    EXPECT_EQ(paid, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 9}));
    EXPECT_EQ(f.Record().m_CoinCount, 900);
    EXPECT_EQ(plot.m_CurrentUnlockPrice, 0);
    EXPECT_EQ(f.StoredInt("FARM_PRICE_0"), 0);
    EXPECT_EQ(f.Record().m_FarmSize, 1);
    EXPECT_TRUE(plot.m_IsUnlocked);
    EXPECT_FALSE(plot.m_CanPurchase);
    EXPECT_EQ(plot.m_SpawnedFarms.size(), 2u);
    // Plots go on sale one at a time in order: opening plot 0 offers plot 1, while plot 2 has to
    // wait.
    EXPECT_TRUE(f.Plot(1).m_CanPurchase);
    EXPECT_FALSE(f.Plot(2).m_CanPurchase);
}

TEST(FarmPlot, PaymentsGrowByFivePastTen) {
    const std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 25, 30, 35};
    // Each payment is worked out from the one before it alone. The step is one coin up to 15 and
    // five from there on, so 14 gives 15 and 15 gives 20.
    std::vector<int> payments{1};
    while (payments.size() < expected.size()) {
        payments.push_back(FarmAreaController::NextPayment(payments.back()));
    }
    EXPECT_EQ(payments, expected);
}

TEST(FarmPlot, AShortWalletIsEmptiedAndTheRestStaysStored) {
    FarmFixture f;
    f.Launch({.plots = 2, .basePrice = 50, .record = Record(7, 0)});
    // After 1, 2 and 3 the wallet holds a single coin, so the fourth payment is 1 instead of 4.
    // The remaining seconds add no entries, and the price stands at 50 - 7 = 43.
    EXPECT_EQ(Purchase(f, f.Plot(0), 6), (std::vector<int>{1, 2, 3, 1}));
    EXPECT_EQ(f.Record().m_CoinCount, 0);
    EXPECT_EQ(f.Plot(0).m_CurrentUnlockPrice, 43);
    EXPECT_EQ(f.StoredInt("FARM_PRICE_0"), 43);
    EXPECT_FALSE(f.Plot(0).m_IsUnlocked);
    f.Relaunch();
    // The remaining price and the spent coins were stored together, with no save point in between.
    EXPECT_EQ(f.Record().m_CoinCount, 0);
    EXPECT_EQ(f.Plot(0).m_CurrentUnlockPrice, 43);
    EXPECT_TRUE(f.Plot(0).m_CanPurchase);
}

TEST(FarmPlot, LeavingAndEnteringAgainStartsAtOneCoin) {
    FarmFixture f;
    f.Launch({.plots = 2, .basePrice = 100, .record = Record(1000, 0)});
    FarmAreaController& plot = f.Plot(0);
    EXPECT_EQ(Purchase(f, plot, 3), (std::vector<int>{1, 2, 3, 4}));
    // The three idle seconds after this show that no payment is left pending: the wallet stays at
    // 1000 - 10 = 990.
    plot.StopPurchasing();
    f.t.StepSeconds(3.0);
    EXPECT_EQ(f.Record().m_CoinCount, 990);
    EXPECT_EQ(Purchase(f, plot, 1), (std::vector<int>{1, 2}));
    // Only the size of the payment starts over, not the price: 100 - 10 - 3 = 87.
    EXPECT_EQ(plot.m_CurrentUnlockPrice, 87);
}

TEST(FarmPlot, APriceStoredAsPaidOpensThePlotWithoutTakingCoins) {
    // A remaining price of 0 or below, left by an earlier version that kept overshooting payments.
    FarmFixture f;
    // The stored price has to win over the base price of 100. If the plot fell back to 100,
    // entering it would take coins from the 40 in the wallet.
    f.t.Settings().SetInt("FARM_PRICE_0", -5);
    f.Launch({.plots = 2, .basePrice = 100, .record = Record(40, 0)});
    f.Plot(0).StartPurchasing();
    f.SettleCrops();
    EXPECT_EQ(f.Record().m_CoinCount, 40);
    EXPECT_EQ(f.Record().m_FarmSize, 1);
    EXPECT_TRUE(f.Plot(0).m_IsUnlocked);
    EXPECT_TRUE(f.Plot(1).m_CanPurchase);
}

// Crops of plot 0 stored as harvested before the launch.
void StoreHarvested(FarmFixture& f, int points, int level = 0) {
    for (int i = 0; i < points; ++i) {
        f.t.Settings().SetInt("HARVESTABLE_" + FarmAreaController::CropIdentity(0, i, level), 0);
    }
}

// Also false for a plot without crops, so a negative result says something only once the crops
// have appeared.
bool AnyHarvestable(FarmFixture& f, std::size_t plot) {
    for (std::size_t i = 0; i < f.Plot(plot).m_SpawnedFarms.size(); ++i) {
        if (f.Crop(plot, i).m_IsHarvestable) {
            return true;
        }
    }
    return false;
}

TEST(FarmPlot, WithNoStoredHarvestCropsStoredAsHarvestedRegrowASecondAfterTheyAppear) {
    FarmFixture f;
    StoreHarvested(f, 2);
    f.Launch({.plots = 2, .regrowTime = 10.0f, .record = Record(0, 1)});
    // The crops appeared 0.2 s after the first frame; the launch has run 0.5 s.
    EXPECT_TRUE(f.Plot(0).IsFullyHarvested());
    // The regrow time of 10 s plays no part here: without a harvest time to count from, the reset
    // is scheduled as soon as the crops are found harvested.
    EXPECT_TRUE(f.Plot(0).IsInvoking<&FarmAreaController::ResetCrops>());
    // This reaches 1.1 s after the launch, just short of the reset due at about 1.2 s. The next
    // step goes to 1.4 s, past it.
    f.t.StepSeconds(0.6);
    EXPECT_FALSE(AnyHarvestable(f, 0));
    f.t.StepSeconds(0.3);
    EXPECT_TRUE(f.Crop(0, 0).m_IsHarvestable);
    EXPECT_TRUE(f.Crop(0, 1).m_IsHarvestable);
    EXPECT_FALSE(f.Plot(0).IsInvoking<&FarmAreaController::ResetCrops>());
}

// A reopening after the given time away, and whether the regrow time of 60 s has run out by then.
struct ReopenCase {
    std::string name;
    double closedSeconds;
    bool regrows;
};

class Reopen : public ::testing::TestWithParam<ReopenCase> {};

TEST_P(Reopen, TheRegrowTimeRunsWhileTheAppIsClosed) {
    const ReopenCase& c = GetParam();
    FarmFixture f;
    // The HUD is needed for the regrow bar. Without it BarShown is false in both cases, and the
    // check below would fail for the shorter absence.
    f.Launch({.plots = 2, .regrowTime = 60.0f, .record = Record(0, 1), .hud = true});
    f.HarvestAll(0);
    ASSERT_TRUE(f.t.Settings().HasKey("FARM_TIME0"));
    // The jump comes between harvest and relaunch, so no frame runs during it and the plot can
    // learn of the lost time only from the stored harvest time.
    f.t.Clock().Jump(c.closedSeconds);
    f.Relaunch();
    EXPECT_FALSE(AnyHarvestable(f, 0)) << "the crops come back as they were left";
    EXPECT_EQ(f.Plot(0).IsInvoking<&FarmAreaController::ResetCrops>(), c.regrows);
    EXPECT_EQ(f.BarShown(0), !c.regrows);
    if (!c.regrows) {
        // Closed 20 s after a harvest stored as 09:00:00 and 0.5 s of each launch: about 21 of 60 s.
        EXPECT_NEAR(f.Plot(0).m_CurrentFillRate(), c.closedSeconds + 1.0, 1.0);
        EXPECT_NEAR(f.BarFill(0), (c.closedSeconds + 1.0) / 60.0, 1.0 / 60.0);
    }
    // The relaunch has already used 0.5 s, most of it with the reset pending, so one more second
    // is enough for the crops to return. After the shorter absence about 22 of 60 s have passed
    // and they stay harvested.
    f.t.StepSeconds(1.0);
    EXPECT_EQ(AnyHarvestable(f, 0), c.regrows);
}

INSTANTIATE_TEST_SUITE_P(FarmPlot, Reopen,
                         ::testing::Values(ReopenCase{"AfterTheRegrowTime", 90.0, true},
                                           ReopenCase{"Before", 20.0, false}),
                         [](const auto& p) { return p.param.name; });

TEST(FarmPlot, OneResetIsScheduledInTheLastSecond) {
    FarmFixture f;
    f.Launch({.plots = 2, .regrowTime = 5.0f, .record = Record(0, 1), .hud = true});
    EXPECT_FALSE(f.BarShown(0));
    f.HarvestAll(0);
    f.t.StepSeconds(4.5);
    EXPECT_FALSE(f.Plot(0).IsInvoking<&FarmAreaController::ResetCrops>());
    EXPECT_TRUE(f.BarShown(0));
    // 4.5 of 5 s is a fill of 0.9, and the tolerance of 0.05 allows a quarter of a second.
    EXPECT_NEAR(f.BarFill(0), 4.5f / 5.0f, 0.05f);
    // At 5.5 s the regrow time is over but the reset is still waiting: the bar is already gone
    // while the crops remain harvested. They return by 6.5 s.
    f.t.StepSeconds(1.0);
    ASSERT_TRUE(f.Plot(0).IsInvoking<&FarmAreaController::ResetCrops>());
    EXPECT_FALSE(f.BarShown(0));
    EXPECT_FALSE(AnyHarvestable(f, 0));
    f.t.StepSeconds(1.0);
    EXPECT_TRUE(f.Crop(0, 0).m_IsHarvestable);
    // One reset was scheduled over the many frames of that second, and it has run.
    EXPECT_FALSE(f.Plot(0).IsInvoking<&FarmAreaController::ResetCrops>());
}

TEST(FarmPlot, TwoHarvestsInOneFrameRecordTheCompleteHarvestOnceAtTheSecond) {
    FarmFixture f;
    f.Launch({.plots = 2, .record = Record(0, 1)});
    f.Crop(0, 0).Harvest(10.0f);
    // One crop is still standing, so the plot isn't fully harvested and no time may be stored yet.
    EXPECT_FALSE(f.t.Settings().HasKey("FARM_TIME0"));
    f.Crop(0, 1).Harvest(10.0f);
    // The clock is about half a second past nine here, and the stored text drops the fraction.
    EXPECT_EQ(f.t.Settings().GetString("FARM_TIME0"), "2026-03-01 09:00:00");
}

TEST(FarmPlot, AFarmLevelPurchaseRebuildsEveryOwnedPlotsCropsHarvestable) {
    FarmFixture f;
    f.Launch({.plots = 3, .regrowTime = 30.0f, .record = Record(0, 2)});
    f.HarvestAll(0);
    f.Crop(1, 0).Harvest(10.0f);
    // A reference that tests false once its crop is destroyed. It shows that the upgrade replaces
    // the crops rather than changing them in place.
    const tw::Ref<FarmController> old = f.Plot(0).m_SpawnedFarms.at(0);
    f.Record().m_FarmLvl = 1;
    f.Game().UpdateFarmsOnUpgrade();
    // The old crop is checked only after a full frame, by which time its removal has to be
    // complete.
    f.t.Step();
    EXPECT_FALSE(old);
    for (std::size_t plot = 0; plot < 2; ++plot) {
        ASSERT_EQ(f.Plot(plot).m_SpawnedFarms.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            // Holds for the fully harvested plot 0 and the partly harvested plot 1 alike. The new
            // identities end in level 1, so the flags stored as harvested under level 0 don't
            // apply to them.
            EXPECT_TRUE(f.Crop(plot, i).m_IsHarvestable) << plot << "/" << i;
            EXPECT_EQ(f.Crop(plot, i).m_IdExtensionsForSave,
                      FarmAreaController::CropIdentity(static_cast<int>(plot), static_cast<int>(i), 1));
        }
    }
    EXPECT_TRUE(f.Plot(2).m_SpawnedFarms.empty());
    // The running regrow timer is ignored until the plot is harvested completely again.
    f.t.StepSeconds(40.0);
    EXPECT_FALSE(f.Plot(0).IsInvoking<&FarmAreaController::ResetCrops>());
}

TEST(FarmPlot, AFarmLevelPurchaseKeepsTheRegrowTimeThePlotOpenedWith) {
    FarmFixture f;
    f.Launch({.plots = 2, .regrowTime = 10.0f, .timerMultiplier = 2.0f, .record = Record(0, 1)});
    ASSERT_FLOAT_EQ(f.Plot(0).m_HarvestableObjectRegrowTime, 10.0f);
    // With a multiplier of 2, working the time out again for level 1 would give 20 s. The later
    // checks at 9.5 s and 10.5 s tell the two apart, since the reset must be scheduled by the
    // second one.
    f.Record().m_FarmLvl = 1;
    f.Game().UpdateFarmsOnUpgrade();
    f.t.Step();
    EXPECT_FLOAT_EQ(f.Plot(0).m_HarvestableObjectRegrowTime, 10.0f) << "the value worked out when it opened";
    f.HarvestAll(0);
    f.t.StepSeconds(9.5);
    EXPECT_FALSE(f.Plot(0).IsInvoking<&FarmAreaController::ResetCrops>());
    f.t.StepSeconds(1.0);
    EXPECT_TRUE(f.Plot(0).IsInvoking<&FarmAreaController::ResetCrops>());
}

// The crop's model turned about the vertical, in degrees from 0 to 360.
float Yaw(FarmController& crop) {
    const glm::quat q = crop.m_MeshParent->GetTransform().LocalRotation();
    // Valid only for a turn purely about the vertical, where y and w are the sine and cosine of
    // half the angle. Doubling gives -360 to 360 degrees, and adding 720 keeps the remainder
    // positive: -90 becomes 630 and then 270. A quaternion and its negative, which are the same
    // turn, give the same angle.
    float degrees = glm::degrees(2.0f * std::atan2(q.y, q.w));
    degrees = std::fmod(degrees + 720.0f, 360.0f);
    return degrees;
}

TEST(FarmPlot, EachCropStandsAtItsOwnRandomYawAndTurnsAnewWhenItRegrows) {
    FarmFixture f;
    f.Launch({.plots = 2, .spawnPoints = 4, .regrowTime = 5.0f, .record = Record(0, 1)});
    std::vector<float> before;
    std::set<float> distinct;
    for (std::size_t i = 0; i < 4; ++i) {
        before.push_back(Yaw(f.Crop(0, i)));
        distinct.insert(before.back());
    }
    EXPECT_EQ(distinct.size(), 4u) << "four crops, four ways of standing";
    f.HarvestAll(0);
    // Covers 5 s of regrowing and the further second before the reset, with a second to spare.
    f.t.StepSeconds(7.0);
    ASSERT_TRUE(f.Crop(0, 0).m_IsHarvestable) << "regrown";
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NE(Yaw(f.Crop(0, i)), before[i]) << "crop " << i;
    }
}

struct RateCase {
    const char* name;
    float rate; // payments a second; below one counts as one
    int paid;   // coins paid in the first 1.1 s
};

class PaymentRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(PaymentRate, PaymentsComeAtThePlotsRate) {
    FarmFixture f;
    // Price and wallet are both far above what 1.1 s can cost, so neither cuts a payment short.
    f.Launch({.plots = 2, .basePrice = 1000, .record = Record(1000, 0)});
    f.Plot(0).m_CointExchangeRate = GetParam().rate;
    f.Plot(0).StartPurchasing();
    // The extra 0.1 s makes sure that the payment due at exactly one second is counted. At four a
    // second payments fall at 0, 0.25, 0.5, 0.75 and 1 s, which makes five and 15 coins.
    f.t.StepSeconds(1.1);
    EXPECT_EQ(1000 - f.Record().m_CoinCount, GetParam().paid);
}

INSTANTIATE_TEST_SUITE_P(FarmPlot, PaymentRate,
                         ::testing::Values(RateCase{"OneASecond", 1.0f, 1 + 2},
                                           RateCase{"FourASecond", 4.0f, 1 + 2 + 3 + 4 + 5},
                                           RateCase{"BelowOneCountsAsOne", 0.25f, 1 + 2}),
                         [](const auto& test) { return std::string(test.param.name); });

// The template index is the level divided by five, held at 2, the last template. The regrow time
// doubles for each level within the five and starts over at the next five, even after the template
// stops changing: level 17 stays on template 2 and takes 10 x 2 x 2 = 40 s.
struct TierCase {
    int farmLevel;
    int tier;     // the template index
    float regrow; // of a base of 10 with x2 per level in the tier
};

class Tiers : public ::testing::TestWithParam<TierCase> {};

TEST_P(Tiers, EveryFiveLevelsANewCropUntilTheLastTemplate) {
    const TierCase& c = GetParam();
    FarmFixture f;
    f.Launch({.plots = 2,
              .regrowTime = 10.0f,
              .timerMultiplier = 2.0f,
              .tier = 5,
              .record = Record(0, 1, c.farmLevel)});
    const tw::Template<FarmController> crop = f.Plot(0).GetFarmToSpawn();
    EXPECT_EQ(crop.Root(), f.t.Content().FindTemplate("Crop" + std::to_string(c.tier)));
    EXPECT_FLOAT_EQ(f.Plot(0).m_HarvestableObjectRegrowTime, c.regrow);
    // The plot not yet owned keeps the unscaled time.
    EXPECT_FLOAT_EQ(f.Plot(1).m_HarvestableObjectRegrowTime, 10.0f);
}

INSTANTIATE_TEST_SUITE_P(FarmPlot, Tiers,
                         ::testing::Values(TierCase{0, 0, 10.0f}, TierCase{4, 0, 160.0f},
                                           TierCase{5, 1, 10.0f}, TierCase{7, 1, 40.0f},
                                           TierCase{10, 2, 10.0f}, TierCase{14, 2, 160.0f},
                                           TierCase{17, 2, 40.0f}, TierCase{103, 2, 80.0f}),
                         [](const auto& p) { return "Level" + std::to_string(p.param.farmLevel); });

TEST(FarmPlot, AClockSetBackRestartsTheWaitInsteadOfProlongingIt) {
    FarmFixture f;
    f.Launch({.plots = 2, .regrowTime = 10.0f, .record = Record(0, 1)});
    f.HarvestAll(0);
    f.t.StepSeconds(2.0);
    f.t.Clock().Jump(-3600.0);
    f.t.Step();
    // The two seconds already waited are given up. Counting on from the old harvest time would
    // leave the crops harvested for another hour.
    EXPECT_FLOAT_EQ(f.Plot(0).m_CurrentFillRate(), 0.0f);
    f.t.StepSeconds(11.5);
    EXPECT_TRUE(f.Crop(0, 0).m_IsHarvestable);
}

TEST(FarmPlot, AStoredHarvestInTheFutureCountsAsNow) {
    FarmFixture f;
    StoreHarvested(f, 2);
    f.t.Settings().SetString("FARM_TIME0", "2026-03-01 10:00:00"); // an hour after the launch
    f.Launch({.plots = 2, .regrowTime = 10.0f, .record = Record(0, 1)});
    // The future time is replaced in the settings as well, so another launch wouldn't meet it
    // again.
    EXPECT_EQ(f.t.Settings().GetString("FARM_TIME0"), "2026-03-01 09:00:00");
    EXPECT_LT(f.Plot(0).m_CurrentFillRate(), 1.0f);
    // Brings the time since launch to 9.5 s, before the regrow time ends. The next step brings it
    // to 12 s, past both the 10 s and the second before the reset.
    f.t.StepSeconds(9.0);
    EXPECT_FALSE(AnyHarvestable(f, 0));
    f.t.StepSeconds(2.5);
    EXPECT_TRUE(f.Crop(0, 0).m_IsHarvestable);
}

TEST(FarmPlot, AStoredHarvestThatDoesNotReadBackCountsAsMissingWithOneWarning) {
    FarmFixture f;
    StoreHarvested(f, 2);
    f.t.Settings().SetString("FARM_TIME0", "01/03/2026 09:00:00");
    // Created before the launch because the stored time is read there. The count covers the frames
    // after it too, so a warning repeated every frame would fail the test.
    tw::test::CapturedLog warnings("FARM_TIME0");
    f.Launch({.plots = 2, .regrowTime = 10.0f, .record = Record(0, 1)});
    f.t.StepSeconds(1.0);
    EXPECT_EQ(warnings.Count(), 1u);
    EXPECT_TRUE(f.Crop(0, 0).m_IsHarvestable);
}

TEST(FarmPlot, ThePriceLabelHangsOverThePlotForSaleAndCountsDown) {
    FarmFixture f;
    f.Launch({.plots = 3, .basePrice = 100, .record = Record(1000, 1), .hud = true});
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.Plot(i).m_FarmUnlockUI) << "plot " << i;
        // Only the plot for sale shows its label.
        EXPECT_EQ(f.Plot(i).m_FarmUnlockUI->GetGameObject().ActiveSelf(), i == 1) << "plot " << i;
    }
    FarmAreaController& plot = f.Plot(1);
    FarmUnlock_UI& label = *plot.m_FarmUnlockUI;
    const glm::vec3 at = label.GetTransform().Position() - plot.GetTransform().Position();
    // The height comes from the unlock offset of 2 in the fixture's plot template.
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_EQ(label.m_TextPrice->m_Text, "100");
    Purchase(f, plot, 2);
    EXPECT_EQ(label.m_TextPrice->m_Text, "94");
    // The purchase from the call above is still running. The payments 4 to 13 take the price from
    // 94 to 9, and the last 9 coins follow a second later, 13 s after entering.
    f.t.StepSeconds(12.0);
    EXPECT_EQ(label.m_TextPrice->m_Text, "0");
    EXPECT_FALSE(label.GetGameObject().ActiveSelf());
    EXPECT_TRUE(f.Plot(2).m_FarmUnlockUI->GetGameObject().ActiveSelf());
    // The label shows the number it is given without holding it at 0, so keeping the price from
    // going below 0 is up to the caller.
    label.SetPrice(-5);
    EXPECT_EQ(label.m_TextPrice->m_Text, "-5");
}

TEST(FarmPlot, ThePaymentsShowAsCoinTextsOverThePlotThatAddUpToWhatWasPaid) {
    FarmFixture f;
    f.Launch({.plots = 2, .basePrice = 100, .record = Record(1000, 0), .hud = true});
    FarmAreaController& plot = f.Plot(0);
    plot.m_ShowCoinOnUnlock = true;
    Purchase(f, plot, 3);
    const int paid = 1000 - f.Record().m_CoinCount;
    ASSERT_GT(paid, 0);
    int shown = 0;
    // The fixture's texts live for 30 s, so those of the first payment still exist here. Only the
    // sum is compared, which leaves open how many texts the 10 coins are spread over.
    for (const FloatingGainsText* text : f.t.GetScene().FindObjectsOfType<FloatingGainsText>()) {
        EXPECT_EQ(text->m_Target.Get(), &plot.GetGameObject());
        const std::string& value = text->m_TxtAmount->m_Text;
        ASSERT_EQ(value.substr(0, 1), "+") << value;
        shown += std::stoi(value.substr(1));
    }
    EXPECT_EQ(shown, paid);
}

} // namespace
