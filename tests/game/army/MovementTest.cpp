/*
 * Pins down how far and which way the leader and its followers move in a single army step. Most
 * tests place the characters, set the joystick and then call MovePlayers or MoveCharacter
 * directly, so that exactly one step lies between the two poses they compare. The leader moves by
 * joystick band, facing, gravity and crop penalty, while a follower moves by its distance to the
 * one ahead. One suite runs the same army twice, once as a whole and once character by character,
 * and demands identical bits.
 */
#include "ArmyFixture.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using army_test::ArmyFixture;
using army_test::ArmySetup;

// Every expected distance is a speed times this step of 0.02 s: speed 5 covers 0.1.
constexpr float DT = tw::Time::FIXED_DELTA_TIME;

float YawOf(const tw::Transform& t) {
    return tw::YawDegrees(t.Rotation());
}

// Degrees between two yaws, the short way round.
float YawGap(float a, float b) {
    // 359 and 1 differ by 358, which becomes 2. The fmod brings differences of a full turn or more
    // back into range, so 0 and 360 give 0.
    const float d = std::fmod(std::abs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// --- The joystick's magnitude -------------------------------------------------------------------------

struct BandCase {
    const char* name;
    float length;
    GameState state;
    // Both the animation speed and the share of "m_MoveSpeed" the leader walks at.
    float expected;
};

class MoveMagnitude : public ::testing::TestWithParam<BandCase> {};

TEST_P(MoveMagnitude, BandsTheJoystickLength) {
    const BandCase& c = GetParam();
    ArmyFixture f;
    ArmySetup s;
    s.character = R"("m_MoveSpeed": 5)";
    f.Launch(s);
    // Without ground contact the leader would drop during the measured step and the check on y
    // would fail.
    f.t.Step(6); // standing on the ground
    ASSERT_TRUE(f.Char(0).m_KinematicMover->IsGrounded());
    // Set after the last frame, so nothing run by Step can change it before the move.
    f.Game().m_CurrentGameState = c.state;
    // Straight up the screen with the camera at yaw 0: the leader's own facing, so there is no turn.
    f.t.input.joystick = {0.0f, c.length};
    const glm::vec3 before = f.At(0).Position();
    f.Army().MovePlayers();
    const glm::vec3 step = f.At(0).Position() - before;
    EXPECT_FLOAT_EQ(f.Char(0).m_MoveAnimSpeed, c.expected);
    // For a light push this is 0.3 x 5 x 0.02 = 0.03.
    EXPECT_NEAR(step.z, c.expected * 5.0f * DT, 1e-4f);
    EXPECT_NEAR(step.x, 0.0f, 1e-5f);
    EXPECT_NEAR(step.y, 0.0f, 1e-4f);
}

// Below 0.01 the leader stands. From there up to 0.4 any push counts as 0.3, and from 0.4 on the
// length itself is used, so 0.399 gives 0.3 and 0.4 gives 0.4. After the battle the result is 0
// whatever the length.
INSTANTIATE_TEST_SUITE_P(Joystick, MoveMagnitude,
                         ::testing::Values(BandCase{"Released", 0.0f, GameState::Gathering, 0.0f},
                                           BandCase{"BelowDeadBand", 0.009f, GameState::Gathering, 0.0f},
                                           BandCase{"AtDeadBand", 0.01f, GameState::Gathering, 0.3f},
                                           BandCase{"LightPush", 0.2f, GameState::Gathering, 0.3f},
                                           BandCase{"JustBelowWalkBand", 0.399f, GameState::Gathering, 0.3f},
                                           BandCase{"AtWalkBand", 0.4f, GameState::Gathering, 0.4f},
                                           BandCase{"ThreeQuarters", 0.75f, GameState::Gathering, 0.75f},
                                           BandCase{"Full", 1.0f, GameState::Gathering, 1.0f},
                                           BandCase{"FullInBattle", 1.0f, GameState::Battle, 1.0f},
                                           BandCase{"FullAfterTheBattle", 1.0f, GameState::BattleEnd, 0.0f},
                                           BandCase{"LightAfterTheBattle", 0.2f, GameState::BattleEnd, 0.0f}),
                         army_test::ByName());

TEST(MoveMagnitudeTurn, AStickInsideTheDeadBandDoesNotTurnTheLeader) {
    ArmyFixture f;
    ArmySetup s;
    // At 50 a turn is complete in one step, so a yaw still at 0 means no turn was made, not that
    // it was slow.
    s.character = R"("m_RotationSpeed": 50)";
    f.Launch(s);
    f.t.input.joystick = {0.009f, 0.0f};
    f.Army().MovePlayers();
    EXPECT_NEAR(YawOf(f.At(0)), 0.0f, 1e-3f);
    f.Game().m_CurrentGameState = GameState::BattleEnd;
    f.t.input.joystick = {1.0f, 0.0f};
    f.Army().MovePlayers();
    EXPECT_NEAR(YawOf(f.At(0)), 0.0f, 1e-3f) << "no turning after the battle either";
}

// --- Turning ------------------------------------------------------------------------------------------

struct TurnCase {
    const char* name;
    // x points right and y up on the screen.
    glm::vec2 stick;
    float cameraYaw;
    // Times the step of 0.02 s, this is the share of the turn made in one step.
    float rotationSpeed;
    float expectedYaw;
};

class LeaderTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(LeaderTurn, HeadsForTheJoystickRelativeToTheCamera) {
    const TurnCase& c = GetParam();
    ArmyFixture f;
    ArmySetup s;
    s.cameraYaw = c.cameraYaw;
    s.character = R"("m_RotationSpeed": )" + std::to_string(c.rotationSpeed);
    f.Launch(s);
    f.t.input.joystick = c.stick;
    const glm::vec3 forwardBefore = f.At(0).Forward();
    const glm::vec3 before = f.At(0).Position();
    f.Army().MovePlayers();
    // Compared with YawGap because the same heading can be expressed as -90 or 270.
    EXPECT_LT(YawGap(YawOf(f.At(0)), c.expectedYaw), 0.01f) << YawOf(f.At(0));
    // This step still walks along the facing from before the turn.
    const glm::vec3 step = f.At(0).Position() - before;
    // The height is dropped so that falling or settling cannot tilt the direction. Every stick in
    // the table is well past the dead band, so the step has a length to normalise.
    EXPECT_NEAR(glm::dot(glm::normalize(glm::vec3(step.x, 0, step.z)), forwardBefore), 1.0f, 1e-4f);
}

// The expected yaw is the camera's yaw plus the stick's angle clockwise from up: right is 90, so
// 30 + 90 = 120, and the diagonal gives 180 + 45 = 225. That diagonal case has a speed of 80, a
// share of 1.6, and still has to stop at the target instead of turning past it.
INSTANTIATE_TEST_SUITE_P(Yaw, LeaderTurn,
                         ::testing::Values(
                             // 50 x 0.02 s: the whole turn in one step.
                             TurnCase{"RightWithCameraAt30", {1, 0}, 30.0f, 50.0f, 120.0f},
                             TurnCase{"UpWalksAwayFromTheCamera", {0, 1}, 30.0f, 50.0f, 30.0f},
                             TurnCase{"DownWithCameraAt0", {0, -1}, 0.0f, 50.0f, 180.0f},
                             TurnCase{"LeftWithCameraAt90", {-1, 0}, 90.0f, 50.0f, 0.0f},
                             TurnCase{"LeftWithCameraAt0", {-0.6f, 0}, 0.0f, 50.0f, 270.0f},
                             TurnCase{"DiagonalWithCameraAt180", {0.7f, 0.7f}, 180.0f, 80.0f, 225.0f},
                             // 10 x 0.02 s = 0.2 of the way from yaw 0 to yaw 90.
                             TurnCase{"PartOfTheWay", {1, 0}, 0.0f, 10.0f, 18.0f}),
                         army_test::ByName());

// --- Followers ----------------------------------------------------------------------------------------

struct CloseCase {
    const char* name;
    float distanceInB; // distance to the one ahead, in units of b = 0.25
    bool moves;
};

class FollowerBand : public ::testing::TestWithParam<CloseCase> {};

// A follower stands until the distance exceeds 1.1 b, which is 0.275: at 1.09 b (0.2725) it stays
// and at 1.2 b (0.3) it moves. One that is too close stays as well and does not back away.
TEST_P(FollowerBand, StandsWithinATenthOfTheFollowDistance) {
    const CloseCase& c = GetParam();
    ArmyFixture f;
    f.Launch();
    f.At(1).SetPosition(f.At(0).Position() - glm::vec3(0, 0, 0.25f * c.distanceInB));
    const glm::vec3 before = f.At(1).Position();
    f.Char(1).MoveCharacter(1.0f, f.Char(0));
    // An exact comparison on purpose: a standing follower must not be shifted even slightly.
    EXPECT_EQ(f.At(1).Position() != before, c.moves);
    EXPECT_FLOAT_EQ(f.Char(1).m_MoveAnimSpeed, c.moves ? 1.0f : 0.0f) << "it plays idle when it stands";
}

INSTANTIATE_TEST_SUITE_P(Distance, FollowerBand,
                         ::testing::Values(CloseCase{"AtTheFollowDistance", 1.0f, false},
                                           CloseCase{"FivePercentOut", 1.05f, false},
                                           CloseCase{"NinePercentOut", 1.09f, false},
                                           CloseCase{"TwentyPercentOut", 1.2f, true},
                                           CloseCase{"TooClose", 0.3f, false}),
                         army_test::ByName());

struct ChaseCase {
    const char* name;
    float moveSpeed;
    float expectedFraction; // of the remaining distance, in one step
};

class FollowerChase : public ::testing::TestWithParam<ChaseCase> {};

// The share covered is the speed times 0.02, limited to 0.5. Speed 5 gives 0.1 and 25 gives
// exactly 0.5, while 100 would give 2 and carry the follower past its target without the limit.
TEST_P(FollowerChase, ClosesAtMostHalfTheRemainingDistancePerStep) {
    const ChaseCase& c = GetParam();
    ArmyFixture f;
    ArmySetup s;
    s.character = R"("m_MoveSpeed": )" + std::to_string(c.moveSpeed);
    f.Launch(s);
    // 3 b behind the leader and 0.3 higher: it keeps its own height.
    const glm::vec3 ahead = f.At(0).Position();
    f.At(1).SetPosition(glm::vec3(ahead.x, 0.3f, ahead.z - 0.75f));
    f.At(1).SetRotation(tw::QuatFromEuler({0, 40, 0}));
    // The follower heads for the leader's own x and z, not for a point b behind it. With 0.75
    // remaining, speed 5 leaves 0.675.
    const glm::vec3 target(ahead.x, 0.3f, ahead.z);
    const float remaining = glm::distance(f.At(1).Position(), target);
    // Magnitude 0 is what a released stick gives: the distance alone moves the follower, and the
    // magnitude only reaches its animation.
    f.Char(1).MoveCharacter(0.0f, f.Char(0));
    EXPECT_NEAR(f.At(1).Position().y, 0.3f, 1e-6f);
    EXPECT_NEAR(glm::distance(f.At(1).Position(), target), remaining * (1.0f - c.expectedFraction), 1e-4f);
    // It turns towards the leader's facing by the same fraction, and still animates as idle.
    EXPECT_NEAR(YawOf(f.At(1)), 40.0f * (1.0f - c.expectedFraction), 0.05f);
    EXPECT_FLOAT_EQ(f.Char(1).m_MoveAnimSpeed, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Speed, FollowerChase,
                         ::testing::Values(ChaseCase{"Default", 1.0f, 0.02f}, ChaseCase{"Five", 5.0f, 0.1f},
                                           ChaseCase{"JustHalf", 25.0f, 0.5f},
                                           ChaseCase{"Capped", 100.0f, 0.5f}),
                         army_test::ByName());

TEST(FollowerDrift, PicksNewTargetsWithinTheRangesOnTheFirstMovingStep) {
    ArmyFixture f;
    ArmySetup s;
    s.character = R"("m_RndDistance": 0.4, "m_RndXOffset": [-0.3, 0.2])";
    f.Launch(s);
    // Well outside the standing band, because the targets are picked on a step that moves.
    f.At(1).SetPosition(f.At(0).Position() - glm::vec3(0, 0, 1.0f));
    CharController& c = f.Char(1);
    c.MoveCharacter(1.0f, f.Char(0));
    EXPECT_GE(c.m_RndDist, 0.0f);
    EXPECT_LE(c.m_RndDist, 0.4f);
    EXPECT_GE(c.m_RndXSideOffset, -0.3f);
    EXPECT_LE(c.m_RndXSideOffset, 0.2f);
    // Each current value moved one step-time of the way towards its target.
    EXPECT_NEAR(c.m_CurrentRndDist, c.m_RndDist * DT, 1e-6f);
    // Starting from 0, a target of 0.2 gives 0.004 after one step.
    EXPECT_NEAR(c.m_CurrentRndXOffset, c.m_RndXSideOffset * DT, 1e-6f);
    const float target = c.m_RndDist;
    // The first step covered only a fiftieth of the way, so this one must keep the same target.
    c.MoveCharacter(1.0f, f.Char(0));
    EXPECT_EQ(c.m_RndDist, target) << "no new target until the current value gets there";
}

TEST(FollowerFile, EveryFollowerSeesWhereTheOneAheadStandsAfterThisStep) {
    ArmyFixture f;
    ArmySetup s;
    s.character = R"("m_MoveSpeed": 5)";
    f.Launch(s);
    f.t.input.joystick = {0, 1};
    for (int i = 0; i < 30; ++i) {
        f.Army().MovePlayers();
    }
    for (std::size_t i = 1; i < 5; ++i) {
        // The leader walks 0.1 per step and a follower covers a tenth of the distance to the one
        // ahead, so it keeps pace once that distance is 1.0 at the start of its own step.
        const float gap = glm::distance(f.At(i).Position(), f.At(i - 1).Position());
        // 0.275 is the edge of the band in which a follower stands, less a little for rounding.
        EXPECT_GT(gap, 0.25f * 1.1f - 1e-4f) << i;
        EXPECT_LT(gap, 1.05f) << i; // at full speed the steady gap here is 1.0
        EXPECT_LT(f.At(i).Position().z, f.At(i - 1).Position().z) << "single file, in order";
    }
}

// The army step hands each follower the pose the one ahead has after its step, worked out without the walk
// up the parents where it can be: every follower must end exactly, to the bit, where its own step alone puts
// it after the one ahead, whatever the army's object does and wherever a coordinate is a zero of either sign.
struct FileCase {
    const char* name;
    glm::vec3 armyPosition;
    // Passed to QuatFromEuler as it is, so the yaw is the second number: "Turned" uses {0, 30, 0}.
    glm::vec3 armyYawPitchRoll;
    glm::vec3 armyScale;
    glm::vec3 follower2; // the second follower's local position (x, z taken from the one ahead, minus 1 in z)
};

class FollowerFileStep : public ::testing::TestWithParam<FileCase> {};

// Comparing with == would accept 0 for -0, which is just the difference these cases look for.
template <class T> bool SameBits(const T& a, const T& b) {
    return tw::BitsOf(a) == tw::BitsOf(b);
}

// Every follower's local pose after each of a dozen steps, the army taking the step or each character its
// own.
std::vector<std::pair<glm::vec3, glm::quat>> Walk(const FileCase& c, bool byHand) {
    // Each run gets a fixture of its own, so both start from the same freshly launched army.
    ArmyFixture f;
    ArmySetup s;
    // The random drift is switched on, so the two runs match only if they also draw the same
    // numbers in the same order.
    s.character = R"("m_MoveSpeed": 5, "m_RndDistance": 0.3, "m_RndXOffset": [-0.2, 0.2])";
    f.Launch(s);
    tw::Transform& army = f.Army().GetTransform();
    // Changed after the launch, so the characters are already spawned when the army's object takes
    // its new pose.
    army.SetLocalPosition(c.armyPosition);
    army.SetLocalRotation(tw::QuatFromEuler(c.armyYawPitchRoll));
    army.SetLocalScale(c.armyScale);
    // A full push gives magnitude 1, the value passed by hand below.
    f.t.input.joystick = {0, 1};
    const std::size_t n = f.Army().m_SpawnedCharacters.size();
    const glm::vec3 second = f.At(1).LocalPosition();
    // The test for 0 is true for either sign, and the case's own value is then used so that a -0
    // keeps its sign. Any other number, such as 1, only means that the coordinate is taken from
    // the follower ahead.
    f.At(2).SetLocalPosition({c.follower2.x == 0.0f ? c.follower2.x : second.x, c.follower2.y,
                              c.follower2.z == 0.0f ? c.follower2.z : second.z - 1.0f});
    std::vector<std::pair<glm::vec3, glm::quat>> poses;
    for (int step = 0; step < 12; ++step) {
        if (byHand) {
            f.Char(0).MoveCharacter(1.0f);
            // Front to back, because each follower steps towards where the one ahead already
            // stands after its own step.
            for (std::size_t i = 1; i < n; ++i) {
                f.Char(i).MoveCharacter(1.0f, f.Char(i - 1));
            }
        } else {
            f.Army().MovePlayers();
        }
        for (std::size_t i = 0; i < n; ++i) {
            // Stored step by step, so with five characters a failing index of 17 is character 2 in
            // the fourth step (3 x 5 + 2).
            poses.emplace_back(f.At(i).LocalPosition(), f.At(i).LocalRotation());
        }
    }
    return poses;
}

TEST_P(FollowerFileStep, PlacesEveryFollowerExactlyWhereItsOwnStepWould) {
    const auto file = Walk(GetParam(), false);
    const auto byHand = Walk(GetParam(), true);
    ASSERT_EQ(file.size(), byHand.size());
    // Twelve steps of at least four characters; without this an army that failed to spawn would
    // pass with nothing compared.
    ASSERT_GE(file.size(), 48u);
    for (std::size_t i = 0; i < file.size(); ++i) {
        EXPECT_TRUE(SameBits(file[i].first, byHand[i].first)) << i;
        EXPECT_TRUE(SameBits(file[i].second, byHand[i].second)) << i;
    }
}

// The first four cases vary the sign of zeros in the army's and the follower's positions. The last
// four move, turn, tilt or scale the army's object, so local and world poses no longer coincide.
INSTANTIATE_TEST_SUITE_P(
    Army, FollowerFileStep,
    ::testing::Values(FileCase{"AtTheOrigin", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 0, 1}},
                      FileCase{
                          "AtTheOriginOnNegativeZeros", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {-0.0f, -0.0f, 1}},
                      FileCase{"AtTheOriginOnPositiveZeros", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
                      FileCase{"AtNegativeZero", {-0.0f, 0, -0.0f}, {0, 0, 0}, {1, 1, 1}, {1, -0.0f, 1}},
                      FileCase{"Moved", {3, 0.5f, -2}, {0, 0, 0}, {1, 1, 1}, {1, 0, 1}},
                      FileCase{"Turned", {0, 0, 0}, {0, 30, 0}, {1, 1, 1}, {1, -0.0f, 1}},
                      FileCase{"Tilted", {0, 0, 0}, {5, 0, 3}, {1, 1, 1}, {1, 0, 1}},
                      FileCase{"Scaled", {0, 0, 0}, {0, 0, 0}, {2, 1, 0.5f}, {1, 0, 1}}),
    army_test::ByName());

// --- Gravity ------------------------------------------------------------------------------------------

struct FallCase {
    const char* name;
    float stick;
};

class LeaderFall : public ::testing::TestWithParam<FallCase> {};

TEST_P(LeaderFall, FallsAtTheGravityVectorsSpeedWhenNotGrounded) {
    ArmyFixture f;
    ArmySetup s;
    s.ground = false;
    s.character = R"("m_MoveSpeed": 5)";
    f.Launch(s);
    f.t.input.joystick = {0.0f, GetParam().stick};
    ASSERT_FALSE(f.Char(0).m_KinematicMover->IsGrounded());
    // Each step must drop 9.81 x 0.02 = 0.1962. Several steps are measured because a speed that
    // built up would show only from one step to the next.
    for (int step = 0; step < 3; ++step) {
        const glm::vec3 before = f.At(0).Position();
        f.Army().MovePlayers();
        const glm::vec3 moved = f.At(0).Position() - before;
        // Not accumulated: the same drop every step.
        EXPECT_NEAR(moved.y, -9.81f * DT, 1e-4f) << step;
        // Falling takes nothing from the walk: a full stick still covers 0.1 forward.
        EXPECT_NEAR(moved.z, GetParam().stick * 5.0f * DT, 1e-4f) << step;
    }
    // Followers are placed, not simulated: they keep their height.
    EXPECT_FLOAT_EQ(f.At(4).Position().y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Air, LeaderFall,
                         ::testing::Values(FallCase{"Standing", 0.0f}, FallCase{"Walking", 1.0f}),
                         army_test::ByName());

TEST(LeaderGround, AGroundedLeaderStaysOnTheGround) {
    ArmyFixture f;
    f.Launch();
    f.t.Step(10);
    ASSERT_TRUE(f.Char(0).m_KinematicMover->IsGrounded());
    const float y = f.At(0).Position().y;
    for (int i = 0; i < 5; ++i) {
        f.Army().MovePlayers();
    }
    EXPECT_NEAR(f.At(0).Position().y, y, 1e-4f);
    // The ground's top is at y 0, so the leader rests on it or at most 0.05 above.
    EXPECT_GE(y, 0.0f);
    EXPECT_LT(y, 0.05f);
}

// --- Harvesting ---------------------------------------------------------------------------------------

struct HarvestCase {
    const char* name;
    bool harvesting;
    bool cropInReach;
    // Multiplies the leader's speed; the scene's crop has a penalty of 0.5.
    float expectedFactor;
};

class HarvestSpeed : public ::testing::TestWithParam<HarvestCase> {};

// The leader slows only when it is cutting and has a crop in its list; either one alone leaves the
// full speed.
TEST_P(HarvestSpeed, TheFirstCropsPenaltySlowsTheLeader) {
    const HarvestCase& c = GetParam();
    ArmyFixture f;
    ArmySetup s;
    s.character = R"("m_MoveSpeed": 5)";
    f.Launch(s);
    f.t.Step(6);
    auto* crop = f.t.GetScene().Find("/Crop")->GetComponent<FarmController>();
    CharController& leader = f.Char(0);
    leader.m_IsHarvesting = c.harvesting;
    if (c.cropInReach) {
        leader.m_HarvestTarget.emplace_back(crop);
    }
    // A follower 3 b back chases by distance alone, harvesting or not.
    f.At(1).SetPosition(f.At(0).Position() - glm::vec3(0, 0, 0.75f));
    // The follower gets the same flag and crop, so a slowdown wrongly applied to it would show in
    // the distance below.
    f.Char(1).m_IsHarvesting = true;
    f.Char(1).m_HarvestTarget.emplace_back(crop);
    const glm::vec3 leaderBefore = f.At(0).Position();
    const glm::vec3 followerBefore = f.At(1).Position();
    f.t.input.joystick = {0, 1};
    f.Army().MovePlayers();
    EXPECT_NEAR(f.At(0).Position().z - leaderBefore.z, 5.0f * DT * c.expectedFactor, 1e-4f);
    // The leader moves first, so the follower sees 0.75 plus the leader's step. With a crop that
    // is (0.75 + 0.05) x 0.1 = 0.08, without one 0.085.
    EXPECT_NEAR(f.At(1).Position().z - followerBefore.z, (0.75f + 5.0f * DT * c.expectedFactor) * 5.0f * DT,
                1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Crops, HarvestSpeed,
                         ::testing::Values(HarvestCase{"Walking", false, false, 1.0f},
                                           HarvestCase{"HarvestingACrop", true, true, 0.5f},
                                           HarvestCase{"CropInReachButNotCutting", false, true, 1.0f},
                                           HarvestCase{"CuttingWithNothingInReach", true, false, 1.0f}),
                         army_test::ByName());

TEST(HarvestSpeedGone, ADestroyedCropNoLongerSlows) {
    ArmyFixture f;
    ArmySetup s;
    s.character = R"("m_MoveSpeed": 5)";
    f.Launch(s);
    f.t.Step(6);
    tw::GameObject* cropObject = f.t.GetScene().Find("/Crop");
    f.Char(0).m_IsHarvesting = true;
    f.Char(0).m_HarvestTarget.emplace_back(cropObject->GetComponent<FarmController>());
    EXPECT_FLOAT_EQ(f.Char(0).HarvestSpeedFactor(), 0.5f);
    // The flag stays set and the test leaves the entry in the list, so the factor has to notice by
    // itself that the crop is gone.
    f.t.GetScene().DestroyImmediate(*cropObject);
    EXPECT_FLOAT_EQ(f.Char(0).HarvestSpeedFactor(), 1.0f);
}

} // namespace
