/*
 * Runs the follow camera in small JSON scenes and compares its angles, goal and position with
 * values worked out by hand. A scene test begins with Launch, then changes the target, game state,
 * settings or shake, and moves time on with PhysicsStep. The camera takes its reference angles and
 * distances on the first physics step that has something to follow, so the tests that call
 * DesiredPosition directly run one step first. Because each of those steps lasts 0.02 s, the share
 * of the way covered is exact: dampening 5 gives a tenth, dampening 50 the whole distance.
 */
#include "game/presentation/CameraController.h"

#include "PresentationFixture.h"
#include "game/core/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>

namespace {

// A camera looking straight down with a 90 degree view: its far and near edges are 45 degrees from the
// vertical, so each margin is simply the height above the reference height. The reference is taken one
// zoom step (5 / 5 = 1) above the offset's 10: height 11.
const std::string STRAIGHT_DOWN_SETTINGS =
    R"({"m_CameraOffset": [0, 10, 0], "m_DistanceIncrementOverSnakeCount": 5,
  "m_DistanceIncrement": 5, "m_MaxZoomIncrement": 10, "m_CameraDampening": 5,
  "m_MinBounds": [-20, -30], "m_MaxBounds": [20, 30]})";

// Both arguments are pasted into the JSON as raw text. The controller fields follow the type name
// directly, so they are either empty or start with a comma. The pose sits between two commas
// already in the text, so it must not be empty and brings no comma of its own.
std::string CameraScene(const std::string& controllerFields, const std::string& cameraPose) {
    return R"({"objects": [
      {"name": "Game", "components": [{"type": "GameManager"}]},
      {"name": "Leader", "position": [0, 0, 0]},
      {"name": "WinView", "position": [3, 4, 5], "rotation": [30, 180, 0]},
      {"name": "MainCamera", "tag": "MainCamera", )" +
           cameraPose + R"(, "components": [{"type": "Camera", "m_FieldOfView": 90},
        {"type": "CameraController")" +
           controllerFields + R"(}]}]})";
}

// GoogleTest builds a new fixture object for each test, so every test gets its own engine and
// scene. Cam() dereferences the static instance and is therefore valid only after Launch.
class Rig : public ::testing::Test {
protected:
    void SetUp() override { presentation_test::RegisterTypes(); }

    void Launch(const std::string& controllerFields,
                const std::string& cameraPose = R"("position": [0, 20, 0], "rotation": [90, 0, 0])") {
        t.Content().AddSceneText(CameraScene(controllerFields, cameraPose), "Camera.json");
        t.Start();
        // A frame without a physics step: the components' first frame, before which they get no steps.
        t.Step(1, 0.0f);
        // A failed ASSERT returns from Launch alone, not from the test that called it.
        ASSERT_TRUE(CameraController::instance);
    }
    // One frame of exactly one physics step.
    void PhysicsStep(int steps = 1) { t.Step(steps, 0.02f); }
    CameraController& Cam() { return *CameraController::instance; }
    glm::vec3 CameraPosition() { return Cam().GetTransform().Position(); }
    // Looks the object up by path on each call, so it can be used only while the leader exists.
    tw::Transform& Leader() { return t.GetScene().Find("/Leader")->GetTransform(); }

    tw::test::TestEngine t;
};

// The side half-angle is 45 x 0.5625 = 25.3125 degrees, whose tangent is about 0.473. At a height
// of 11 that makes a side distance of about 5.2.
const float SIDE_TAN = std::tan(45.0f * 0.5625f * 0.017453292f);

TEST_F(Rig, ReferenceIsTakenOnceOneZoomStepUp) {
    Launch(R"(, "m_Target": "/Leader", "m_GatheringCameraSettings": )" + STRAIGHT_DOWN_SETTINGS);
    // The zero-length frame in Launch held no physics step, so the reference is still open here.
    // The next step closes it.
    EXPECT_FALSE(Cam().bInit);
    PhysicsStep();
    EXPECT_TRUE(Cam().bInit);
    EXPECT_NEAR(Cam().m_FrontAngle, 45.0f, 1e-3f);
    EXPECT_NEAR(Cam().m_BackAngle, 45.0f, 1e-3f);
    EXPECT_NEAR(Cam().m_SideAngle, 25.3125f, 1e-4f);
    EXPECT_FLOAT_EQ(Cam().m_CamDefaultHeight, 11.0f);
    EXPECT_NEAR(Cam().m_CamDefaultFrontDist, 11.0f, 1e-3f);
    EXPECT_NEAR(Cam().m_CamDefaultBackDist, 11.0f, 1e-3f);
    EXPECT_NEAR(Cam().m_CamDefaultSideDist, 11.0f * SIDE_TAN, 1e-3f);
    // Changed settings later do not move the reference.
    Cam().m_GatheringCameraSettings.m_CameraOffset.y = 30.0f;
    // With the new offset of 30 a fresh reference would come out far above 11, so an unchanged
    // height shows that later steps do not take it again.
    PhysicsStep(3);
    EXPECT_FLOAT_EQ(Cam().m_CamDefaultHeight, 11.0f);
}

// A pitch of 50 leaves the view axis 40 degrees off the vertical. Adding and subtracting that from
// the 45 degree half-angle puts the far edge at 85 and the near edge at 5 degrees.
TEST_F(Rig, PitchSplitsTheViewIntoFarAndNearEdges) {
    Launch(R"(, "m_Target": "/Leader")", R"("position": [0, 20, -10], "rotation": [50, 0, 0])");
    PhysicsStep();
    EXPECT_NEAR(Cam().m_FrontAngle, 45.0f + 40.0f, 1e-3f);
    EXPECT_NEAR(Cam().m_BackAngle, 45.0f - 40.0f, 1e-3f);
}

// The step count and the height are kept apart because only the height is capped: an army of 100
// makes 20 steps but still rises just 5 units.
struct ZoomCase {
    int army;
    int steps;
    float height;
};

class ZoomSteps : public Rig, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomSteps, DefaultsRiseOneUnitPerFiveCharactersUpToFive) {
    const ZoomCase& c = GetParam();
    // The count is a whole-number division by the default step size of 5, so 9 characters give 1
    // step and 24 give 4.
    EXPECT_EQ(CameraController::DistanceIncrementMultiplier(c.army, CameraSettings{}), c.steps);
    Launch(R"(, "m_Target": "/Leader")");
    PhysicsStep();
    // The target is at the origin and the default offset adds no height, so y is the zoom alone.
    EXPECT_FLOAT_EQ(Cam().DesiredPosition(glm::vec3(0.0f), c.army).y, c.height);
}

INSTANTIATE_TEST_SUITE_P(ArmySizes, ZoomSteps,
                         ::testing::Values(ZoomCase{0, 0, 0.0f}, ZoomCase{4, 0, 0.0f}, ZoomCase{5, 1, 1.0f},
                                           ZoomCase{9, 1, 1.0f}, ZoomCase{10, 2, 2.0f}, ZoomCase{24, 4, 4.0f},
                                           ZoomCase{25, 5, 5.0f}, ZoomCase{26, 5, 5.0f},
                                           ZoomCase{100, 20, 5.0f}),
                         [](const ::testing::TestParamInfo<ZoomCase>& param) {
                             return "Army" + std::to_string(param.param.army);
                         });

// Zero is a legal step size and must be caught before the division, since dividing an integer by
// zero is undefined. With the default size of 5 the same army of 40 would give 8 steps.
TEST(ZoomStep, SizeZeroTurnsZoomOff) {
    CameraSettings settings;
    settings.m_DistanceIncrementOverSnakeCount = 0;
    EXPECT_EQ(CameraController::DistanceIncrementMultiplier(40, settings), 0);
}

struct BoundsCase {
    const char* name;
    glm::vec2 target; // x, z
    int army;
    glm::vec3 expected;
};

class Bounds : public Rig, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(Bounds, HoldTheCameraInsideTheAreaLessTheMargins) {
    const BoundsCase& c = GetParam();
    Launch(R"(, "m_Target": "/Leader", "m_GatheringCameraSettings": )" + STRAIGHT_DOWN_SETTINGS);
    PhysicsStep();
    // The two-component target holds x and z, so its y goes into the z of the world position.
    const glm::vec3 d = Cam().DesiredPosition(glm::vec3(c.target.x, 0.0f, c.target.y), c.army);
    EXPECT_NEAR(d.x, c.expected.x, 1e-3f) << c.name;
    EXPECT_NEAR(d.y, c.expected.y, 1e-3f) << c.name;
    EXPECT_NEAR(d.z, c.expected.z, 1e-3f) << c.name;
}

// Zoom 5 puts the camera at 15, four above the reference: margins of 4 ahead and behind and 4 x tan(side)
// to the sides. Without zoom it is one below: the camera may go one past the edge.
INSTANTIATE_TEST_SUITE_P(
    Targets, Bounds,
    ::testing::Values(BoundsCase{"Inside", {3, -4}, 0, {3, 10, -4}},
                      BoundsCase{"InsideZoomed", {3, -4}, 5, {3, 15, -4}},
                      BoundsCase{"Right", {50, 0}, 5, {20 - 4 * SIDE_TAN, 15, 0}},
                      BoundsCase{"Left", {-50, 0}, 5, {-20 + 4 * SIDE_TAN, 15, 0}},
                      BoundsCase{"Far", {0, 100}, 5, {0, 15, 26}},
                      BoundsCase{"Near", {0, -100}, 5, {0, 15, -26}},
                      BoundsCase{"FarBelowTheReference", {0, 100}, 0, {0, 10, 31}},
                      BoundsCase{"RightBelowTheReference", {50, 0}, 0, {20 + SIDE_TAN, 10, 0}},
                      BoundsCase{"CornerMostZoom", {50, 100}, 10, {20 - 9 * SIDE_TAN, 20, 21}},
                      BoundsCase{"ZoomCapped", {0, 0}, 60, {0, 20, 0}},
                      BoundsCase{"OnTheEdgeLine", {20 - 4 * SIDE_TAN, 26}, 5, {20 - 4 * SIDE_TAN, 15, 26}}),
    [](const ::testing::TestParamInfo<BoundsCase>& param) { return std::string(param.param.name); });

// Shows the order of the two comparisons when the low bound exceeds the high one. Here lo is about
// 4.26 and hi about -2.26. Values below lo, such as -10 and 1, return lo at once; 10 passes that
// check and is then cut to hi. A max followed by a min would give hi for all three, and std::clamp
// has undefined behavior for crossed bounds.
TEST_F(Rig, CrossedBoundsGiveTheLowBoundToValuesBelowIt) {
    Launch(R"(, "m_Target": "/Leader", "m_GatheringCameraSettings": {"m_CameraOffset": [0, 10, 0],
      "m_DistanceIncrementOverSnakeCount": 5, "m_DistanceIncrement": 5, "m_MaxZoomIncrement": 10,
      "m_MinBounds": [0, -30], "m_MaxBounds": [2, 30]})");
    PhysicsStep();
    // At the most zoom the side margin (9 x tan) is wider than half the area: the bounds cross.
    const float lo = 0.0f + 9.0f * SIDE_TAN;
    const float hi = 2.0f - 9.0f * SIDE_TAN;
    ASSERT_GT(lo, hi);
    EXPECT_NEAR(Cam().DesiredPosition({-10, 0, 0}, 10).x, lo, 1e-4f);
    EXPECT_NEAR(Cam().DesiredPosition({1, 0, 0}, 10).x, lo, 1e-4f);
    EXPECT_NEAR(Cam().DesiredPosition({10, 0, 0}, 10).x, hi, 1e-4f);
}

// No shake at the start, so positions are exact.
const std::string STILL = R"(, "m_CurrentShakeProps": {"m_ShakeDuration": 0})";

// Dampening 50 times the 0.02 s step is 1, the full distance, so a single step puts the camera on
// its goal. Several later tests use 50 so that the distance left to the goal is the shake alone.
TEST_F(Rig, DampeningOfOneStepOrMoreJumpsToTheGoal) {
    Launch(R"(, "m_Target": "/Leader", "m_GatheringCameraSettings": {"m_CameraOffset": [0, 10, 0],
      "m_CameraDampening": 50, "m_MinBounds": [-100, -100], "m_MaxBounds": [100, 100]})" +
           STILL);
    Leader().SetPosition({4, 0, 7});
    PhysicsStep();
    const glm::vec3 goal = Cam().DesiredPosition({4, 0, 7}, 0);
    EXPECT_NEAR(glm::distance(CameraPosition(), goal), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(Cam()._DesiredPosition, goal), 0.0f, 1e-4f);
}

TEST_F(Rig, FollowsATenthOfTheWayPerStepAtDampeningFive) {
    Launch(R"(, "m_Target": "/Leader", "m_GatheringCameraSettings": {"m_CameraOffset": [0, 10, 0],
      "m_CameraDampening": 5, "m_MinBounds": [-100, -100], "m_MaxBounds": [100, 100]})" +
           STILL);
    Leader().SetPosition({10, 0, 0});
    // The expected path starts at the scene pose and is carried on by its own arithmetic instead
    // of being reset to the camera, so small errors add up and show. From (0, 20, 0) toward (10,
    // 10, 0) the first two steps end at (1, 19, 0) and (1.9, 18.1, 0).
    glm::vec3 expected = CameraPosition();
    for (int step = 0; step < 4; ++step) {
        PhysicsStep();
        const glm::vec3 goal = Cam()._DesiredPosition;
        expected += (goal - expected) * 0.1f;
        EXPECT_NEAR(glm::distance(CameraPosition(), expected), 0.0f, 1e-4f) << "step " << step;
    }
    // The rotation is the scene's while following.
    EXPECT_NEAR(Cam().GetTransform().EulerAngles().x, 90.0f, 1e-2f);
}

TEST_F(Rig, BattleUsesItsOwnSettings) {
    Launch(R"(, "m_Target": "/Leader",
      "m_GatheringCameraSettings": {"m_CameraOffset": [0, 10, 0], "m_CameraDampening": 50,
        "m_MinBounds": [-100, -100], "m_MaxBounds": [100, 100]},
      "m_BattleCameraSettings": {"m_CameraOffset": [0, 16, -6], "m_CameraDampening": 50,
        "m_MinBounds": [-100, -100], "m_MaxBounds": [100, 100]})" +
           STILL);
    PhysicsStep();
    EXPECT_NEAR(CameraPosition().y, 10.0f, 1e-3f);
    // The camera is already at the battle offset when the second round begins, so that round shows
    // that BattleEnd keeps it there and does not fall back to the gathering offset.
    for (GameState state : {GameState::Battle, GameState::BattleEnd}) {
        GameManager::instance->m_CurrentGameState = state;
        // Compares addresses, which proves that the battle settings themselves are in use and not
        // a set with equal values.
        EXPECT_EQ(&Cam().GetCameraSettings(), &Cam().m_BattleCameraSettings);
        PhysicsStep();
        EXPECT_NEAR(CameraPosition().y, 16.0f, 1e-3f);
        EXPECT_NEAR(CameraPosition().z, -6.0f, 1e-3f);
    }
}

// STILL is left out here, so the shake the component starts with is active: 0.1 s long with a
// radius of up to 0.7.
TEST_F(Rig, FirstTenthOfASecondShakesWithTheDefaults) {
    Launch(R"(, "m_Target": "/Leader", "m_GatheringCameraSettings": {"m_CameraOffset": [0, 10, 0],
      "m_CameraDampening": 50, "m_MinBounds": [-100, -100], "m_MaxBounds": [100, 100]})");
    EXPECT_FLOAT_EQ(Cam().m_CurrentShakeProps.m_ShakeDuration, 0.1f);
    PhysicsStep();
    const float offGoal = glm::distance(CameraPosition(), Cam()._DesiredPosition);
    EXPECT_GT(offGoal, 0.0f);
    EXPECT_LE(offGoal, 0.7f + 1e-5f);
    // Eleven steps make 0.22 s, well past the 0.1 s. The remaining time may end slightly below
    // zero, and the displacement must be back at exactly zero.
    PhysicsStep(10);
    EXPECT_LE(Cam().m_CurrentShakeProps.m_ShakeDuration, 0.0f);
    EXPECT_EQ(Cam().m_ShakePos, glm::vec3(0.0f));
    EXPECT_NEAR(glm::distance(CameraPosition(), Cam()._DesiredPosition), 0.0f, 1e-4f);
}

TEST_F(Rig, AShakeReplacesTheOneInProgress) {
    Launch(R"(, "m_Target": "/Leader", "m_GatheringCameraSettings": {"m_CameraOffset": [0, 10, 0],
      "m_CameraDampening": 50, "m_MinBounds": [-100, -100], "m_MaxBounds": [100, 100]},
      "m_ShakePropsOnHarvest": {"m_ShakeDuration": 0.3, "m_ShakeAmount": 0.5, "m_DecreaseFactor": 2})" +
           STILL);
    // The arguments are amount, duration and decrease factor, while the JSON fields above list the
    // duration first.
    Cam().StartShake(3.0f, 1.0f, 1.0f);
    PhysicsStep();
    Cam().StartShake(Cam().m_ShakePropsOnHarvest);
    EXPECT_FLOAT_EQ(Cam().m_CurrentShakeProps.m_ShakeAmount, 0.5f);
    EXPECT_FLOAT_EQ(Cam().m_CurrentShakeProps.m_ShakeDuration, 0.3f);
    EXPECT_FLOAT_EQ(Cam().m_CurrentShakeProps.m_DecreaseFactor, 2.0f);
    for (int step = 1; step <= 3; ++step) {
        PhysicsStep();
        // Each step takes 0.02 s times the decrease factor of 2 off the duration, so 0.3 goes to
        // 0.26, 0.22 and 0.18.
        EXPECT_NEAR(Cam().m_CurrentShakeProps.m_ShakeDuration, 0.3f - 0.04f * static_cast<float>(step),
                    1e-5f);
        const float offGoal = glm::distance(CameraPosition(), Cam()._DesiredPosition);
        EXPECT_GT(offGoal, 0.0f) << "step " << step;
        // Within the new radius, not the old one's 3.
        EXPECT_LE(offGoal, 0.5f + 1e-5f) << "step " << step;
    }
}

class SpentShake : public Rig, public ::testing::WithParamInterface<float> {};

TEST_P(SpentShake, CausesNoDisplacement) {
    Launch(R"(, "m_Target": "/Leader", "m_GatheringCameraSettings": {"m_CameraOffset": [0, 10, 0],
      "m_CameraDampening": 50, "m_MinBounds": [-100, -100], "m_MaxBounds": [100, 100]})" +
           STILL);
    Cam().StartShake(2.0f, GetParam(), 1.0f);
    PhysicsStep(3);
    EXPECT_EQ(Cam().m_ShakePos, glm::vec3(0.0f));
    EXPECT_NEAR(glm::distance(CameraPosition(), glm::vec3(0, 10, 0)), 0.0f, 1e-5f);
    // A duration at or below zero is not counted down any further, so -1 is still exactly -1 after
    // three steps.
    EXPECT_FLOAT_EQ(Cam().m_CurrentShakeProps.m_ShakeDuration, GetParam());
}

// GoogleTest allows only letters, digits and underscores in parameter names, so the values are
// turned into words.
INSTANTIATE_TEST_SUITE_P(Durations, SpentShake, ::testing::Values(0.0f, -1.0f),
                         [](const ::testing::TestParamInfo<float>& param) {
                             return param.param < 0.0f ? std::string("Negative") : std::string("Zero");
                         });

TEST_F(Rig, EndGlideGoesToTheViewpointAndIgnoresShakesAndTheArmy) {
    Launch(R"(, "m_Target": "/Leader", "m_GatheringCameraSettings": {"m_CameraOffset": [0, 10, 0],
      "m_CameraDampening": 5, "m_MinBounds": [-100, -100], "m_MaxBounds": [100, 100]})" +
           STILL);
    PhysicsStep(2);
    tw::Transform& view = t.GetScene().Find("/WinView")->GetTransform();
    // From here on the viewpoint replaces the leader as the goal, while the share per step stays
    // at the gathering dampening's tenth. The strong shake and the distant leader set next would
    // both pull the camera visibly off that path if they still counted.
    Cam().m_GameOverTarget = &view.GetGameObject();
    Cam().StartShake(5.0f, 10.0f, 1.0f);
    Leader().SetPosition({-40, 0, 40});
    glm::vec3 expected = CameraPosition();
    for (int step = 0; step < 5; ++step) {
        PhysicsStep();
        expected += (view.Position() - expected) * 0.1f;
        EXPECT_NEAR(glm::distance(CameraPosition(), expected), 0.0f, 1e-4f) << "step " << step;
    }
    // The shake waits unused.
    EXPECT_FLOAT_EQ(Cam().m_CurrentShakeProps.m_ShakeDuration, 10.0f);
    // After 200 steps 0.9 to the power of 200 of the distance is left, which is far below the
    // tolerance.
    PhysicsStep(200);
    EXPECT_NEAR(glm::distance(CameraPosition(), view.Position()), 0.0f, 1e-3f);
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(Cam().GetTransform().Rotation(), view.Rotation())), 1.0f, 1e-5f);
}

TEST_F(Rig, WithoutTargetOrArmyTheCameraStays) {
    Launch(STILL);
    const glm::vec3 start = CameraPosition();
    PhysicsStep(10);
    EXPECT_EQ(CameraPosition(), start);
    // Steps with nothing to follow do not take the reference either; it stays open until a target
    // appears.
    EXPECT_FALSE(Cam().bInit);
}

TEST_F(Rig, ADestroyedTargetCountsAsEmpty) {
    Launch(R"(, "m_Target": "/Leader", "m_GatheringCameraSettings": {"m_CameraOffset": [0, 10, 0],
      "m_CameraDampening": 50, "m_MinBounds": [-100, -100], "m_MaxBounds": [100, 100]})" +
           STILL);
    PhysicsStep();
    t.GetScene().Destroy(Leader().GetGameObject());
    PhysicsStep();
    // The reference to the destroyed object tests as empty, so the controller takes the same path
    // as without a target and holds its position.
    EXPECT_FALSE(Cam().m_Target);
    const glm::vec3 stay = CameraPosition();
    PhysicsStep(5);
    EXPECT_EQ(CameraPosition(), stay);
}

// The offset is the camera position minus the leader's: (1, 12, -8) - (1, 0, 2) = (0, 12, -10). No
// physics step runs before the calls, because following would move the camera away from the pose
// being measured.
TEST_F(Rig, SetOffsetKeepsTheCurrentOffsetForAPhase) {
    Launch(R"(, "m_Target": "/Leader")", R"("position": [1, 12, -8], "rotation": [50, 0, 0])");
    Leader().SetPosition({1, 0, 2});
    Cam().SetOffset(GameState::Gathering);
    EXPECT_EQ(Cam().m_GatheringCameraSettings.m_CameraOffset, glm::vec3(0, 12, -10));
    EXPECT_EQ(Cam().m_BattleCameraSettings.m_CameraOffset, glm::vec3(0.0f));
    Cam().SetOffset(GameState::Battle);
    EXPECT_EQ(Cam().m_BattleCameraSettings.m_CameraOffset, glm::vec3(0, 12, -10));
    Cam().m_GatheringCameraSettings.m_CameraOffset = glm::vec3(0.0f);
    Cam().m_BattleCameraSettings.m_CameraOffset = glm::vec3(0.0f);
    // Both offsets were zeroed first so that a write would show. BattleEnd stores nothing, even
    // though the camera reads the battle settings in that state.
    Cam().SetOffset(GameState::BattleEnd);
    EXPECT_EQ(Cam().m_GatheringCameraSettings.m_CameraOffset, glm::vec3(0.0f));
    EXPECT_EQ(Cam().m_BattleCameraSettings.m_CameraOffset, glm::vec3(0.0f));
}

TEST(Degrees, UseTheGamesFactor) {
    EXPECT_FLOAT_EQ(CameraController::DegreesToRadians(180.0f), 180.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(CameraController::DegreesToRadians(0.0f), 0.0f);
}

} // namespace
