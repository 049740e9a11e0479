#include "game/farming/FarmAreaController.h"

#include "FarmFixture.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using farm_test::FarmFixture;
using farm_test::FarmSetup;
using farm_test::Record;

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
    f.Launch({.plots = 3, .spawnPoints = 2, .record = Record(0, 2, 3)});
    EXPECT_EQ(f.Crop(0, 0).PLAYER_PREFS_KEY_HARVESTABLE(), "HARVESTABLE_0_0_3");
    EXPECT_EQ(f.Crop(1, 1).PLAYER_PREFS_KEY_HARVESTABLE(), "HARVESTABLE_1_1_3");
    EXPECT_EQ(f.StoredInt("HARVESTABLE_1_1_3"), 1);
    EXPECT_TRUE(f.Plot(2).m_SpawnedFarms.empty());
    EXPECT_EQ(&*f.Crop(1, 0).m_FarmArea, &f.Plot(1));
}

} // namespace
