/*
 * Checks the gate, the cannons and the validation of the cannons' fire rates, each against small
 * scenes written as JSON text. The gate tests place the leader on the z axis and then call
 * OpenGate directly, because the leader's position at the closing call decides whether a battle
 * begins. The cannon tests hand two cannons to the game manager, then either step a whole battle
 * frame by frame or trigger one throw. The rate tests launch no battle; they load a scene or
 * template and look at the error that validation throws.
 */
#include "game/GameContentChecks.h"
#include "game/battle/BattleFixture.h"
#include "game/battle/CannonController.h"
#include "game/battle/GateController.h"
#include "game/core/GameManager.h"
#include "game/core/GameState.h"
#include "platform/core/Reflection.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Analytics.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using battle_test::BattleFixture;
using battle_test::CountNamed;

// The gate at z 54: its trigger on the controller's object, the solid doorway, the closed doors, the zone's
// marking, the arrow and the info marker.
constexpr const char* GATE = R"(
  {"name": "Gate", "tag": "GateTrigger", "layer": "Trigger", "position": [0, 0, 54], "components": [
     {"type": "GateController", "m_GateCollider": "/Gate/Doorway", "m_GateVisualOnly": "/Gate/Doors",
      "m_TriggerObj": "/Gate/Zone", "m_Trigger": "/Gate", "m_ArrowObj": "/Gate/Arrow", "m_Info": "/Gate/Info"},
     {"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [4, 3, 6]}],
   "children": [
     {"name": "Doorway", "components": [{"type": "BoxCollider", "m_Size": [4, 3, 0.4]}]},
     {"name": "Doors"}, {"name": "Zone"}, {"name": "Arrow", "active": false}, {"name": "Info"}]},
  {"name": "Analytics", "components": [{"type": "AnalitycsController"}]})";

class Gate : public ::testing::Test {
protected:
    void SetUp() override { b.Launch(GATE); }
    GateController& Controller() { return *GateController::m_Instance; }
    bool Shown(const char* path) { return b.Scene().Find(path)->ActiveSelf(); }
    // The doorway's collider is separate from the doors' visuals, so the gate can be solid while
    // its doors are still hidden, as it is just after a battle begins.
    bool Solid() { return Controller().m_GateCollider->IsEnabled(); }
    // The leader stands at that z on the gate's line.
    void LeaderAt(float z) { b.f.At(0).SetPosition({0, 0, z}); }
    GameState State() { return b.f.Game().m_CurrentGameState; }
    // Every battle that begins reports its start to the analytics service once.
    int BattlesBegun() {
        int n = 0;
        for (const tw::AnalyticsEvent& e : b.f.t.service.events) {
            // Events of other kinds, or with another status, leave the count unchanged.
            n += e.kind == tw::AnalyticsEventKind::Progression && e.status == 1 ? 1 : 0;
        }
        return n;
    }

    // GoogleTest builds a new fixture object for each test, so the scene and the recorded
    // analytics events start afresh and BattlesBegun counts this test's battles only.
    BattleFixture b;
};

// The leader stands at 53, one short of the gate's line at 54. Opening alone must leave the state
// at Gathering; only leaving on the field side starts the battle.
TEST_F(Gate, OpensWhileTheLeaderStandsInIt) {
    EXPECT_TRUE(Solid());
    EXPECT_EQ(GateController::m_Instance.Get(), &b.Get<GateController>("/Gate"));
    LeaderAt(53);
    Controller().OpenGate(true);
    EXPECT_FALSE(Solid());
    EXPECT_FALSE(Shown("/Gate/Doors"));
    EXPECT_FALSE(Shown("/Gate/Zone"));
    EXPECT_TRUE(Shown("/Gate/Arrow"));
    EXPECT_TRUE(Shown("/Gate/Info"));
    EXPECT_EQ(State(), GameState::Gathering);
}

// leaderZ is where the leader stands when the gate is told to close; battle says whether that must
// start one.
struct LeaveCase {
    std::string name;
    float leaderZ;
    bool battle;
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

class LeavingTheGate : public Gate, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTheGate, ClosesItAndBeginsTheBattleOnlyOnTheFieldSide) {
    LeaderAt(53);
    Controller().OpenGate(true);
    // No frame is stepped between the two calls, so the physics trigger takes no part and
    // OpenGate(false) has only the leader's new position to go by.
    LeaderAt(GetParam().leaderZ);
    Controller().OpenGate(false);
    EXPECT_TRUE(Solid());
    EXPECT_TRUE(Shown("/Gate/Zone"));
    EXPECT_FALSE(Shown("/Gate/Arrow"));
    EXPECT_EQ(State(), GetParam().battle ? GameState::Battle : GameState::Gathering);
    // The rest of the army files through the open doors; the last one shows them again.
    EXPECT_EQ(Shown("/Gate/Doors"), !GetParam().battle);
    // After a battle start this call brings the doors back. In the homeward case they already
    // show, and the call must leave them so.
    Controller().UpdateVisualOnlyGate(false);
    EXPECT_TRUE(Shown("/Gate/Doors"));
}

// The middle case stands exactly on the gate's z of 54, which pins the comparison as inclusive:
// 51.5 keeps the gathering, while 54 and 56.5 both start the battle.
INSTANTIATE_TEST_SUITE_P(Gate, LeavingTheGate,
                         ::testing::Values(LeaveCase{"TowardsHome", 51.5f, false},
                                           LeaveCase{"OnTheGatesLine", 54.0f, true},
                                           LeaveCase{"TowardsTheField", 56.5f, true}),
                         army_test::ByName());

TEST_F(Gate, StartsExactlyOneBattle) {
    // The battle's start switches the cannon on; a second start would restart it.
    LeaderAt(53);
    Controller().OpenGate(true);
    LeaderAt(57);
    Controller().OpenGate(false);
    ASSERT_EQ(State(), GameState::Battle);
    // The state alone would read Battle after one start or two; the count of reported starts tells
    // them apart.
    EXPECT_EQ(BattlesBegun(), 1);
    // Walking back in and out during the battle changes nothing.
    LeaderAt(55);
    Controller().OpenGate(true);
    // The same call opened the gate during the gathering. In a battle it must leave the doorway
    // solid and the arrow hidden.
    EXPECT_TRUE(Solid());
    EXPECT_FALSE(Shown("/Gate/Arrow"));
    LeaderAt(57);
    Controller().OpenGate(false);
    EXPECT_EQ(State(), GameState::Battle);
    // After the battle the game manager begins no other one until the scene is loaded again.
    b.f.Game().EndBattle(true);
    LeaderAt(53);
    Controller().OpenGate(true);
    LeaderAt(57);
    Controller().OpenGate(false);
    EXPECT_EQ(State(), GameState::BattleEnd);
    EXPECT_EQ(BattlesBegun(), 1);
}

TEST_F(Gate, ShowHidesTheTriggerItsMarkingAndTheInfo) {
    Controller().Show(false);
    // The trigger sits on the controller's own object, so its collider's enabled flag is checked,
    // not whether the object is active.
    EXPECT_FALSE(Controller().m_Trigger->IsEnabled());
    EXPECT_FALSE(Shown("/Gate/Zone"));
    EXPECT_FALSE(Shown("/Gate/Info"));
    EXPECT_TRUE(Solid()) << "hidden, the gate stays shut";
    Controller().Show(true);
    EXPECT_TRUE(Controller().m_Trigger->IsEnabled());
    EXPECT_TRUE(Shown("/Gate/Zone"));
    EXPECT_TRUE(Shown("/Gate/Info"));
}

// Two cannons, the game manager switching them on; the recruit floats so it stays where it was thrown.
constexpr const char* CANNONS = R"(
  {"name": "CannonA", "components": [{"type": "CannonController", "m_PF_PlayerPickup": "Recruit",
     "m_ThrowPoint": "/CannonA/Muzzle", "m_ThrowForce": 8, "m_VFXCannon": "Puff", "m_Offset": [0, 0.5, 0],
     "m_Lifetime": 0.5}],
   "children": [{"name": "Muzzle", "position": [0, 2, 60], "rotation": [0, 90, 0]}]},
  {"name": "CannonB", "components": [{"type": "CannonController", "m_PF_PlayerPickup": "Recruit",
     "m_ThrowPoint": "/CannonB/Muzzle"}],
   "children": [{"name": "Muzzle", "position": [10, 2, 60]}]})";

class Cannons : public ::testing::Test {
protected:
    void Launch() {
        // Both templates are added before the launch because the scene text refers to them by
        // name.
        b.f.t.Content().AddTemplateText(
            "Recruit",
            R"({"components": [{"type": "PlayerPickupObject"}, {"type": "Rigidbody", "m_Mass": 2, "m_UseGravity": false}]})",
            "Recruit.json");
        b.f.t.Content().AddTemplateText("Puff", "{}", "Puff.json");
        b.Launch(CANNONS);
        GameManager& game = b.f.Game();
        // The scene text does not fill the game manager's list, so the cannons are entered here;
        // this must happen before BeginBattle, which switches on the listed ones.
        game.m_CannonControllers = {&b.Get<CannonController>("/CannonA"),
                                    &b.Get<CannonController>("/CannonB")};
    }
    int Recruits() { return CountNamed(b.Scene(), "Recruit"); }

    BattleFixture b;
};

TEST_F(Cannons, IdleUntilTheBattleThenThrowAfterEveryPauseOfFiveToFifteenSeconds) {
    Launch();
    // Twenty seconds exceed the longest pause of 15, so a cannon that was already running would
    // have thrown by now.
    b.f.t.StepSeconds(20);
    EXPECT_EQ(Recruits(), 0) << "idle in the gathering";
    b.f.Game().BeginBattle();
    const double begin = b.f.t.GetEngine().GetTime().time;
    // Two minutes of battle; each new recruit is told apart by the muzzle it appeared at (x 0 or 10).
    std::vector<double> throws[2];
    // Every frame scans all objects again; without this list a recruit still in the scene would be
    // counted as a new throw each time. The pointers are only compared, never followed.
    std::vector<const tw::GameObject*> seen;
    for (int frame = 0; frame < 120 * 60; ++frame) {
        b.f.t.Step();
        for (const auto& object : b.Scene().Objects()) {
            if (object->Name() != "Recruit" ||
                std::find(seen.begin(), seen.end(), object.get()) != seen.end()) {
                continue;
            }
            seen.push_back(object.get());
            // A recruit from the first muzzle leaves at 4 along x, about 0.07 in one frame, so the
            // midpoint 5 still separates the two muzzles.
            throws[object->GetTransform().Position().x < 5.0f ? 0 : 1].push_back(
                b.f.t.GetEngine().GetTime().time);
        }
    }
    // A throw is only noticed once its frame has been stepped, so measured pauses are allowed to
    // be one frame short or two frames long.
    constexpr double FRAME = 1.0 / 60.0;
    for (const std::vector<double>& cannon : throws) {
        // Two minutes divided by the longest pause of 15 seconds gives 8 throws. The assertion
        // also protects the access to the first element below.
        ASSERT_GE(cannon.size(), 8u);
        EXPECT_GE(cannon[0] - begin, 5.0 - FRAME) << "no throw in the first 5 seconds";
        EXPECT_LE(cannon[0] - begin, 15.0 + 2 * FRAME);
        for (std::size_t i = 1; i < cannon.size(); ++i) {
            EXPECT_GE(cannon[i] - cannon[i - 1], 5.0 - FRAME) << i;
            EXPECT_LE(cannon[i] - cannon[i - 1], 15.0 + 2 * FRAME) << i;
        }
    }
}

TEST_F(Cannons, ThrowAFreshRecruitAlongTheMuzzleWithTheMuzzleEffect) {
    Launch();
    CannonController& cannon = b.Get<CannonController>("/CannonA");
    cannon.ThrowPlayerPickup();
    tw::GameObject* recruit = nullptr;
    tw::GameObject* puff = nullptr;
    for (const auto& object : b.Scene().Objects()) {
        if (object->Name() == "Recruit") {
            recruit = object.get();
        } else if (object->Name() == "Puff") {
            puff = object.get();
        }
    }
    ASSERT_NE(recruit, nullptr);
    ASSERT_NE(puff, nullptr);
    // No frame has run since the throw, so the recruit is still exactly at the muzzle.
    EXPECT_EQ(recruit->GetTransform().Position(), glm::vec3(0, 2, 60));
    // Impulse 8 along the muzzle's forward (+x at yaw 90) on a body of mass 2.
    const glm::vec3 v = recruit->GetComponent<tw::Rigidbody>()->Velocity();
    // Velocity is impulse over mass: 8 / 2 = 4. The tolerance absorbs rounding from the muzzle's
    // rotation.
    EXPECT_NEAR(v.x, 4.0f, 1e-4f);
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    // The muzzle's (0, 2, 60) plus the cannon's m_Offset of (0, 0.5, 0).
    EXPECT_EQ(puff->GetTransform().Position(), glm::vec3(0, 2.5f, 60));
    // Just past the effect's m_Lifetime of 0.5. The effect is then destroyed, so it is looked up
    // by name and the puff pointer is not used again.
    b.f.t.StepSeconds(0.6);
    EXPECT_EQ(CountNamed(b.Scene(), "Puff"), 0) << "the muzzle effect lasts its lifetime";
    EXPECT_EQ(CountNamed(b.Scene(), "Recruit"), 1);
}

// inTemplate chooses where the cannon is stored, and with it the file and object path the error
// must name.
struct CannonData {
    const char* name;
    bool inTemplate;
    float minRate;
    float maxRate;
    bool refused;
};

class CannonRates : public ::testing::TestWithParam<CannonData> {};

TEST_P(CannonRates, AMinimumWaitAboveTheMaximumIsRefusedNamingTheFileObjectAndMember) {
    const CannonData& c = GetParam();
    // No BattleFixture is launched here, so the types are registered by hand before any text that
    // names them is loaded.
    battle_test::RegisterBattleTestTypes();
    tw::test::TestEngine t;
    const std::string cannon =
        R"({"name": "CannonA", "components": [{"type": "CannonController", "m_MinFireRate": )" +
        std::to_string(c.minRate) + R"(, "m_MaxFireRate": )" + std::to_string(c.maxRate) + "}]}";
    if (c.inTemplate) {
        t.Content().AddTemplateText("Cannon", cannon, "Cannon.json");
        t.Content().AddSceneText(R"({"objects": []})", "Field.json");
    } else {
        // Nesting the cannon under a parent shows that the error gives the full path, not just the
        // object's name.
        t.Content().AddSceneText(R"({"objects": [{"name": "Field", "children": [)" + cannon + "]}]}",
                                 "Field.json");
    }
    t.Content().Resolve();
    if (!c.refused) {
        EXPECT_NO_THROW(ValidateGameContent(t.Content()));
        return;
    }
    try {
        ValidateGameContent(t.Content());
        // FAIL records the failure and returns from the test, so reaching it means validation
        // accepted the bad rates.
        FAIL() << "no error";
    } catch (const tw::SceneDataError& e) {
        EXPECT_EQ(e.File(), c.inTemplate ? "Cannon.json" : "Field.json");
        EXPECT_EQ(e.ObjectPath(),
                  c.inTemplate ? "/Cannon" : "/Field/CannonA"); // a template is named as stored
        // The error is pinned to the minimum, while its message must also mention the maximum, so
        // a reader sees both members involved.
        EXPECT_EQ(e.Field(), "CannonController.m_MinFireRate");
        EXPECT_NE(std::string(e.what()).find("m_MaxFireRate"), std::string::npos) << e.what();
    }
}

// The last case has equal rates of 2, a fixed pause, which must be accepted: only a minimum
// strictly above the maximum is refused.
INSTANTIATE_TEST_SUITE_P(Cannons, CannonRates,
                         ::testing::Values(CannonData{"UpsideDownInTheScene", false, 5.0f, 2.0f, true},
                                           CannonData{"UpsideDownInATemplate", true, 3.0f, 1.0f, true},
                                           CannonData{"EqualRatesAreOne", false, 2.0f, 2.0f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
