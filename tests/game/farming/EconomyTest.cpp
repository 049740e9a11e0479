/*
 * Plays the farming economy in a headless engine: the exchange turns handed-in material into coins
 * step by step, and the main base produces wood that the army collects. Launch builds both
 * buildings from JSON and starts on a given record; the tests then step time, move the clock or
 * relaunch, and read the record, the stored keys and the HUD. Produce is worked out from a stored
 * period start plus a carried amount, so many tests change one of these and check that nothing is
 * lost or counted twice.
 */
#include "PickupFixture.h"
#include "game/battle/BuildingsManager.h"
#include "game/core/GameState.h"
#include "game/farming/CoinExchangeController.h"
#include "game/farming/MainBaseController.h"
#include "game/farming/WoodPickupObject.h"
#include "platform/log/Log.h"
#include "platform/services/InputState.h"
#include "platform/storage/SettingsStore.h"
#include "platform/text/DateTimeText.h"
#include "support/CapturedLog.h"
#include "support/Checked.h"
#include "support/JsonFields.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using army_test::ArmySetup;
using pickup_test::PickupFixture;

// The delay of 1 s is the time after spawning in which a pickup is ignored, and a collection puts
// 5 bags on the army.
const char* const WOOD = R"({"components": [
    {"type": "WoodPickupObject", "m_DelayTime": 1, "m_BagsToAdd": 5},
    {"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1}]})";
const char* const BAG = R"({"components": [{"type": "MaterialPutDownForConversion", "m_FlyingSpeed": 2,
    "m_DelayTillFlying": 0}]})";

// The base and the exchange far from the army, beside the pickup fixture's pool and HUD.
std::string Buildings(const std::string& base, const std::string& exchange) {
    // Fields passed in base or exchange replace the defaults of the same name, so a test states
    // just what differs.
    return R"({"name": "MainBase", "position": [30, 0, 0], "components": [{"type": "MainBaseController", )" +
           tw::test::MergeFields(
               R"("m_Health": 200, "m_HealthIncreasePerLvl": 50, "m_MaterialsPerSecondDef": 2,
       "m_MaterialsPerSecondIncreaseMultiplier": 1.5, "m_MaterialCapacityDef": 100,
       "m_MaterialCapacityIncreasePerLvlMultiplier": 2, "m_PF_WoodPickup": "Wood",
       "m_WoodPickupSpawnPointOffset": [0, 0, -3])",
               base) +
           R"(}]},
      {"name": "Exchange", "position": [-30, 0, 0], "components": [{"type": "CoinExchangeController", )" +
           tw::test::MergeFields(
               R"("m_ResourcesObj": "/Exchange/Pile", "m_PFFlyingResource": "Bag", "m_ResourcePerGold": 2,
       "m_ExchangeTimeMax": 1, "m_ExchangeTImeMin": 0.2, "m_ExchangeTimeDecrease": 0)",
               exchange) +
           R"(}],
       "children": [{"name": "Pile", "active": false}]})";
}

class Economy : public ::testing::Test {
protected:
    // Levels and handed-in material go into the record before the launch, so the buildings read
    // them as they start. Level 1 is the default for production, level 0 for capacity.
    void Launch(int productionLvl = 1, int capacityLvl = 0, int temp = 0, const std::string& base = "",
                const std::string& exchange = "") {
        // The buildings name these templates in their fields, so both are registered before the
        // scene is launched.
        f.t.Content().AddTemplateText("Wood", WOOD, "Wood.json");
        f.t.Content().AddTemplateText("Bag", BAG, "Bag.json");
        ArmySetup s;
        s.objects = Buildings(base, exchange);
        s.record = R"({"m_SnakeCount":5,"m_MainBaseUpgradeLvl":)" + std::to_string(productionLvl) +
                   R"(,"m_MainBaseCapacityLvl":)" + std::to_string(capacityLvl) + R"(,"m_TempResources":)" +
                   std::to_string(temp) + "}";
        f.LaunchWithPickups(s);
    }
    MainBaseController& Base() { return *MainBaseController::instance; }
    CoinExchangeController& Exchange() { return *CoinExchangeController::instance; }
    // Looks the pickup up afresh at each call: a collection replaces it, and a reference kept from
    // before would point at the old one.
    WoodPickupObject& Wood() { return *Base().m_CurrentWoodPickup; }
    std::string Counter() {
        return tw::test::Must(Wood().m_CounterBar->GetGameObject().GetComponentInChildren<tw::UIText>(true),
                              "the counter's text")
            .m_Text;
    }
    bool Stored(std::string_view key) { return f.t.Settings().HasKey(key); }
    // Frames of 1/64 s add up to whole seconds exactly, on the game clock and the wall clock alike.
    void Run(double seconds) { f.t.StepSeconds(seconds, 1.0f / 64.0f); }

    PickupFixture f;
};

// --- Coin exchange --------------------------------------------------------------------------------------

TEST_F(Economy, AHundredAtTwoPerCoinPaysOneToTenAndTheLastStepUsesTwenty) {
    // Each step is one coin larger than the last, and a coin costs 2 units. Nine steps pay 45
    // coins for 90 units, which leaves 10; the tenth pays 10 coins for those 10 units and stops at
    // 0, so the total is 55 rather than 50.
    Launch(0, 0, 100);
    // The first step came on the first frame with material handed in; then one a second.
    std::vector<int> coins;
    std::vector<int> left;
    // Samples half a second after a step, so the small error of summed frame times cannot move a
    // step across the reading.
    f.t.StepSeconds(0.5);
    for (int step = 0; step < 10; ++step) {
        coins.push_back(f.Record().m_CoinCount);
        left.push_back(f.Record().m_TempResources);
        // No wait after the tenth reading: the conversion must still be running there, and it ends
        // one interval later.
        if (step < 9) {
            f.t.StepSeconds(1.0);
        }
    }
    EXPECT_EQ(coins, (std::vector<int>{1, 3, 6, 10, 15, 21, 28, 36, 45, 55})); // steps of 1, 2, ..., 10
    EXPECT_EQ(left[8], 10); // after the ninth step; the tenth uses 20
    EXPECT_EQ(left[9], 0);
    EXPECT_TRUE(Exchange().m_IsConverting);
    EXPECT_TRUE(f.t.GetScene().Find("/Exchange/Pile")->ActiveSelf());
    f.t.StepSeconds(1.0);
    EXPECT_FALSE(Exchange().m_IsConverting);
    EXPECT_FALSE(f.t.GetScene().Find("/Exchange/Pile")->ActiveSelf());
    EXPECT_EQ(f.Record().m_CoinCount, 55);
    EXPECT_EQ(f.GainTexts(), 10u);
    EXPECT_EQ(f.Hud().m_CoinsTxt->m_Text, "55");
}

struct DigitCase {
    const char* name;
    int left; // material left after the step
    int next; // the next step, from a step of 1
};

class ExchangeStep : public Economy, public ::testing::WithParamInterface<DigitCase> {};

// The step grows by half the number of digits left, rounded down, and is then bound by what is
// left. From 1, five digits give 1 + 2 = 3, three give 1 + 1 = 2, and with 0 left the next step is
// 0.
TEST_P(ExchangeStep, GrowsByTheDigitsLeftOverTheDivider) {
    // Launched without material, so no conversion of its own disturbs the single step made by
    // hand.
    Launch(0, 0, 0, "", R"("m_ResourcePerGold": 1)");
    // One unit more than the case names, because a step of 1 at one unit per coin uses it up.
    f.Record().m_TempResources = GetParam().left + 1;
    Exchange()._AmountToAdd = 1;
    Exchange().DoExchange();
    EXPECT_EQ(f.Record().m_TempResources, GetParam().left);
    EXPECT_EQ(Exchange()._AmountToAdd, GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(Digits, ExchangeStep,
                         ::testing::Values(DigitCase{"FiveDigits", 12345, 3},
                                           DigitCase{"FourDigits", 1234, 3}, DigitCase{"ThreeDigits", 123, 2},
                                           DigitCase{"TwoDigits", 12, 2}, DigitCase{"OneDigit", 5, 1},
                                           DigitCase{"BoundByWhatIsLeft", 1, 1},
                                           DigitCase{"NothingLeftBoundsItToNothing", 0, 0}),
                         army_test::ByName());

// A single unit still pays a whole coin although the ratio is 2, and the phone vibrates once. The
// pile is there at 0.9 s and gone at 1.1 s, around the interval of 1 s.
TEST_F(Economy, OneUnitIsOneStepOfOneCoinAndThePileGoesOneIntervalLater) {
    Launch(0, 0, 1);
    EXPECT_EQ(f.Record().m_CoinCount, 1);
    EXPECT_EQ(f.Record().m_TempResources, 0);
    EXPECT_EQ(f.t.haptics.pulses, std::vector<int>{20});
    f.t.StepSeconds(0.9);
    EXPECT_TRUE(f.t.GetScene().Find("/Exchange/Pile")->ActiveSelf());
    f.t.StepSeconds(0.2);
    EXPECT_FALSE(f.t.GetScene().Find("/Exchange/Pile")->ActiveSelf());
    EXPECT_EQ(f.Record().m_CoinCount, 1);
}

TEST_F(Economy, AConversionCutShortResumesAfterARelaunchFromTheMinimumStep) {
    Launch(0, 0, 100);
    f.t.StepSeconds(2.5); // three steps: 1 + 2 + 3 coins
    EXPECT_EQ(f.Record().m_CoinCount, 6);
    // Going to the background stores the record with 6 coins and 100 - 12 = 88 units. The size of
    // the step is not kept, so the next launch pays 1 coin for 2 units, leaving 86.
    f.t.GetEngine().SendPause(true); // the app goes to the background and is closed there
    f.Relaunch();
    EXPECT_TRUE(Exchange().m_IsConverting);
    EXPECT_EQ(f.Record().m_CoinCount, 7) << "first step again, of 1";
    EXPECT_EQ(f.Record().m_TempResources, 86);
}

struct DecreaseCase {
    const char* name;
    float decrease;
    int coinsAfter; // after 1.5 s with a step of 1 at first
};

class ExchangeInterval : public Economy, public ::testing::WithParamInterface<DecreaseCase> {};

TEST_P(ExchangeInterval, ApproachesTheMinimumByTheDecreaseFactor) {
    // At 1000 units a coin the million keeps six digits throughout, so the step grows by 3 each
    // time: 1, 4, 7, 10.
    Launch(0, 0, 0, "",
           R"("m_ResourcePerGold": 1000, "m_ExchangeTimeDecrease": )" + std::to_string(GetParam().decrease));
    f.Record().m_TempResources = 1000000;
    f.t.StepSeconds(1.5);
    // Decrease 0: steps at 0 and 1 s. Decrease 1: at 0 and 1 s, then every 0.2 s.
    EXPECT_EQ(f.Record().m_CoinCount, GetParam().coinsAfter);
}

// A factor of 0 keeps the interval at 1 s, so two steps fit into 1.5 s and pay 5 coins. A factor
// of 1 drops it to the minimum of 0.2 s after the second step, which adds steps at 1.2 and 1.4 s
// for 22 coins.
INSTANTIATE_TEST_SUITE_P(Decrease, ExchangeInterval,
                         ::testing::Values(DecreaseCase{"Zero", 0.0f, 1 + 4},
                                           DecreaseCase{"One", 1.0f, 1 + 4 + 7 + 10}),
                         army_test::ByName());

struct DevCase {
    const char* name;
    bool dev;
    int coins;
};

class ExchangeDeveloperKey : public Economy, public ::testing::WithParamInterface<DevCase> {};

// The key adds 100 coins on each frame it is held, so three frames give 300. The switch is static,
// so each case sets it for itself before launching.
TEST_P(ExchangeDeveloperKey, HoldingCAddsCoinsOnlyInADeveloperRun) {
    PlayerController::bDeveloperKeys = GetParam().dev;
    Launch();
    f.t.input.SetKey(tw::Key::C, true);
    f.t.Step(3);
    f.t.input.SetKey(tw::Key::C, false);
    EXPECT_EQ(f.Record().m_CoinCount, GetParam().coins);
    // The HUD's counter follows, as for every other change of the coins.
    EXPECT_EQ(f.Hud().m_CoinsTxt->m_Text, std::to_string(GetParam().coins));
}

INSTANTIATE_TEST_SUITE_P(Dev, ExchangeDeveloperKey,
                         ::testing::Values(DevCase{"Player", false, 0}, DevCase{"Developer", true, 300}),
                         army_test::ByName());

TEST_F(Economy, AWalletNearTheTopStopsThereInsteadOfWrappingRound) {
    Launch(0, 0, 100);
    // There is room for 2 more coins, while the steps due in the next 3.5 s would pay several
    // times that.
    f.Record().m_CoinCount = INT_MAX - 2;
    f.t.StepSeconds(3.5);
    EXPECT_EQ(f.Record().m_CoinCount, INT_MAX);
    EXPECT_GE(f.Record().m_TempResources, 0);
}

// --- Main base production -------------------------------------------------------------------------------

TEST_F(Economy, TwoPerSecondAtOnePointFiveAndLevelOneFillsToTheCapacity) {
    // The rate is 2 x 1.5 per level, so level 1 makes 3 a second. The amount moves in whole
    // seconds: 10.25 s count as 10 and give 30, and the extra quarter keeps the reading clear of
    // the update itself.
    Launch(1, 0);
    ASSERT_TRUE(Base().m_CurrentWoodPickup);
    EXPECT_TRUE(Stored(MainBaseController::WOOD_SAVE_KEY));
    Run(10.25);
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 30.0f);
    EXPECT_EQ(Counter(), "30/100");
    Run(30.0);
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 100.0f);
    EXPECT_EQ(Counter(), "100/100");
}

TEST_F(Economy, AnHourClosedIsThereAtOnceBoundedByTheCapacity) {
    Launch(1, 0);
    Run(3.25);
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 9.0f);
    f.t.GetEngine().SendQuit();
    // The clock moves while the game is closed; an hour at 3 a second would be 10800, far over the
    // capacity of 100.
    f.t.Clock().Jump(3600.0);
    f.Relaunch();
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 100.0f);
}

// The amount is worked out from the period's start at the present rate, not added up as time
// passes. After the purchase 11 s count at 4.5 each, giving 49.5 instead of 30 + 4.5.
TEST_F(Economy, AProductionPurchaseRevaluesTheWholePeriod) {
    Launch(1, 0);
    Run(10.25); // 30 at 3 a second
    f.Record().m_MainBaseUpgradeLvl = 2;
    Run(1.0); // 11 s at 4.5 a second
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 49.5f);
}

TEST_F(Economy, ACapacityPurchaseCarriesTheAmountOverAlsoAcrossARelaunch) {
    Launch(1, 0);
    Run(40.25); // full: 100 of 100
    f.Record().m_MainBaseCapacityLvl = 1;
    // Starts a new period and carries the old amount over. Without that, the new level would be
    // applied to a period that had stood full for some seconds.
    Base().ResetPickupTimerAfterUpgrade();
    EXPECT_EQ(Base().m_LeftOverWood, 100);
    // The default of -1 tells a missing key from a stored amount.
    EXPECT_EQ(f.t.Settings().GetInt(MainBaseController::LEFT_OVER_WOOD_SAVE_KEY, -1), 100);
    Run(5.0); // the last update comes four whole seconds into the new period
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 112.0f);
    EXPECT_EQ(Counter(), "112/" + std::to_string(Base().GetMaxCapacityCurrent()));
    f.t.GetEngine().SendQuit();
    f.Relaunch();
    EXPECT_EQ(Base().m_LeftOverWood, 100);
    // The carried 100 must be counted once after the relaunch. The range leaves room for one more
    // update of 3, since launching takes some time itself.
    EXPECT_GE(Wood().GetCurrentWoodAmount(), 112.0f);
    EXPECT_LT(Wood().GetCurrentWoodAmount(), 116.0f);
}

TEST_F(Economy, ACapacityPurchaseCarriesOverOnlyTheWholeUnitsGathered) {
    Launch(2, 0); // 2 x 1.5 x 1.5 = 4.5 a second
    Run(3.25);
    ASSERT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 13.5f);
    f.Record().m_MainBaseCapacityLvl = 1;
    Base().ResetPickupTimerAfterUpgrade();
    // The carried amount is an int, so 3 s at 4.5 a second, 13.5 in all, go over as 13.
    EXPECT_EQ(Base().m_LeftOverWood, 13) << "the half unit goes";
    EXPECT_EQ(f.t.Settings().GetInt(MainBaseController::LEFT_OVER_WOOD_SAVE_KEY, -1), 13);
}

TEST_F(Economy, CollectingTwelvePointSevenGivesTwelveAndTheBagsAndANewPeriod) {
    Launch(1, 0);
    Run(0.5);
    Wood().SetCurrentWoodAmount(12.7f);
    Wood().OnObjectPickup(); // within its delay: ignored
    EXPECT_EQ(f.Record().m_ResourcesCount, 0);
    Run(0.75);
    // Set again because production may have overwritten the first value meanwhile. The counter
    // rounds 12.7 to 13, but the collection cuts it to 12.
    Wood().SetCurrentWoodAmount(12.7f);
    EXPECT_EQ(Counter(), "13/100");
    // This reference turns empty once the object is destroyed, which is how the old pickup's end
    // is checked below.
    tw::Ref<tw::GameObject> pickup = &Wood().GetGameObject();
    Wood().OnObjectPickup();
    EXPECT_EQ(f.Record().m_ResourcesCount, 12);
    EXPECT_EQ(f.Army().m_ResourceBagCount, 5);
    EXPECT_EQ(f.StoredBags(), 5);
    // Collecting removes the start at once; it is written again when the next pickup appears,
    // within the second that follows.
    EXPECT_FALSE(Stored(MainBaseController::WOOD_SAVE_KEY));
    EXPECT_EQ(f.GainTexts(), 1u);
    EXPECT_EQ(f.LastGain(), "+12");
    // The material and the period's end were stored together with the record.
    const auto stored = PlayerData::FromJson(f.t.Settings().GetString(PlayerData::PLAYER_PREFS_SAVE_KEY, ""));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_ResourcesCount, 12);
    Run(1.0);
    EXPECT_FALSE(pickup);
    ASSERT_TRUE(Base().m_CurrentWoodPickup);
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 0.0f);
    EXPECT_TRUE(Stored(MainBaseController::WOOD_SAVE_KEY));
    EXPECT_EQ(f.Elements("Counter"), 1u);
}

TEST_F(Economy, TheProduceIsNotCollectedOutsideGathering) {
    Launch(1, 0);
    // Well past the pickup delay, so the game state is the one reason left for the refusal.
    Run(5.25);
    f.Game().m_CurrentGameState = GameState::Battle;
    Wood().OnObjectPickup();
    EXPECT_EQ(f.Record().m_ResourcesCount, 0);
    EXPECT_TRUE(Stored(MainBaseController::WOOD_SAVE_KEY));
}

TEST_F(Economy, TheBaseStartsWithItsHealthRaisedByTheProductionLevel) {
    // 200 plus 3 levels of 50.
    Launch(3, 0);
    EXPECT_FLOAT_EQ(Base().m_Health, 350.0f);
}

TEST_F(Economy, AStartAheadOfTheClockRestartsThePeriodNowKeepingWhatWasCarried) {
    // Both keys are written before the launch, as if left by an earlier run: a start one day in
    // the future and 20 units carried. The start is moved to now and the 20 stay, so 2 s at 3 a
    // second make 26.
    f.t.Settings().SetString(MainBaseController::WOOD_SAVE_KEY,
                             tw::FormatUtc(f.t.Clock().Now().Plus(86400.0)));
    f.t.Settings().SetInt(MainBaseController::LEFT_OVER_WOOD_SAVE_KEY, 20);
    Launch(1, 0);
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 20.0f);
    Run(2.0);
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 26.0f);
    const auto start = tw::ParseUtc(f.t.Settings().GetString(MainBaseController::WOOD_SAVE_KEY, ""));
    ASSERT_TRUE(start);
    EXPECT_LE(*start, f.t.Clock().Now());
}

TEST_F(Economy, TheClockSetBackWhilePlayingLeavesTheProduceWhereItStands) {
    Launch(1, 0);
    Run(10.25); // 3 a second
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 30.0f);
    // The period's start now lies two hours ahead. The amount standing is moved into the carried
    // wood and a new period starts, so a clock that later catches up cannot produce those hours
    // again.
    f.t.Clock().Jump(-7200.0);
    Run(1.0);
    // Nothing was produced twice: what lay there stays, and the period runs on from now.
    EXPECT_GE(Wood().GetCurrentWoodAmount(), 30.0f);
    // Up to one second's production may fall on either side of the jump, so a range is checked
    // here and exact growth from there on.
    EXPECT_LE(Wood().GetCurrentWoodAmount(), 33.0f);
    const float standing = Wood().GetCurrentWoodAmount();
    const int carried = Base().m_LeftOverWood;
    EXPECT_GE(carried, 30);
    Run(2.0);
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), standing + 6.0f);
    // Also across a relaunch: the carried amount was stored with the new start.
    f.t.GetEngine().SendQuit();
    f.Relaunch();
    EXPECT_EQ(Base().m_LeftOverWood, carried);
    EXPECT_GE(Wood().GetCurrentWoodAmount(), standing + 6.0f);
}

// While the app was closed: what stood there when it went away stays, and the period runs on from now.
TEST_F(Economy, TheClockSetBackWhileClosedLeavesTheProduceAsLastSeen) {
    Launch(1, 0);
    Run(10.25); // 3 a second
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 30.0f);
    // Quitting records the amount standing, which the next launch needs when it finds the clock
    // behind the stored start.
    f.t.GetEngine().SendQuit();
    f.t.Clock().Jump(-7200.0);
    f.Relaunch();
    EXPECT_EQ(Base().m_LeftOverWood, 30);
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 30.0f);
    Run(2.0);
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 36.0f);
    const auto start = tw::ParseUtc(f.t.Settings().GetString(MainBaseController::WOOD_SAVE_KEY, ""));
    ASSERT_TRUE(start);
    EXPECT_LE(*start, f.t.Clock().Now());
    // Never past the capacity, however long it was seen producing.
    f.t.GetEngine().SendQuit();
    f.t.Clock().Jump(86400.0);
    // The second quit sees the clock a day on, where 3 a second would come to 259200 units. After
    // the jump back past the start, the carried amount must be the capacity and no more.
    f.t.GetEngine().SendQuit();
    f.t.Clock().Jump(-3.0 * 86400.0);
    f.Relaunch();
    EXPECT_EQ(Base().m_LeftOverWood, Base().GetMaxCapacityCurrent());
}

TEST_F(Economy, AnUnreadableStartCountsAsMissingWithOneWarning) {
    // Captures from before the launch, where the stored start is first read. One warning in over 3
    // s of updates shows that the bad text is replaced and not read again.
    tw::test::CapturedLog warnings("LastDateWood");
    f.t.Settings().SetString(MainBaseController::WOOD_SAVE_KEY, "yesterday");
    Launch(1, 0);
    Run(3.25);
    EXPECT_EQ(warnings.Count(), 1u);
    // The period starts at the launch instead, so 3 whole seconds give 9.
    EXPECT_FLOAT_EQ(Wood().GetCurrentWoodAmount(), 9.0f);
    EXPECT_TRUE(tw::ParseUtc(f.t.Settings().GetString(MainBaseController::WOOD_SAVE_KEY, "")));
}

TEST_F(Economy, TheBasesFallLosesTheBattle) {
    Launch(0, 0);
    int lost = 0;
    f.Game().m_GameLostEvent.Subscribe([&lost] { ++lost; });
    // Damage ends the battle here from the Battle state, so it is set before the hit; 1000 is well
    // over the base's 200 health at level 0.
    f.Game().m_CurrentGameState = GameState::Battle;
    Base().TakeDamage(1000.0f);
    EXPECT_EQ(f.Game().m_CurrentGameState, GameState::BattleEnd);
    EXPECT_FALSE(Base().GetGameObject().ActiveSelf());
    // The state changes with the hit, but the lost event comes after the game-over delay, so the
    // count is read half a second past it.
    f.t.StepSeconds(f.Game().m_DelayTillGameOverScreen + 0.5);
    EXPECT_EQ(lost, 1) << "the end that follows is a loss";
}

} // namespace
