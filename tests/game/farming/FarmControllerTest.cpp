/*
 * Checks a single crop from the first cut to regrowth: the harvesting time left, the harvestable
 * flag, its copy in the settings and the animation state. Harvest subtracts a cut from the time
 * left and returns true for the cut that uses it up; otherwise the caller plays the hit through
 * HitTakenVisual. ResetCrop and MakeHarvestable change the flag directly and store it as 1 or 0.
 * Animation states are read after a step, because the animator changes state when a frame runs.
 */
#include "game/farming/FarmController.h"

#include "FarmFixture.h"
#include "platform/animation/Animator.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using farm_test::FarmFixture;
using farm_test::FarmSetup;
using farm_test::Record;

struct CutCase {
    std::string name;
    float harvestingTime;
    // Needs one entry in harvestedBy for each cut, and the last cut must be the one that harvests,
    // since the test expects the crop to stay harvestable until then.
    std::vector<float> cuts;
    std::vector<bool> harvestedBy; // what each cut returns
    float left;
};

class Cuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(Cuts, TheCutThatUsesUpTheTimeHarvests) {
    const CutCase& c = GetParam();
    FarmFixture f;
    f.Launch({.plots = 1, .spawnPoints = 1, .harvestingTime = c.harvestingTime, .record = Record(0, 1)});
    FarmController& crop = f.Crop(0, 0);
    ASSERT_TRUE(crop.m_IsHarvestable);
    for (std::size_t i = 0; i < c.cuts.size(); ++i) {
        const bool last = i + 1 == c.cuts.size();
        EXPECT_EQ(crop.Harvest(c.cuts[i]), c.harvestedBy[i]) << "cut " << i;
        EXPECT_EQ(crop.m_IsHarvestable, !last) << "after cut " << i;
    }
    // The time left is not clamped at zero: a cut of 1 with 0.5 left ends at -0.5.
    EXPECT_FLOAT_EQ(crop.m_CurrentHarvestingTimeLeft, c.left);
    EXPECT_EQ(f.StoredInt(crop.PLAYER_PREFS_KEY_HARVESTABLE()), 0);
    f.t.Step();
    EXPECT_EQ(crop.m_HarvestableObject->CurrentStateName(), "Harvest");
    if (c.left < 0.0f) {
        // Used up: a further cut is refused and changes nothing, so the caller plays the hit instead.
        EXPECT_FALSE(crop.Harvest(1.0f));
        EXPECT_FLOAT_EQ(crop.m_CurrentHarvestingTimeLeft, c.left);
    }
}

// Reaching exactly 0 already harvests, as the third cut of 3 - 1 - 1 - 1 shows. With 2.5 s the
// second cut leaves 0.5, so a third is needed. A harvesting time of 0 still takes one cut, which
// ends at -1.
INSTANTIATE_TEST_SUITE_P(
    Crop, Cuts,
    ::testing::Values(CutCase{"ThreeSecondsCutsOfOne", 3.0f, {1, 1, 1}, {false, false, true}, 0.0f},
                      CutCase{"TwoAndAHalfSecondsCutsOfOne", 2.5f, {1, 1, 1}, {false, false, true}, -0.5f},
                      CutCase{"ZeroSecondsFirstCut", 0.0f, {1}, {true}, -1.0f}),
    [](const auto& p) { return tw::test::CaseName(p.param.name); });

TEST(Crop, ACutThatDoesNotFinishLeavesTheHitToTheCaller) {
    FarmFixture f;
    f.Launch({.plots = 1, .spawnPoints = 1, .harvestingTime = 3.0f, .record = Record(0, 1)});
    FarmController& crop = f.Crop(0, 0);
    f.t.Step();
    EXPECT_EQ(crop.m_HarvestableObject->CurrentStateName(), "Grow");
    ASSERT_FALSE(crop.Harvest(1.0f));
    // Harvest has not started any hit animation itself, so this call is what leads to the CropHit
    // state. The stored flag stays 1, because an unfinished cut does not count as a harvest.
    crop.HitTakenVisual();
    f.t.Step();
    EXPECT_EQ(crop.m_HarvestableObject->CurrentStateName(), "CropHit");
    EXPECT_EQ(f.StoredInt(crop.PLAYER_PREFS_KEY_HARVESTABLE()), 1);
}

struct StoredFlagCase {
    std::string name;
    // An empty optional leaves the key unwritten, which is how the case with nothing stored is set
    // up.
    std::optional<int> storedInt;
    std::optional<std::string> storedText;
    bool harvestable;
};

class StoredFlag : public ::testing::TestWithParam<StoredFlagCase> {};

TEST_P(StoredFlag, OnlyOneOrNothingReadsAsHarvestableAndIsWrittenBack) {
    const StoredFlagCase& c = GetParam();
    FarmFixture f;
    const std::string key = "HARVESTABLE_0_0_0";
    if (c.storedInt) {
        f.t.Settings().SetInt(key, *c.storedInt);
    }
    if (c.storedText) {
        f.t.Settings().SetString(key, *c.storedText);
    }
    f.Launch({.plots = 1, .spawnPoints = 1, .record = Record(0, 1)});
    FarmController& crop = f.Crop(0, 0);
    ASSERT_EQ(crop.PLAYER_PREFS_KEY_HARVESTABLE(), key);
    EXPECT_EQ(crop.m_IsHarvestable, c.harvestable);
    // The launch normalises the stored value: 7 and -1 become 0, while a missing key or a text
    // value becomes the integer 1.
    EXPECT_EQ(f.StoredInt(key), c.harvestable ? 1 : 0);
    f.t.Step();
    // A crop that starts harvested plays nothing and shows its model's entry state.
    EXPECT_EQ(crop.m_HarvestableObject->CurrentStateName(), c.harvestable ? "Grow" : "Idle");
}

INSTANTIATE_TEST_SUITE_P(Crop, StoredFlag,
                         ::testing::Values(StoredFlagCase{"Nothing", {}, {}, true},
                                           StoredFlagCase{"One", 1, {}, true},
                                           StoredFlagCase{"Zero", 0, {}, false},
                                           StoredFlagCase{"Seven", 7, {}, false},
                                           StoredFlagCase{"MinusOne", -1, {}, false},
                                           // The other kind reads as nothing stored.
                                           StoredFlagCase{"TextZero", {}, "0", true}),
                         [](const auto& p) { return tw::test::CaseName(p.param.name); });

TEST(Crop, ResetRegrowsWithTheFullTimeAndStoresIt) {
    FarmFixture f;
    f.Launch({.plots = 1, .spawnPoints = 1, .harvestingTime = 2.0f, .record = Record(0, 1)});
    FarmController& crop = f.Crop(0, 0);
    // A cut of 5 on 2 s leaves -3, so the reset has to set the time back to 2 rather than add to
    // what is left.
    ASSERT_TRUE(crop.Harvest(5.0f));
    crop.ResetCrop();
    EXPECT_TRUE(crop.m_IsHarvestable);
    EXPECT_FLOAT_EQ(crop.m_CurrentHarvestingTimeLeft, 2.0f);
    EXPECT_EQ(f.StoredInt(crop.PLAYER_PREFS_KEY_HARVESTABLE()), 1);
    f.t.Step();
    EXPECT_EQ(crop.m_HarvestableObject->CurrentStateName(), "Grow");
    // Clears the flag and its stored copy but keeps the full 2 s, so the time left alone does not
    // tell whether a crop is harvested.
    crop.MakeHarvestable(false);
    EXPECT_FALSE(crop.m_IsHarvestable);
    EXPECT_FLOAT_EQ(crop.m_CurrentHarvestingTimeLeft, 2.0f);
    EXPECT_EQ(f.StoredInt(crop.PLAYER_PREFS_KEY_HARVESTABLE()), 0);
}

struct AmountCase {
    int farmLevel;
    int amount;
};

class MaterialAmount : public ::testing::TestWithParam<AmountCase> {};

// The exponent is the level within its tier of five, so level 7 counts as 2 and gives 16 like
// level 2. Level 4 is the case that tells rounding up from rounding to nearest: 10 x 1.25^4 is
// about 24.4 and must give 25.
TEST_P(MaterialAmount, GrowsByThePlotsMultiplierWithinATierAndRoundsUp) {
    const AmountCase& c = GetParam();
    FarmFixture f;
    f.Launch({.plots = 1,
              .spawnPoints = 1,
              .amountMultiplier = 1.25f,
              .tier = 5,
              .record = Record(0, 1, c.farmLevel)});
    EXPECT_EQ(f.Crop(0, 0).ResourceAmount(10), c.amount);
}

// 10 x 1.25^2 = 15.6 -> 16; level 5 starts a new tier at the template's amount.
INSTANTIATE_TEST_SUITE_P(Crop, MaterialAmount,
                         ::testing::Values(AmountCase{0, 10}, AmountCase{2, 16}, AmountCase{4, 25},
                                           AmountCase{5, 10}, AmountCase{7, 16}),
                         [](const auto& p) { return "Level" + std::to_string(p.param.farmLevel); });

} // namespace
