#include "ArmyFixture.h"
#include "platform/core/Transform.h"

#include <gtest/gtest.h>

namespace {

using army_test::ArmyFixture;

struct FallCase {
    const char* name;
    float leaderY;
    bool returned;
};

class FellOffTheWorld : public ::testing::TestWithParam<FallCase> {};

TEST_P(FellOffTheWorld, ALeaderBelowTheGroundIsBackAtTheSpawnPointWithItsFile) {
    const FallCase& c = GetParam();
    ArmyFixture f;
    f.Launch({.army = R"("m_MinDistanceBetweenCharacters": 0.8)",
              .spawn = R"("position": [1, 0, 2], "rotation": [0, 90, 0])"});
    ASSERT_EQ(f.Army().SnakeSize(), 5);
    // Far out on the meadow, as if it had walked off an edge there.
    for (std::size_t i = 0; i < 5; ++i) {
        f.At(i).SetPosition({40.0f + static_cast<float>(i), c.leaderY, -30.0f});
    }
    f.t.Step();
    const glm::vec3 leader = f.At(0).Position();
    if (!c.returned) {
        EXPECT_GT(leader.x, 39.0f);
        return;
    }
    for (std::size_t i = 0; i < 5; ++i) {
        // Facing +x, the file lines up along -x: 0.8, 1.6, ... behind the point.
        const glm::vec3 p = f.At(i).Position();
        EXPECT_NEAR(p.x, 1.0f - 0.8f * static_cast<float>(i + 1), 0.15f) << "character " << i;
        EXPECT_NEAR(p.z, 2.0f, 0.05f) << "character " << i;
        EXPECT_NEAR(tw::YawDegrees(f.At(i).Rotation()), 90.0f, 0.5f) << "character " << i;
    }
}

// Three units below the spawn point is the line; a leader just above it is still only walking downhill.
INSTANTIATE_TEST_SUITE_P(Army, FellOffTheWorld,
                         ::testing::Values(FallCase{"FarBelow", -40.0f, true},
                                           FallCase{"JustBelow", -3.2f, true},
                                           FallCase{"StillAbove", -2.5f, false}),
                         [](const auto& p) { return p.param.name; });

} // namespace
