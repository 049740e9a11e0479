/*
 * Characters enter and leave tagged trigger zones, and the tests check what each zone sets off:
 * buying a plot, opening a gate, becoming an enemy's target, handing in bags or harvesting crops.
 * Most tests call OnTriggerEnter and OnTriggerExit themselves on zones placed far away, so physics
 * adds no contacts of its own; one moves a crop to the leader to test the real contact. Crops pass
 * from the trigger into m_HarvestTarget, a check in the frame raises or lowers the scythe from
 * that list, and SpawnCutEffect then cuts what is in it. The last tests cover the leader's
 * tutorial arrow and checkmark, which run on timers.
 */
#include "ArmyFixture.h"
#include "game/battle/EnemyBase.h"
#include "game/core/GameProps.h"
#include "game/core/GameState.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmController.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/physics/Collider.h"
#include "support/Checked.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using army_test::ArmyFixture;
using army_test::ArmySetup;

// Zones far from the army, so only the calls of a test reach them; the crops cut through the effects below.
const char* const ZONES = R"(
  {"name": "Plot", "position": [50, 0, 50], "components": [{"type": "FarmAreaController"}],
   "children": [{"name": "Unlock", "tag": "FarmUnlock",
                 "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [2, 1, 2]}]}]},
  {"name": "Exchange", "tag": "CoinExchange", "position": [-50, 0, 50],
   "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [2, 1, 2]}]},
  {"name": "Gate", "tag": "GateTrigger", "position": [0, 0, 80],
   "components": [{"type": "GateController", "m_GateVisualOnly": "/Gate/Doors", "m_ArrowObj": "/Gate/Arrow"},
                  {"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [4, 2, 2]}],
   "children": [{"name": "Doors"}, {"name": "Arrow", "active": false}]},
  {"name": "Enemy", "position": [80, 0, 0], "components": [{"type": "MeleeEnemy"}],
   "children": [{"name": "Area", "tag": "EnemyArea",
                 "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1}]}]},
  {"name": "CropA", "tag": "FarmTrigger", "position": [50, 0, -50],
   "components": [{"type": "FarmController", "m_HarvestingTime": 1},
                  {"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [0.6, 1, 0.6]}]},
  {"name": "CropB", "tag": "FarmTrigger", "position": [-50, 0, -50],
   "components": [{"type": "FarmController", "m_HarvestingTime": 3},
                  {"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [0.6, 1, 0.6]}]})";

// Two effects told apart by their particle counts.
const char* const CUT = R"({"components": [{"type": "ParticleEmitter", "m_Count": 11}]})";
// The 22 has to differ from the 11 of CUT, because Effects recognises an effect by this number
// alone.
const char* const HIT = R"({"components": [{"type": "ParticleEmitter", "m_Count": 22}]})";

class AreaTriggers : public ::testing::Test {
protected:
    // The effect templates are added before Launch because the character's settings refer to them
    // by name. The 7 in the record is the amount the exchange test later finds in m_TempResources.
    void SetUp() override {
        f.t.Content().AddTemplateText("Cut", CUT, "Cut.json");
        f.t.Content().AddTemplateText("Hit", HIT, "Hit.json");
        ArmySetup s;
        s.objects = ZONES;
        s.character = R"("m_VFXScytheCut": "Cut", "m_VFXScytheCutLifeTime": 1, "m_VFXCropHit": "Hit",
                         "m_VFXCropHitLifetime": 1, "m_HarvestVibrationStrength": 30)";
        s.record = army_test::Record(3, 0, 0, 7);
        s.storedBags = 2;
        f.Launch(s);
        GameProps::bUseVibration = true;
    }
    // The vibration flag is static and outlives the fixture, so leaving it on would carry over
    // into later tests.
    void TearDown() override { GameProps::bUseVibration = false; }

    // The path has to name an object in the scene; Must covers a missing component on it.
    tw::Collider& Zone(const std::string& path) {
        return tw::test::Must(f.t.GetScene().Find(path)->GetComponent<tw::Collider>(), "Collider");
    }
    FarmController& Crop(const std::string& path) {
        return tw::test::Must(f.t.GetScene().Find(path)->GetComponent<FarmController>(), "FarmController");
    }
    // Counts the emitters present in the scene now, so an effect whose lifetime has ended no
    // longer adds to it.
    int Effects(int count) {
        int n = 0;
        for (const tw::ParticleEmitter* e : f.t.GetScene().FindObjectsOfType<tw::ParticleEmitter>()) {
            n += e->m_Count == count ? 1 : 0;
        }
        return n;
    }

    ArmyFixture f;
};

TEST_F(AreaTriggers, AFollowerInALeaderOnlyZoneDoesNothingAndTheLeaderStartsItsAction) {
    auto& plot = tw::test::Must(f.t.GetScene().Find("/Plot")->GetComponent<FarmAreaController>(),
                                "FarmAreaController");
    // With 1000 coins against a price of 500 the purchase cannot fail for lack of money, so who
    // enters is the sole difference between the two calls.
    plot.m_CurrentUnlockPrice = 500; // for sale, and the wallet can pay
    PlayerData::m_Player->m_CoinCount = 1000;
    f.Char(1).OnTriggerEnter(Zone("/Plot/Unlock"));
    EXPECT_FALSE(plot.IsRoutineRunning<&FarmAreaController::IE_Purchasing>());
    f.Char(0).OnTriggerEnter(Zone("/Plot/Unlock"));
    EXPECT_TRUE(plot.IsRoutineRunning<&FarmAreaController::IE_Purchasing>());
    // A follower stepping out must not cancel the purchase while the leader still stands in the
    // zone.
    f.Char(1).OnTriggerExit(Zone("/Plot/Unlock"));
    EXPECT_TRUE(plot.IsRoutineRunning<&FarmAreaController::IE_Purchasing>());
    f.Char(0).OnTriggerExit(Zone("/Plot/Unlock"));
    EXPECT_FALSE(plot.IsRoutineRunning<&FarmAreaController::IE_Purchasing>());
}

TEST_F(AreaTriggers, TheLeaderOpensTheGateAndTheLastOneThroughShutsTheDoors) {
    tw::GameObject& doors = *f.t.GetScene().Find("/Gate/Doors");
    tw::GameObject& arrow = *f.t.GetScene().Find("/Gate/Arrow");
    f.Char(1).OnTriggerEnter(Zone("/Gate"));
    EXPECT_FALSE(arrow.ActiveSelf()) << "a follower does not open it";
    f.Char(0).OnTriggerEnter(Zone("/Gate"));
    EXPECT_TRUE(arrow.ActiveSelf());
    EXPECT_FALSE(doors.ActiveSelf());
    f.Char(0).OnTriggerExit(Zone("/Gate")); // back home: it closes
    EXPECT_FALSE(arrow.ActiveSelf());
    EXPECT_TRUE(doors.ActiveSelf());
    // The doors are opened by hand because the leader's exit has just shut them; otherwise the
    // exits below could not show which of them closes the gate.
    doors.SetActive(false);
    f.Char(1).OnTriggerExit(Zone("/Gate"));
    EXPECT_FALSE(doors.ActiveSelf()) << "neither the leader nor the last";
    f.Char(2).OnTriggerExit(Zone("/Gate"));
    EXPECT_TRUE(doors.ActiveSelf()) << "the last one through";
}

TEST_F(AreaTriggers, AnyCharacterBecomesATargetOfTheEnemyWhoseAreaItEnters) {
    auto& enemy = tw::test::Must(f.t.GetScene().Find("/Enemy")->GetComponent<EnemyBase>(), "EnemyBase");
    f.Char(2).OnTriggerEnter(Zone("/Enemy/Area"));
    f.Char(0).OnTriggerEnter(Zone("/Enemy/Area"));
    ASSERT_EQ(enemy.m_AttackableEnemies.size(), 2u);
    // Targets are kept in order of entry, so Char(2), who came first, is at the front. Its exit
    // removes that entry and moves the leader up.
    EXPECT_EQ(enemy.m_AttackableEnemies[0].Get(), &f.Char(2));
    f.Char(2).OnTriggerExit(Zone("/Enemy/Area"));
    ASSERT_EQ(enemy.m_AttackableEnemies.size(), 1u);
    EXPECT_EQ(enemy.m_AttackableEnemies[0].Get(), &f.Char(0));
}

TEST_F(AreaTriggers, AnyCharacterHandsTheBagsInAtTheExchangeAndLeavingDoesNothing) {
    f.Char(2).OnTriggerEnter(Zone("/Exchange"));
    ASSERT_TRUE(PlayerData::m_Player);
    // The bags leave the resource count at once and their value of 7 waits in m_TempResources. The
    // later exit must neither add to it nor take it back.
    EXPECT_EQ(PlayerData::m_Player->m_ResourcesCount, 0);
    EXPECT_EQ(PlayerData::m_Player->m_TempResources, 7);
    f.Char(2).OnTriggerExit(Zone("/Exchange"));
    EXPECT_EQ(PlayerData::m_Player->m_TempResources, 7);
}

TEST_F(AreaTriggers, CropsComeIntoReachOnlyWhileGatheringAndLeaveIt) {
    CharController& follower = f.Char(1);
    follower.OnTriggerEnter(Zone("/CropA"));
    ASSERT_EQ(follower.m_HarvestTarget.size(), 1u);
    // The state is changed after CropA is already in reach, so the test covers both sides:
    // entering is ignored during a battle, while leaving still works for a crop taken in earlier.
    f.Game().m_CurrentGameState = GameState::Battle;
    follower.OnTriggerEnter(Zone("/CropB"));
    EXPECT_EQ(follower.m_HarvestTarget.size(), 1u) << "entered during a battle";
    follower.OnTriggerExit(Zone("/CropB"));
    ASSERT_EQ(follower.m_HarvestTarget.size(), 1u) << "leaving it removes nothing";
    EXPECT_EQ(follower.m_HarvestTarget[0].Get(), &Crop("/CropA"));
    follower.OnTriggerExit(Zone("/CropA")); // in any state
    EXPECT_TRUE(follower.m_HarvestTarget.empty());
}

TEST_F(AreaTriggers, TheHarvestCheckRaisesTheScytheAndLowersItWhenNoCropIsLeft) {
    CharController& c = f.Char(0);
    c.OnTriggerEnter(Zone("/CropA"));
    // Entering merely fills the list; the scythe, the animator flag and the layer weight change
    // when the next frame checks it.
    f.t.Step();
    EXPECT_TRUE(c.m_IsHarvesting);
    EXPECT_TRUE(f.Shown(c.m_ScytcheObj));
    EXPECT_TRUE(c.m_Animator->GetBool("IsHarvesting"));
    EXPECT_FLOAT_EQ(c.m_Animator->GetLayerWeight(CharController::UPPER_BODY_LAYER), 1.0f);
    // The crop stays in the zone and is just no longer harvestable, so the scythe has to go down
    // without any exit call.
    Crop("/CropA").m_IsHarvestable = false;
    f.t.Step();
    EXPECT_FALSE(c.m_IsHarvesting);
    EXPECT_FALSE(f.Shown(c.m_ScytcheObj));
    EXPECT_FALSE(c.m_Animator->GetBool("IsHarvesting"));
    EXPECT_FLOAT_EQ(c.m_Animator->GetLayerWeight(CharController::UPPER_BODY_LAYER), 0.0f);
}

TEST_F(AreaTriggers, TwoCropsInReachGiveTwoCutsAndOnePulseAndTheFinishedCropNoHit) {
    CharController& c = f.Char(0);
    c.OnTriggerEnter(Zone("/CropA")); // 1 s: this cut finishes it
    c.OnTriggerEnter(Zone("/CropB")); // 3 s: it stands
    f.t.Step();
    // Pulses from the frames before are dropped, so the list holds those of this stroke.
    f.t.haptics.pulses.clear();
    // A stroke takes 1.0 off both crops: CropA goes from 1 to 0 and is finished, CropB from 3 to
    // 2. Both show a cut, the hit effect appears for the one still standing, and the pulse of
    // strength 30 comes once per stroke, not once per crop.
    c.SpawnCutEffect(1.0f);
    EXPECT_EQ(Effects(11), 2);
    EXPECT_EQ(Effects(22), 1);
    EXPECT_EQ(f.t.haptics.pulses, std::vector<int>{30});
    EXPECT_FALSE(Crop("/CropA").m_IsHarvestable);
    EXPECT_TRUE(Crop("/CropB").m_IsHarvestable);
    EXPECT_FLOAT_EQ(Crop("/CropB").m_CurrentHarvestingTimeLeft, 2.0f);
    // The next stroke cuts only the crop still standing; the effects end after their lifetimes.
    c.SpawnCutEffect(1.0f);
    // The two earlier cuts are still alive and CropB adds one, which makes 3; a cut on the
    // finished CropA would make 4.
    EXPECT_EQ(Effects(11), 3);
    // Both lifetimes are 1 second, so 1.1 seconds outlast the effects of the second stroke too.
    f.t.StepSeconds(1.1);
    EXPECT_EQ(Effects(11), 0);
    EXPECT_EQ(Effects(22), 0);
}

TEST_F(AreaTriggers, ACutPulsesEvenWithNothingHarvestableAndNotWhileNotHarvesting) {
    CharController& c = f.Char(0);
    c.OnTriggerEnter(Zone("/CropA"));
    f.t.Step();
    // No frame runs between this and the cut, so m_IsHarvesting is still true although nothing is
    // left to cut: the pulse comes, the effect does not.
    Crop("/CropA").m_IsHarvestable = false; // before the check notices
    f.t.haptics.pulses.clear();
    c.SpawnCutEffect(1.0f);
    EXPECT_EQ(f.t.haptics.pulses, std::vector<int>{30});
    EXPECT_EQ(Effects(11), 0);
    // This frame lowers the scythe. The list afterwards still holds the one earlier pulse, so the
    // second call added none.
    f.t.Step();
    c.SpawnCutEffect(1.0f);
    EXPECT_EQ(f.t.haptics.pulses, std::vector<int>{30});
}

TEST_F(AreaTriggers, ADestroyedCropLeavesTheReachListAtTheNextCheck) {
    CharController& c = f.Char(0);
    c.OnTriggerEnter(Zone("/CropA"));
    c.OnTriggerEnter(Zone("/CropB"));
    f.t.Step();
    f.t.GetScene().Destroy(*f.t.GetScene().Find("/CropA"));
    f.t.Step(); // destroyed at the end of this frame
    // The check in the first frame still meets the crop, so it takes another one to drop the dead
    // entry. CropB remains, which is why harvesting goes on.
    f.t.Step();
    ASSERT_EQ(c.m_HarvestTarget.size(), 1u);
    EXPECT_EQ(c.m_HarvestTarget[0].Get(), &Crop("/CropB"));
    EXPECT_TRUE(c.m_IsHarvesting);
}

TEST_F(AreaTriggers, OnlyTheBodyWalksIntoCropsNotTheRangeVolume) {
    CharController& leader = f.Char(0);
    tw::GameObject& crop = *f.t.GetScene().Find("/CropA");
    // Inside the range volume (radius 0.5 x attack range... here 0.5) but clear of the body: out of reach.
    crop.GetTransform().SetPosition(leader.GetTransform().Position() + glm::vec3(0.85f, 0, 0));
    // Here physics has to report the contact itself, so a few frames run after the move instead of
    // a direct call.
    f.t.Step(3);
    EXPECT_TRUE(leader.m_HarvestTarget.empty());
    // Placed on the leader, the crop overlaps the body, and the same three frames now bring it
    // into reach.
    crop.GetTransform().SetPosition(leader.GetTransform().Position());
    f.t.Step(3);
    ASSERT_EQ(leader.m_HarvestTarget.size(), 1u);
    EXPECT_TRUE(leader.m_IsHarvesting);
}

// --- The tutorial's marks -------------------------------------------------------------------------------

TEST_F(AreaTriggers, TheArrowShownTwicePopsInOnceAndGoesAFifthOfASecondAfterHiding) {
    CharController& leader = f.Char(0);
    tw::GameObject& arrow = *leader.m_TutorialArrow;
    tw::Animator& animator = tw::test::Must(arrow.GetComponent<tw::Animator>(), "Animator");
    EXPECT_FALSE(arrow.ActiveSelf());
    leader.ShowTutorialArrow(true);
    EXPECT_TRUE(arrow.ActiveSelf());
    f.t.StepSeconds(0.5);
    EXPECT_EQ(animator.CurrentStateName(), "ScaleUp");
    // The time reached in the animation is kept for the second call: a replay from the start would
    // bring it back near 0, below this value.
    const float popped = animator.NormalizedTime();
    EXPECT_GT(popped, 0.4f);
    leader.ShowTutorialArrow(true);
    f.t.Step();
    EXPECT_GT(animator.NormalizedTime(), popped) << "not played again from its start";

    leader.ShowTutorialArrow(false);
    EXPECT_EQ(animator.CurrentStateName(), "ScaleDown");
    // The hide is due 0.2 seconds after the call: at 0.15 the arrow is still there to play
    // ScaleDown, at 0.25 it is gone.
    f.t.StepSeconds(0.15);
    EXPECT_TRUE(arrow.ActiveSelf());
    f.t.StepSeconds(0.1);
    EXPECT_FALSE(arrow.ActiveSelf());

    // Shown again before the hide is due: it stays.
    leader.ShowTutorialArrow(true);
    leader.ShowTutorialArrow(false);
    f.t.StepSeconds(0.1);
    leader.ShowTutorialArrow(true);
    // By now 0.4 seconds have passed since the hide was asked for, twice its delay, so a hide
    // still pending would have removed the arrow.
    f.t.StepSeconds(0.3);
    EXPECT_TRUE(arrow.ActiveSelf());
    EXPECT_EQ(animator.CurrentStateName(), "ScaleUp");
}

TEST_F(AreaTriggers, TheCheckmarkShowsForItsTimeAndFacesTheCameraUpright) {
    CharController& leader = f.Char(0);
    tw::GameObject& mark = *leader.m_TutorialCheckmark;
    leader.ShowTutorialCheckmark();
    f.t.StepSeconds(0.5);
    // A second call does not extend the time. The mark is gone 0.5 + 0.55 = 1.05 seconds after the
    // first call, though just 0.55 after this one.
    leader.ShowTutorialCheckmark(); // hidden by the first pending hide
    EXPECT_TRUE(mark.ActiveSelf());
    const glm::vec3 toCamera =
        f.t.GetScene().Find("/Camera")->GetTransform().Position() - mark.GetTransform().Position();
    const glm::vec3 forward = mark.GetTransform().Forward();
    // The mark turns about the vertical axis alone, so its forward has no height even with the
    // camera above it. The direction is therefore compared in the x and z plane, where a dot
    // product over 0.999 means within about 2.6 degrees.
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(forward.x, forward.z)),
                       glm::normalize(glm::vec2(toCamera.x, toCamera.z))),
              0.999f);
    f.t.StepSeconds(0.55);
    EXPECT_FALSE(mark.ActiveSelf());
}

} // namespace
