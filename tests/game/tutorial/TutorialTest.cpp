/*
 * Plays the tutorial in the shipped home scene and checks what each step hides, reveals, points at
 * and stores. A test writes the stored step and save record, boots, taps past the start overlay
 * and then ends steps directly or through the purchases that should end them. The step index lives
 * both in the running controller and in the settings, so tests compare the two and relaunch on the
 * same settings to check resuming. The last part boots no game: it feeds small hand-written scenes
 * to the content check and expects errors that name the faulty step.
 */
#include "../army/ArmyFixture.h"
#include "game/GameContentChecks.h"
#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/battle/GateController.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerData.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmLvlUpgrade.h"
#include "game/presentation/GameUIController.h"
#include "game/tutorial/TutorialController.h"
#include "game/upgrades/ArmyBarracksController.h"
#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "support/CapturedLog.h"
#include "support/CaseName.h"
#include "support/Checked.h"
#include "support/ShippedGame.h"

#include <climits>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// The settings key that holds the index of the step to play next; it is absent until a step has
// been stored.
constexpr const char* KEY = "TutorialID";

// Collects what is logged under "tutorial" for as long as the object lives, so it has to be
// created before the launch it watches.
struct Warnings : tw::test::CapturedLog {
    Warnings() : CapturedLog("tutorial") {}
};

// The game's own home scene, headless, with physics and animation, on stored settings of the test's
// choosing.
class Tutorial : public tw::test::ShippedGameTest {
protected:
    // Without a step the key stays absent, as on a fresh install, and an empty record means no
    // saved game. Both are written before Boot, because the game reads them as it starts.
    void Launch(std::optional<int> storedStep = std::nullopt, const std::string& record = "") {
        if (storedStep) {
            t.Settings().SetInt(KEY, *storedStep);
        }
        if (!record.empty()) {
            t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, record);
        }
        Boot(tw::test::ShippedSystems::PhysicsAndAnimation);
        t.Step(2);
    }
    // A new launch on the same stored settings, as when the player reopens the app.
    void Relaunch() {
        // The settings outlive the boot but the scene is built anew, so references taken before it
        // must not be used afterwards. The helpers below look their objects up on each call for
        // that reason.
        t.GetEngine().Boot(0);
        t.Step(2);
    }
    void TapStart() { tw::test::Must(GameUIController::instance, "the HUD").OnClickStart(); }
    // Launches, taps past the start overlay and lets the first check run.
    void Play(std::optional<int> storedStep = std::nullopt, const std::string& record = "") {
        Launch(storedStep, record);
        TapStart();
        // The tutorial checks every tenth of a second, so 0.3 seconds is enough for the waiting
        // step to be prepared.
        t.StepSeconds(0.3);
    }

    TutorialController& Tut() { return tw::test::Must(TutorialController::m_Instance, "the tutorial"); }
    CharController& Leader() {
        return tw::test::Must(tw::test::Must(PlayerController::instance, "the army").GetFirstCharacter(),
                              "the leader");
    }
    tw::GameObject& Find(const std::string& path) {
        tw::GameObject* object = t.GetScene().Find(path);
        if (object == nullptr) {
            // Throwing lets the helpers return references and be used inside expressions; a wrong
            // path fails the test with its name instead of dereferencing null.
            throw std::runtime_error("no object " + path);
        }
        return *object;
    }
    bool Shown(const std::string& path) { return Find(path).ActiveInHierarchy(); }
    // Open needs both an enabled trigger and a visible zone. A test that expects the gate closed
    // therefore passes when either one is missing.
    bool GateOpenToTheLeader() {
        const tw::Collider* trigger = tw::test::Must(GateController::m_Instance, "the gate").m_Trigger.Get();
        return trigger != nullptr && trigger->IsEnabled() && Shown("/Gate/Zone");
    }
    FarmAreaController& Plot(std::size_t i) {
        return tw::test::Must(tw::test::Must(GameManager::instance, "the game").m_FarmAreaController.at(i),
                              "plot " + std::to_string(i));
    }
    glm::vec3 At(const std::string& path) { return Find(path).GetTransform().Position(); }
    // Puts the leader (and so the whole file behind it) somewhere, as a walk would.
    void PlaceLeader(glm::vec3 at) {
        Leader().GetTransform().SetPosition(at);
        // The frame lets the distance checks see the new position; without it the old state would
        // be read.
        t.Step(1);
    }
    bool LeaderArrowShown() { return Leader().m_TutorialArrow->ActiveSelf(); }
    // The default of -100 is no valid step and no value used by a test, so an absent key can't
    // pass for a stored step.
    int Stored() { return t.Settings().GetInt(KEY, -100); }
};

// The marker floats this far above the position of the step's target.
constexpr glm::vec3 MARKER_OFFSET{0.0f, 3.8f, 0.0f};

TEST_F(Tutorial, AFreshInstallStartsAtTheFirstStepWithTheFourBuildingsHidden) {
    Play();
    EXPECT_EQ(Tut().m_TutorialIndex, 0);
    // Starting the first step writes nothing; the key appears once a step ends.
    EXPECT_FALSE(t.Settings().HasKey(KEY));
    EXPECT_FALSE(Shown("/MainBase/Mesh"));
    EXPECT_FALSE(Shown("/MainBase/Info"));
    EXPECT_FALSE(Shown("/WoodPickup"));
    EXPECT_FALSE(Shown("/CoinExchange"));
    EXPECT_FALSE(Shown("/Barracks"));
    EXPECT_FALSE(Shown("/BarracksUpgrades/Zone"));
    EXPECT_FALSE(GateOpenToTheLeader());
    EXPECT_TRUE(Plot(0).m_CanPurchase);
    // The second plot is held back during the tutorial, so the player can't spend the coins on it
    // instead of the first.
    EXPECT_FALSE(Plot(1).m_CanPurchase);
    // The marker stands over the first plot's purchase zone; the leader, far off, carries the arrow.
    EXPECT_TRUE(Shown("/Tutorial/Marker"));
    EXPECT_EQ(At("/Tutorial/Marker"), At("/FarmArea0/UnlockArea") + MARKER_OFFSET);
    EXPECT_TRUE(LeaderArrowShown());
}

TEST_F(Tutorial, ARestartDuringTheExchangeStepHidesItAgainUntilTheLeaderComesNear) {
    // Steps already done stay revealed, which is why the main base shows here while the exchange
    // and everything later stay hidden.
    Play(TutorialController::STEP_EXCHANGE);
    EXPECT_TRUE(Shown("/MainBase/Mesh"));
    EXPECT_FALSE(Shown("/CoinExchange"));
    EXPECT_FALSE(Shown("/Barracks"));
    EXPECT_FALSE(GateOpenToTheLeader());
    // The marker shows the way to the exchange although the building itself is still hidden.
    EXPECT_EQ(At("/Tutorial/Marker"), At("/CoinExchange/Zone") + MARKER_OFFSET);

    // A reference into the running tutorial, so bShowTarget below is the live flag and not a copy
    // from before the walk.
    const TutorialProps& step = Tut().m_TutorialProperties[TutorialController::STEP_EXCHANGE];
    const glm::vec3 zone = At("/CoinExchange/Zone");
    // One unit outside the reveal distance, then one unit inside, so the switch has to happen
    // between the two.
    PlaceLeader(zone + glm::vec3(0.0f, 0.0f, -(step.m_ShowTargetDistance + 1.0f)));
    EXPECT_FALSE(Shown("/CoinExchange"));
    PlaceLeader(zone + glm::vec3(0.0f, 0.0f, -(step.m_ShowTargetDistance - 1.0f)));
    EXPECT_TRUE(Shown("/CoinExchange"));
    EXPECT_TRUE(step.bShowTarget);
    EXPECT_FALSE(Shown("/Barracks"));
    EXPECT_FALSE(GateOpenToTheLeader());
}

TEST_F(Tutorial, NoStepIsPreparedUntilTheStartOverlayIsTapped) {
    Launch();
    // Long enough for about twenty checks, none of which may prepare the step while the overlay is
    // up.
    t.StepSeconds(2.0);
    EXPECT_FALSE(Shown("/Tutorial/Marker"));
    EXPECT_FALSE(LeaderArrowShown());
    // The buildings are hidden already; the step waits, asking again every tenth of a second.
    EXPECT_FALSE(Shown("/CoinExchange"));
    EXPECT_TRUE(Tut().IsInvoking<&TutorialController::CheckTutorial>());
    TapStart();
    // Just over one check interval, so the first check after the tap has run.
    t.StepSeconds(0.12);
    EXPECT_TRUE(Shown("/Tutorial/Marker"));
    EXPECT_TRUE(LeaderArrowShown());
}

TEST_F(Tutorial, AnEndedStepIsStoredAtOnceAndAQuitDuringThePauseResumesAtTheNextStep) {
    Play();
    Tut().EndStep();
    // Read before any frame is stepped: the new index has to be stored by EndStep itself, or a
    // quit in the pause would replay the finished step.
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(Tut().m_TutorialIndex, 1);
    EXPECT_TRUE(Leader().m_TutorialCheckmark->ActiveSelf());
    // Between steps: no marker and, from the next frame, no arrow.
    t.StepSeconds(0.3);
    EXPECT_FALSE(Shown("/Tutorial/Marker"));
    EXPECT_FALSE(LeaderArrowShown());
    EXPECT_FALSE(Plot(1).m_CanPurchase);

    // Only 0.3 seconds of the pause of one and a half have passed, so the next step was never
    // prepared before this quit.
    Relaunch();
    TapStart();
    t.StepSeconds(0.3);
    EXPECT_EQ(Tut().m_TutorialIndex, 1);
    // The second step points at the plot itself, whereas the first pointed at its purchase zone.
    EXPECT_EQ(At("/Tutorial/Marker"), Plot(0).GetTransform().Position() + MARKER_OFFSET);
    EXPECT_FALSE(Shown("/MainBase/Mesh"));
}

TEST_F(Tutorial, TheNextStepIsPreparedOneAndAHalfSecondsAfterTheLast) {
    Play(TutorialController::STEP_COLLECT_PRODUCE);
    Tut().EndStep();
    // The two waits, 1.4 and then 1.6 seconds in total, bracket the pause of 1.5.
    t.StepSeconds(1.4);
    EXPECT_FALSE(Shown("/Tutorial/Marker"));
    t.StepSeconds(0.2);
    EXPECT_TRUE(Shown("/Tutorial/Marker"));
    EXPECT_EQ(At("/Tutorial/Marker"), At("/CoinExchange/Zone") + MARKER_OFFSET);
}

TEST_F(Tutorial, ACompleteTutorialHidesNothingAndRemovesItself) {
    // A stored step equal to the step count means complete. The record owns one plot, which is
    // what puts the second one up for sale below.
    Play(TutorialController::STEP_COUNT, R"({"m_SnakeCount":5,"m_FarmSize":1})");
    EXPECT_FALSE(TutorialController::m_Instance);
    // The whole object goes, not just the controller, so the marker under it goes too.
    EXPECT_EQ(t.GetScene().Find("/Tutorial"), nullptr);
    EXPECT_TRUE(Shown("/MainBase/Mesh"));
    EXPECT_TRUE(Shown("/CoinExchange"));
    EXPECT_TRUE(Shown("/Barracks"));
    EXPECT_TRUE(GateOpenToTheLeader());
    EXPECT_TRUE(Shown("/MainBaseUpgrades/Zone"));
    EXPECT_TRUE(Plot(1).m_CanPurchase);
    EXPECT_FALSE(LeaderArrowShown());
}

TEST_F(Tutorial, TheLeadersArrowPointsLevelAtTheTargetAndGoesWithinItsDistance) {
    Play();
    // A target high over the ground: the arrow still lies level.
    TutorialProps& step = Tut().m_TutorialProperties[0];
    // The live step is given another target, which the next frame picks up.
    step.m_Target = &Find("/MainBase/Info");
    // The leader stands 12 and 9 units off along the ground, 15 in a straight line, and well below
    // the target. An arrow aimed straight at it would tilt upwards.
    PlaceLeader(At("/MainBase/Info") + glm::vec3(-12.0f, -6.4f, -9.0f));
    ASSERT_TRUE(LeaderArrowShown());
    const tw::Transform& arrow = Leader().m_TutorialArrow->GetTransform();
    const glm::vec3 facing = arrow.Rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(facing.y, 0.0f, 1e-5f);
    const glm::vec3 to = At("/MainBase/Info") - arrow.Position();
    // The height is dropped before normalizing, so only the direction along the ground is
    // compared. A dot product within 0.0001 of 1 allows less than one degree of error.
    const glm::vec3 expected = glm::normalize(glm::vec3(to.x, 0.0f, to.z));
    EXPECT_NEAR(glm::dot(facing, expected), 1.0f, 1e-4f);

    step.m_Target = &Find("/FarmArea0/UnlockArea");
    PlaceLeader(At("/FarmArea0/UnlockArea") + glm::vec3(0.0f, 0.0f, step.m_PlayerArrowDistance - 1.5f));
    // The flag drops in the frame the leader comes within the distance, while the arrow object is
    // given a quarter of a second more to disappear.
    EXPECT_FALSE(Leader().m_IsTutorialArrowShown);
    t.StepSeconds(0.25);
    EXPECT_FALSE(LeaderArrowShown());
}

// One purchase button, given as a pointer to its handler, and whether pressing it should end the
// barracks step.
struct BarracksPurchase {
    const char* name;
    void (ArmyBarracksController::*press)();
    bool endsTheStep;
};

class BarracksStep : public Tutorial, public ::testing::WithParamInterface<BarracksPurchase> {};

TEST_P(BarracksStep, OnlyAnArmySizeOrDamagePurchaseEndsIt) {
    // Five of six characters and a full wallet: every purchase is open.
    Play(TutorialController::STEP_BARRACKS, R"({"m_SnakeCount":4,"m_CoinCount":5000,"m_FarmSize":1})");
    ArmyBarracksController& barracks = tw::test::Must(ArmyBarracksController::m_Instance, "the barracks");
    barracks.ShowUpgradePanel(true);
    tw::Animator& highlight = tw::test::Must(barracks.m_AnimUpgradesPanel, "the panel's animation");
    // The panel plays its tutorial highlight while the barracks step is current; the end of the
    // test checks that it stops.
    EXPECT_EQ(highlight.CurrentStateName(), "Tutorial");
    (barracks.*GetParam().press)();
    // A purchase that ends the step closes the panel; any other leaves it open.
    const bool open = tw::test::Must(barracks.m_UpgradesPanel, "the upgrades view").ActiveSelf() ||
                      tw::test::Must(barracks.m_RefillSnakeObj, "the refill view").ActiveSelf();
    EXPECT_EQ(open, !GetParam().endsTheStep);
    // The step count goes up by one or stays. When it stays, the stored value is still the one
    // this test launched with.
    const int next = TutorialController::STEP_BARRACKS + (GetParam().endsTheStep ? 1 : 0);
    EXPECT_EQ(Tut().m_TutorialIndex, next);
    EXPECT_EQ(Stored(), next);
    // Opened again because the highlight is chosen on opening: it rests only once the step is
    // over, so a merge or refill has to keep it.
    barracks.ShowUpgradePanel(true);
    EXPECT_EQ(highlight.CurrentStateName(), GetParam().endsTheStep ? "Idle" : "Tutorial");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BarracksStep,
    ::testing::Values(BarracksPurchase{"Size", &ArmyBarracksController::OnSizeUpgradeButtonPressed, true},
                      BarracksPurchase{"Damage", &ArmyBarracksController::OnStrengthUpgradeButtonPressed,
                                       true},
                      BarracksPurchase{"Merge", &ArmyBarracksController::OnMergeUpgradeButtonPressed, false},
                      BarracksPurchase{"Refill", &ArmyBarracksController::OnRefillButtonPressed, false}),
    [](const auto& test) { return tw::test::CaseName(test.param.name); });

// The farm panel can sell plot 0 too (a scene may bind an unlock button to it). Bought during the first
// step, the purchase ends the step and closes the panel; bought later, the panel stays open.
struct PanelUnlockRow {
    const char* name;
    int step;
    bool endsTheStep;
};

class FarmPanelUnlock : public Tutorial, public ::testing::WithParamInterface<PanelUnlockRow> {};

TEST_P(FarmPanelUnlock, SellsThePlotAtItsBasePrice) {
    Play(GetParam().step, R"({"m_SnakeCount":5,"m_CoinCount":5000})");
    FarmLvlUpgrade& panel = tw::test::Must(
        tw::test::Must(GameUIController::instance, "the HUD").m_FarmLvlUpgrade, "the farm panel");
    panel.ShowUpgradePanel(true);
    // The plot is bound by hand, in place of a click on a plot that would choose it.
    panel.m_FarmAreaController = &Plot(0);
    // Taken before the purchase, so the coin check below uses the price that was on offer when the
    // button was clicked.
    const int price = Plot(0).m_UnlockPrice;
    panel.OnUnlockFarmClicked();
    EXPECT_EQ(PlayerData::m_Player->m_FarmSize, 1);
    EXPECT_EQ(PlayerData::m_Player->m_CoinCount, 5000 - price);
    EXPECT_EQ(Tut().m_TutorialIndex, GetParam().step + (GetParam().endsTheStep ? 1 : 0));
    EXPECT_EQ(tw::test::Must(panel.m_UpgradesPanel, "the panel").ActiveSelf(), !GetParam().endsTheStep);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FarmPanelUnlock,
    ::testing::Values(PanelUnlockRow{"AtTheFirstStep", TutorialController::STEP_UNLOCK_PLOT, true},
                      PanelUnlockRow{"AtTheExchangeStep", TutorialController::STEP_EXCHANGE, false}),
    [](const auto& test) { return tw::test::CaseName(test.param.name); });

// A stored value outside the valid steps and the step it has to be brought to.
struct StoredStepRow {
    const char* name;
    int stored;
    int playedAt;
};

class StoredStep : public Tutorial, public ::testing::WithParamInterface<StoredStepRow> {};

TEST_P(StoredStep, OutOfRangeIsBroughtIntoRangeWithOneWarning) {
    const Warnings warnings;
    Play(GetParam().stored);
    // The corrected value is written back too: -3 becomes 0, and 7 becomes the step count, meaning
    // complete.
    EXPECT_EQ(Stored(), GetParam().playedAt);
    EXPECT_EQ(warnings.Lines().size(), 1u);
    // The exchange shows only for the value past the end, since a completed tutorial hides
    // nothing.
    EXPECT_EQ(Shown("/CoinExchange"), GetParam().playedAt == TutorialController::STEP_COUNT);
    Relaunch();
    t.StepSeconds(0.3);
    // The relaunch reads the corrected value, so the count stays at one; a correction made only in
    // memory would warn again.
    EXPECT_EQ(warnings.Lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, StoredStep,
                         ::testing::Values(StoredStepRow{"BelowZero", -3, 0},
                                           StoredStepRow{"Lowest", INT_MIN, 0},
                                           StoredStepRow{"PastTheEnd", 7, TutorialController::STEP_COUNT}),
                         [](const auto& test) { return tw::test::CaseName(test.param.name); });

TEST_F(Tutorial, TheFirstStepIsDoneAlreadyWhenTheFirstPlotIsOwned) {
    // A record from before the tutorial: with the second plot off the market nothing could end step 0.
    Play(std::nullopt, R"({"m_SnakeCount":5,"m_CoinCount":100,"m_FarmSize":1})");
    EXPECT_EQ(Tut().m_TutorialIndex, TutorialController::STEP_HARVEST);
    EXPECT_EQ(Stored(), TutorialController::STEP_HARVEST);
    // The marker is up 0.3 seconds after the tap, so passing over a finished step doesn't wait for
    // the pause between steps.
    EXPECT_EQ(At("/Tutorial/Marker"), Plot(0).GetTransform().Position() + MARKER_OFFSET);
    EXPECT_FALSE(Plot(1).m_CanPurchase);
}

TEST_F(Tutorial, TheLastStepTakesTheLeadersArrowAwayAndTheTutorialGoes) {
    Play(TutorialController::STEP_GATE);
    ASSERT_TRUE(LeaderArrowShown());
    // The last step has no successor, so the stored index becomes the step count, which later
    // launches read as complete.
    Tut().EndStep();
    EXPECT_EQ(Stored(), TutorialController::STEP_COUNT);
    t.StepSeconds(0.3);
    EXPECT_FALSE(LeaderArrowShown());
    // Together with the wait above this makes 1.6 seconds, just past the pause, after which the
    // tutorial removes itself.
    t.StepSeconds(1.3);
    EXPECT_FALSE(TutorialController::m_Instance);
    EXPECT_FALSE(LeaderArrowShown());
}

// Scene data: the steps and the buildings they reveal are checked before the game starts.
struct BadStepsRow {
    const char* name;
    std::string steps;
    bool withGate;
    // The path of the field the error has to name, with the step's index when a single step is at
    // fault.
    const char* field;
    const char* message;
};

// One step as scene text; without a target it is an empty object, leaving every field at its
// default.
std::string Step(const char* target = nullptr) {
    return target != nullptr ? std::string(R"({"m_Target": ")") + target + R"("})" : "{}";
}

// Builds a list of steps that is right in all but its length or one target. The default of -1
// matches no index, so every listed target is kept.
std::string Steps(int count, int withoutTarget = -1) {
    // The first three entries name no target, and the check accepts that. The seventh lets a list
    // run one step too long without also lacking a target, so its length is the only thing wrong.
    const char* targets[] = {nullptr, nullptr, nullptr, "/Exchange", "/Barracks", "/Gate", "/Gate"};
    std::string list;
    for (int i = 0; i < count; ++i) {
        list += (i > 0 ? ", " : "") + Step(i == withoutTarget ? nullptr : targets[std::min(i, 6)]);
    }
    return "[" + list + "]";
}

class BadSteps : public ::testing::TestWithParam<BadStepsRow> {};

TEST_P(BadSteps, StopTheStartNamingTheStep) {
    army_test::RegisterTypes();
    tw::test::TestEngine t;
    const BadStepsRow& row = GetParam();
    // A Gate object is present in both variants, so the "/Gate" targets still resolve; only its
    // GateController is left out. The error is then about the building to reveal and not about a
    // broken reference.
    t.Content().AddSceneText(std::string(R"({"objects": [
        {"name": "Tutorial", "components": [{"type": "TutorialController", "m_TutorialProperties": )") +
                                 row.steps + R"(}]},
        {"name": "Base", "components": [{"type": "MainBaseController"}]},
        {"name": "Exchange", "components": [{"type": "CoinExchangeController"}]},
        {"name": "Barracks", "components": [{"type": "ArmyBarracksController"}]})" +
                                 (row.withGate ? R"(,
        {"name": "Gate", "components": [{"type": "GateController"}]})"
                                               : R"(,
        {"name": "Gate"})") + "]}",
                             "Tutorial.json");
    // References between objects have to be resolved before the check, which looks at the steps'
    // targets.
    t.Content().Resolve();
    try {
        ValidateGameContent(t.Content());
        // Reached only if the check accepts the scene; without it a missing error would pass
        // silently.
        FAIL() << "no error";
    } catch (const tw::SceneDataError& e) {
        EXPECT_EQ(e.File(), "Tutorial.json");
        EXPECT_EQ(e.ObjectPath(), "/Tutorial");
        EXPECT_EQ(e.Field(), row.field);
        // The message is searched for as a part of the whole text, so wording around it may
        // change.
        EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
    }
}

// Steps count from 0, so five steps lack step 5 and seven have a surplus step 6. An empty list is
// reported at step 0, the first one missing.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadSteps,
    ::testing::Values(
        BadStepsRow{"FiveSteps", Steps(5), true, "m_TutorialProperties",
                    "step 5 (walk through the gate) is missing"},
        BadStepsRow{"SevenSteps", Steps(7), true, "m_TutorialProperties", "nothing in the game ends step 6"},
        BadStepsRow{"NoSteps", "[]", true, "m_TutorialProperties",
                    "step 0 (buy the first farm plot) is missing"},
        BadStepsRow{"BarracksWithoutTarget", Steps(6, 4), true, "m_TutorialProperties/4/m_Target",
                    "step 4 (buy an army upgrade at the barracks) has no target"},
        BadStepsRow{
            "NoGate", Steps(6), false, "m_TutorialProperties/5",
            "step 5 (walk through the gate) reveals the GateController's building, and the scene has none"}),
    [](const auto& test) { return tw::test::CaseName(test.param.name); });

// The counterpart to the rows above: it keeps the check from being so strict that the shipped
// scenes fail it.
TEST(TutorialContent, TheGamesOwnStepsPassTheCheck) {
    army_test::RegisterTypes();
    tw::test::TestEngine t;
    t.Content().LoadDirectory(tw::test::ShippedContentDir());
    EXPECT_NO_THROW(ValidateGameContent(t.Content()));
}

} // namespace
