// The bot's map of what is solid, on the smallest scenes that show each case.
#include "app/autoplay/Navigator.h"

#include "app/session/GameSession.h"
#include "platform/physics/PhysicsFixture.h"
#include "support/CaseName.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace tw::test {
namespace {

using autoplay::Navigator;

// START and GOAL lie 12 units apart on the x = 0 line, so a straight walk keeps x near 0 and a
// detour shows up as a larger |x|.
const glm::vec3 START(0.0f, 0.0f, -6.0f);
const glm::vec3 GOAL(0.0f, 0.0f, 6.0f);

struct MapCase {
    const char* label;
    const char* objects; // what stands between START and GOAL
    bool straight;       // the walk is a straight line
};
// gtest finds this through the namespace of MapCase, so it has to stay beside the type. A failing
// case then prints its label instead of raw bytes.
void PrintTo(const MapCase& c, std::ostream* os) {
    *os << c.label;
}

class NavigatorMap : public ::testing::TestWithParam<MapCase> {
protected:
    // The scenes name their components as text, so the types are registered before a scene is
    // built.
    void SetUp() override { RegisterAllTypes(); }
};

TEST_P(NavigatorMap, WalksStraightOverOpenGroundAndRoundWhatIsSolid) {
    PhysicsScene scene(std::string(R"({"objects": [)") + GetParam().objects + "]}");
    scene.Step();
    Navigator navigator;
    // The null last argument exempts no collider; the gate test further down passes one there.
    navigator.Survey(scene.GetScene(), scene.t.Content(), nullptr);
    EXPECT_EQ(navigator.LineClear(START, GOAL), GetParam().straight);
    // The walk below asks Steer for points along this plan, so the test stops here if there is
    // none.
    ASSERT_TRUE(navigator.Plan(START, GOAL));
    // Following the path: every step in plain sight of the last, nothing solid on the way.
    glm::vec3 at = START;
    float widest = 0.0f;
    // The cap of 200 steps ends the loop if Steer never arrives; the distance check after it then
    // fails instead of the test hanging.
    for (int step = 0; step < 200 && glm::distance(at, GOAL) > 0.01f; ++step) {
        const glm::vec3 next = navigator.Steer(at);
        ASSERT_TRUE(navigator.LineClear(at, next)) << "from " << at.x << "," << at.z;
        widest = std::max(widest, std::abs(next.x));
        at = next;
    }
    EXPECT_LT(glm::distance(at, GOAL), 0.01f);
    if (GetParam().straight) {
        EXPECT_LT(widest, 0.5f);
    } else {
        EXPECT_GT(widest, 3.0f); // round the end of the 6-unit wall
    }
}

// The turned wall is 0.5 by 6 before its rotation; the quarter turn lays the 6 along x, from -3 to
// 3, like the plain wall. A map that ignored the rotation would pass close to x = 0 and fail the
// 3.0 check. The ground's top is at -0.5 + 0.5 = 0, level with the walk, and the beam's underside
// at 4 - 0.25 = 3.75, above it.
INSTANTIATE_TEST_SUITE_P(
    Table, NavigatorMap,
    ::testing::Values(
        MapCase{"open ground", "", true},
        MapCase{
            "a wall across the way",
            R"({"name": "Wall", "components": [{"type": "BoxCollider", "m_Size": [6, 2, 0.5], "m_Center": [0, 1, 0]}]})",
            false},
        MapCase{
            "a turned wall",
            R"({"name": "Wall", "rotation": [0, 90, 0], "components": [{"type": "BoxCollider", "m_Size": [0.5, 2, 6], "m_Center": [0, 1, 0]}]})",
            false},
        MapCase{
            "a trigger zone",
            R"({"name": "Zone", "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [6, 2, 1]}]})",
            true},
        MapCase{
            "another character",
            R"({"name": "Other", "layer": "Player", "components": [{"type": "BoxCollider", "m_Size": [6, 2, 1]}]})",
            true},
        MapCase{
            "the ground under it all",
            R"({"name": "Ground", "layer": "Ground", "components": [{"type": "BoxCollider", "m_Size": [40, 1, 40], "m_Center": [0, -0.5, 0]}]})",
            true},
        MapCase{
            "a beam overhead",
            R"({"name": "Beam", "position": [0, 4, 0], "components": [{"type": "BoxCollider", "m_Size": [6, 0.5, 1]}]})",
            true}),
    [](const auto& param) { return CaseName(param.param.label); });

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterAllTypes(); }
};

TEST_F(NavigatorTest, TheGateItOpensAndASpotItWasStuckAtAreItsOwnCalls) {
    PhysicsScene scene(R"({"objects": [
      {"name": "Gate", "components": [{"type": "BoxCollider", "m_Size": [6, 2, 0.5], "m_Center": [0, 1, 0]}]}]})");
    scene.Step();
    Navigator navigator;
    const Collider* gate = scene.Object("/Gate").GetComponent<Collider>();
    // This gate has the same box as the wall that blocks the way in the table, so a clear line
    // here comes from passing it as the exempted collider.
    navigator.Survey(scene.GetScene(), scene.t.Content(), gate);
    EXPECT_TRUE(navigator.LineClear(START, GOAL));
    // Stuck in front of something the map does not show: that spot counts as solid for a while.
    navigator.Block(glm::vec3(0.0f, 0.0f, 0.0f), 1.0f, 30.0);
    // The map is surveyed again after Block, and later after Forget, before the line is asked
    // about.
    navigator.Survey(scene.GetScene(), scene.t.Content(), gate);
    EXPECT_FALSE(navigator.LineClear(START, GOAL));
    EXPECT_TRUE(navigator.Plan(START, GOAL));
    // Passing the same 30.0 that Block was given is enough to drop the spot.
    navigator.Forget(30.0);
    navigator.Survey(scene.GetScene(), scene.t.Content(), gate);
    EXPECT_TRUE(navigator.LineClear(START, GOAL));
}

} // namespace
} // namespace tw::test
