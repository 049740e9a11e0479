/*
 * These tests set movement, harvesting and firing state on army characters and read back what
 * reaches their Animator. UpdateAnimator turns m_MoveAnimSpeed into a condition and a playback
 * speed, while DisableUpperBody decides whether the upper body layer may lose its weight. Some
 * tests call these methods directly to isolate one update; another steps the engine with joystick
 * input, so the normal frame does the calling. Launch has to run before a character is fetched.
 */
#include "ArmyFixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using army_test::ArmyFixture;
using Condition = CharController::MoveCondition;

struct AnimCase {
    const char* name;
    float moveAnimSpeed;
    Condition expected;
    float expectedSpeed; // "MovementSpeed"; for Idle, what it was before
};

class MoveAnimation : public ::testing::TestWithParam<AnimCase> {};

TEST_P(MoveAnimation, TurnsTheMoveMagnitudeIntoWalkRunOrIdle) {
    const AnimCase& c = GetParam();
    ArmyFixture f;
    f.Launch();
    CharController& character = f.Char(2);
    tw::Animator& animator = *character.m_Animator;
    // A seeded 0.25 lets the standing case show that Idle leaves the speed alone; a moving case
    // has to overwrite it.
    animator.SetFloat("MovementSpeed", 0.25f);
    character.m_MoveAnimSpeed = c.moveAnimSpeed;
    character.UpdateAnimator();
    EXPECT_EQ(character.m_MoveCondition, c.expected);
    EXPECT_EQ(animator.GetInteger("MoveCondition"), static_cast<int>(c.expected));
    EXPECT_FLOAT_EQ(animator.GetFloat("MovementSpeed"), c.expectedSpeed);
}

// Up to and including 0.7 the character walks and the speed is the magnitude divided by 0.7, so
// 0.7 plays at 1.0. Above that it runs and the magnitude is passed on as it is: 0.71 gives 0.71,
// not 0.71 / 0.7.
INSTANTIATE_TEST_SUITE_P(Magnitude, MoveAnimation,
                         ::testing::Values(AnimCase{"Standing", 0.0f, Condition::Idle, 0.25f},
                                           // The light-push pace: 0.3 / 0.7 of the walk.
                                           AnimCase{"LightPush", 0.3f, Condition::Walk, 0.3f / 0.7f},
                                           AnimCase{"TopOfTheWalk", 0.7f, Condition::Walk, 1.0f},
                                           AnimCase{"JustRunning", 0.71f, Condition::Run, 0.71f},
                                           AnimCase{"FullRun", 1.0f, Condition::Run, 1.0f}),
                         army_test::ByName());

TEST(MoveAnimationWrites, TheConditionOnlyWhenItChangesAndTheSpeedEveryMovingFrame) {
    ArmyFixture f;
    f.Launch();
    CharController& character = f.Char(0);
    tw::Animator& animator = *character.m_Animator;
    character.m_MoveAnimSpeed = 0.3f;
    character.UpdateAnimator();
    ASSERT_EQ(animator.GetInteger("MoveCondition"), 1);
    // Someone else changes the parameters: an unchanged condition is not written again, the speed is.
    animator.SetInteger("MoveCondition", 7);
    // Neither 7 nor 9 is a value the update would write here, so whichever survives was not
    // written.
    animator.SetFloat("MovementSpeed", 9.0f);
    character.m_MoveAnimSpeed = 0.35f;
    character.UpdateAnimator();
    EXPECT_EQ(animator.GetInteger("MoveCondition"), 7);
    // 0.35 / 0.7 = 0.5, still in the walking range, so the condition stays the same.
    EXPECT_FLOAT_EQ(animator.GetFloat("MovementSpeed"), 0.5f);
    // Standing: the condition changes, the speed is left as it was.
    character.m_MoveAnimSpeed = 0.0f;
    character.UpdateAnimator();
    EXPECT_EQ(animator.GetInteger("MoveCondition"), 0);
    EXPECT_FLOAT_EQ(animator.GetFloat("MovementSpeed"), 0.5f);
}

TEST(MoveAnimationFrames, TheLeaderRunsAndAStandingFollowerIdlesEveryFrame) {
    ArmyFixture f;
    f.Launch();
    // Full stick gives a magnitude in the running range, and the frames call the update without
    // help from the test.
    f.t.input.joystick = {0, 1};
    f.t.Step(3);
    EXPECT_EQ(f.Char(0).m_Animator->GetInteger("MoveCondition"), static_cast<int>(Condition::Run));
    EXPECT_EQ(f.Char(0).m_Animator->CurrentStateName(0), "Idle") << "the test controller has no transitions";
    f.t.input.joystick = {0, 0};
    f.t.Step(3);
    EXPECT_EQ(f.Char(0).m_MoveCondition, Condition::Idle);
}

TEST(UpperBody, StartsWeightlessAndTheFireRateFollowsTheAttackRate) {
    ArmyFixture f;
    army_test::ArmySetup s;
    s.character = R"("m_AttackRate": 0.25, "m_DefAnimSpeed": 1.5)";
    f.Launch(s);
    tw::Animator& animator = *f.Char(0).m_Animator;
    EXPECT_FLOAT_EQ(animator.GetLayerWeight(CharController::UPPER_BODY_LAYER), 0.0f);
    // The fire rate is m_DefAnimSpeed divided by m_AttackRate: 1.5 / 0.25 = 6, so a shorter attack
    // interval plays the animation faster.
    EXPECT_FLOAT_EQ(animator.GetFloat("FireRate"), 6.0f);
    // The weight is raised by hand, since the layer starts at 0 and a refused lowering could not
    // be told from that.
    animator.SetLayerWeight(CharController::UPPER_BODY_LAYER, 1.0f);
    f.Char(0).m_IsHarvesting = true;
    f.Char(0).DisableUpperBody();
    EXPECT_FLOAT_EQ(animator.GetLayerWeight(CharController::UPPER_BODY_LAYER), 1.0f) << "still mowing";
    f.Char(0).m_IsHarvesting = false;
    f.Char(0).m_IsFiring = true;
    // The shot is thrown before the layer is released, and both the firing flag and the weight
    // have to be down after the two calls.
    f.Char(0).ThrowProjectile();
    f.Char(0).DisableUpperBody();
    EXPECT_FALSE(f.Char(0).m_IsFiring);
    EXPECT_FLOAT_EQ(animator.GetLayerWeight(CharController::UPPER_BODY_LAYER), 0.0f);
}

} // namespace
