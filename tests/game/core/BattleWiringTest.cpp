/*
 * Checks that events in the game reach the HUD, the army's looks and the camera. Each test boots
 * the army fixture with the HUD objects added, drives the game manager, the army or the wallet
 * directly, and then reads labels, active flags and animation states from the live scene. The UI
 * and camera are reached through their static instances, so Launch has to run before the helpers
 * that use them. Time moves only when a test steps it, which lets the battle end be checked just
 * before and just after its delay.
 */
#include "game/army/ArmyFixture.h"
#include "game/core/GameManager.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/GameUIController.h"
#include "game/presentation/UI_PlayerCounter.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

namespace {

using army_test::ArmyFixture;
using army_test::ArmySetup;

// The HUD pieces the battle cycle and the wallet touch, and a camera rig, beside the army fixture's game
// manager and army.
constexpr const char* HUD_OBJECTS = R"(
  {"name": "Screen", "components": [{"type": "Canvas"}], "children": [
    {"name": "Coins", "components": [{"type": "UIText", "m_Text": "?"}]},
    {"name": "Material", "components": [{"type": "UIText", "m_Text": "?"}]},
    {"name": "Next", "components": [{"type": "UIText", "m_Text": "?"}]},
    {"name": "Won", "active": false, "children": [
      {"name": "Title", "components": [{"type": "UIText"}]},
      {"name": "Text_Reward", "components": [{"type": "UIText"}]}]},
    {"name": "Lost", "active": false},
    {"name": "Progress", "active": false},
    {"name": "Joystick"}]},
  {"name": "Indicators", "components": [{"type": "Canvas"}], "children": [
    {"name": "Counter", "active": false, "components": [
      {"type": "UI_PlayerCounter", "m_TextCount": "/Indicators/Counter"}, {"type": "RectTransform"}, {"type": "UIText"}]}]},
  {"name": "UI", "components": [{"type": "GameUIController", "m_CoinsTxt": "/Screen/Coins",
    "m_ResourceTxt": "/Screen/Material", "m_GoForBattleTxt": "/Screen/Next", "m_BattleWonPanel": "/Screen/Won",
    "m_GameOverPanel": "/Screen/Lost", "m_ProgressBar": "/Screen/Progress", "m_Joystick": "/Screen/Joystick",
    "m_IndicatorParent": "/Indicators", "m_PlayerCounter": "/Indicators/Counter"}]},
  {"name": "Rig", "components": [{"type": "CameraController"}]})";

// The helpers dereference what they look up, so they suit objects that the HUD text or the army
// fixture surely provides.
class Wiring : public ::testing::Test {
protected:
    // Replaces whatever setup.objects held, so a test cannot add scene objects of its own this
    // way.
    void Launch(ArmySetup setup = {}) {
        setup.objects = HUD_OBJECTS;
        f.Launch(setup);
    }
    GameUIController& Ui() { return *GameUIController::instance; }
    std::string Text(const tw::Ref<tw::UIText>& text) { return text ? text->m_Text : "<none>"; }
    // Reads the object's own flag, not that of its parents: an active child of a hidden panel
    // still counts as shown.
    bool Shown(const char* path) { return f.t.GetScene().Find(path)->ActiveSelf(); }
    bool Dancing(std::size_t i) { return f.Char(i).m_Animator->CurrentStateName(0) == "Dance"; }
    UI_PlayerCounter& Counter() { return *Ui().m_PlayerCounter; }
    std::string Count() { return Counter().m_TextCount->m_Text; }

    ArmyFixture f;
};

// No record is stored in this setup, so the army's starting fields supply the values. The other
// members of the expected record keep their defaults.
TEST_F(Wiring, NewRecordTakesTheArmysStartingValues) {
    ArmySetup s;
    s.army = R"("m_StartingSnakeSize": 3, "m_StartingCoins": 250, "m_StartingResources": 7)";
    Launch(s);
    ASSERT_TRUE(PlayerData::m_Player);
    Player expected;
    expected.m_SnakeCount = 3;
    expected.m_CoinCount = 250;
    expected.m_ResourcesCount = 7;
    EXPECT_EQ(*PlayerData::m_Player, expected);
    // The stored text is parsed before the comparison, so the check depends on the values and not
    // on how the text is laid out.
    EXPECT_EQ(PlayerData::FromJson(f.t.Settings().GetString(PlayerData::PLAYER_PREFS_SAVE_KEY)), expected);
    EXPECT_EQ(f.Army().SnakeSize(), 3);
    EXPECT_EQ(Text(Ui().m_CoinsTxt), "250");
    EXPECT_EQ(Text(Ui().m_ResourceTxt), "7");
}

TEST_F(Wiring, BattleBeginHidesTheBagsShowsTheWeaponsAndEmptiesTheBattleLabel) {
    ArmySetup s;
    s.storedBags = 3;
    Launch(s);
    Ui().UpdateBattleText(); // as the waves do when they read the battle number
    EXPECT_EQ(Text(Ui().m_GoForBattleTxt), "1");
    for (std::size_t i = 0; i < 5; ++i) {
        // Bags go to the front of the army: with 3 stored, characters 0 to 2 carry one, and 3 and
        // 4 carry none.
        EXPECT_EQ(f.Shown(f.Char(i).m_BagObj), i < 3) << i;
        EXPECT_FALSE(f.Shown(f.Char(i).m_HandHeldWeapon)) << i;
    }
    EXPECT_FALSE(f.Char(0).m_RangeIndicator->GetGameObject().ActiveSelf());

    f.Game().BeginBattle();
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FALSE(f.Shown(f.Char(i).m_BagObj)) << i;
        EXPECT_TRUE(f.Shown(f.Char(i).m_HandHeldWeapon)) << i;
    }
    // Hidden for the fight only: the bags stay counted and come back with the reload.
    EXPECT_EQ(f.Army().m_ResourceBagCount, 3);
    EXPECT_EQ(f.StoredBags(), 3);
    // The label is both emptied and hidden; each is checked, since either alone would look the
    // same on the screen.
    EXPECT_EQ(Text(Ui().m_GoForBattleTxt), "");
    EXPECT_FALSE(Shown("/Screen/Next"));
    EXPECT_TRUE(Shown("/Screen/Progress"));
    EXPECT_TRUE(f.Char(0).m_RangeIndicator->GetGameObject().ActiveSelf());
    // The range indicator belongs to the leader alone, so the second character's stays off during
    // the fight.
    EXPECT_FALSE(f.Char(1).m_RangeIndicator->GetGameObject().ActiveSelf());
    EXPECT_TRUE(Counter().GetGameObject().ActiveSelf());
    EXPECT_EQ(Counter().m_Target.Get(), &f.Char(0).GetGameObject());
}

TEST_F(Wiring, ArmyCounterFollowsTheLeaderAfterTheLeaderIsLost) {
    Launch();
    EXPECT_TRUE(Counter().GetGameObject().ActiveSelf()) << "shown from the first frame";
    EXPECT_EQ(Counter().m_Target.Get(), &f.Char(0).GetGameObject());
    // Read from the army, so the test holds for whatever maximum size is configured.
    const std::string max = std::to_string(f.Army().m_MaxSnakeSize);
    EXPECT_EQ(Count(), "5/" + max);
    // Taken before the removal, because the indices shift once the leader is gone.
    CharController& second = f.Char(1);
    f.Army().RemoveBodyPart(&f.Char(0));
    EXPECT_EQ(Counter().m_Target.Get(), &second.GetGameObject());
    EXPECT_EQ(Count(), "4/" + max);
}

// The unnamed namespace keeps this type apart from the differently built EndCase of the game
// manager's tests. The name becomes part of the test's name.
struct EndCase {
    const char* name;
    bool won;
};

class BattleEndWiring : public Wiring, public ::testing::WithParamInterface<EndCase> {};

TEST_P(BattleEndWiring, ScreenComesOnceAfterTheDelay) {
    const bool won = GetParam().won;
    ArmySetup s;
    // Four characters, matching the loop over the dancers below.
    s.record = army_test::Record(4);
    Launch(s);
    // With a delay of 1 second the checks fall at 0.9 and 1.1 seconds, one on each side of it.
    f.Game().m_DelayTillGameOverScreen = 1.0f;
    f.Game().BeginBattle();
    int lost = 0;
    f.Game().m_GameLostEvent.Subscribe([&lost] { ++lost; });

    f.Game().EndBattle(won);
    f.Game().EndBattle(!won); // the first call of a battle decides
    // The joystick, the range indicator and the counter go at once, before any step; only the
    // result screen and the dance wait.
    EXPECT_FALSE(Shown("/Screen/Joystick"));
    EXPECT_FALSE(f.Char(0).m_RangeIndicator->GetGameObject().ActiveSelf());
    EXPECT_FALSE(Counter().GetGameObject().ActiveSelf());
    f.t.StepSeconds(0.9);
    EXPECT_FALSE(Shown("/Screen/Progress")) << "the progress bar runs only in a battle";
    EXPECT_FALSE(Shown("/Screen/Won"));
    EXPECT_FALSE(Shown("/Screen/Lost"));
    EXPECT_FALSE(Dancing(0));

    f.t.StepSeconds(0.2);
    EXPECT_EQ(Shown("/Screen/Won"), won);
    EXPECT_EQ(Shown("/Screen/Lost"), !won);
    // The event counts once for a defeat and not at all for a victory, although EndBattle was
    // called with both results.
    EXPECT_EQ(lost, won ? 0 : 1);
    // The whole army dances after a victory, not just the leader.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Dancing(i), won) << i;
    }
    const tw::GameObject* target = CameraController::instance->m_GameOverTarget.Get();
    if (won) {
        EXPECT_EQ(target, f.Char(0).m_CameraWinPos.Get());
        EXPECT_NE(target, nullptr);
    } else {
        EXPECT_EQ(target, nullptr) << "a lost battle looks at the main base, which this scene has not";
    }

    // Later calls start no second end: the screen the player closed stays closed.
    f.t.GetScene().Find(won ? "/Screen/Won" : "/Screen/Lost")->SetActive(false);
    f.Game().EndBattle(won);
    // Twice the delay, long enough for a second end to show itself if one had been started.
    f.t.StepSeconds(2.0);
    EXPECT_FALSE(Shown("/Screen/Won"));
    EXPECT_FALSE(Shown("/Screen/Lost"));
    EXPECT_EQ(lost, won ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, BattleEndWiring,
                         ::testing::Values(EndCase{"Won", true}, EndCase{"Lost", false}),
                         army_test::ByName());

struct SpendCase {
    const char* name;
    int price;
    bool spent;
    const char* label;
};

class Spending : public Wiring, public ::testing::WithParamInterface<SpendCase> {};

// Buying has to refresh the label by itself: the test calls no UI update after UseCoins.
TEST_P(Spending, CoinLabelShowsTheWallet) {
    const SpendCase& c = GetParam();
    ArmySetup s;
    s.record = R"({"m_SnakeCount": 2, "m_CoinCount": 100})";
    Launch(s);
    EXPECT_EQ(Text(Ui().m_CoinsTxt), "100");
    Ui().m_CoinsTxt->SetText("?"); // so a refresh that changes nothing still shows
    EXPECT_EQ(GameProps::UseCoins(c.price), c.spent);
    EXPECT_EQ(Text(Ui().m_CoinsTxt), c.label);
}

// The wallet holds 100. A price of 40 leaves 60, and a price of exactly 100 is still allowed and
// leaves 0. At 101 the purchase is refused, and the "?" set beforehand shows that the label was
// not written.
INSTANTIATE_TEST_SUITE_P(Purchases, Spending,
                         ::testing::Values(SpendCase{"Part", 40, true, "60"},
                                           SpendCase{"All", 100, true, "0"},
                                           // A refused purchase leaves the label alone.
                                           SpendCase{"OneShort", 101, false, "?"}),
                         army_test::ByName());

// The record starts with 36 resources, which the label shows before the bags are dropped.
TEST_F(Wiring, HandingInEmptiesTheMaterialLabel) {
    ArmySetup s;
    s.record = army_test::Record(5, 0, 0, 36);
    s.storedBags = 3;
    Launch(s);
    EXPECT_EQ(Text(Ui().m_ResourceTxt), "36");
    f.Army().DropBags();
    EXPECT_EQ(Text(Ui().m_ResourceTxt), "0");
    // The amount is moved and not lost: all 36 turn up in m_TempResources as the label falls to 0.
    EXPECT_EQ(PlayerData::m_Player->m_TempResources, 36);
}

} // namespace
