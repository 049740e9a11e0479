/*
 * These tests boot the shipped home scene with a stored record and open the barracks, farm and
 * main base cards through the game's UI controller. Since the prices and amounts belong to the
 * content, most expected figures are derived from the live controllers and templates instead of
 * being written out. The later cases press the purchase handlers and check what changes in the
 * saved player, the army and the wood timer. A table of purchases, each one coin short of its
 * price, checks that a refusal changes nothing. The anonymous namespace blocks are one and the
 * same namespace within this source file, so the fixture and constants of an earlier block can be
 * used in the later ones.
 */
#include "../army/ArmyFixture.h"
#include "game/army/PlayerController.h"
#include "game/core/GameManager.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmController.h"
#include "game/farming/FarmLvlUpgrade.h"
#include "game/farming/MainBaseController.h"
#include "game/farming/MaterialPickupObject.h"
#include "game/farming/WoodPickupObject.h"
#include "game/presentation/GameUIController.h"
#include "game/upgrades/ArmyBarracksController.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "game/upgrades/MainBaseUpgrade.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/text/NumberText.h"
#include "support/Checked.h"
#include "support/ShippedGame.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// The real home scene with a stored record.
class HomeUpgrades : public tw::test::ShippedGameTest {
protected:
    // The steps let the scene start up before the two static instances are checked. The tests
    // dereference those instances without further checks, so this has to run first.
    void Launch(const std::string& record) {
        Boot(tw::test::ShippedSystems::None, record);
        t.Step(2);
        ASSERT_TRUE(GameUIController::instance);
        ASSERT_TRUE(ArmyBarracksController::m_Instance);
    }
    std::string Text(const std::string& path) {
        return tw::test::Must(Find(path).GetComponent<tw::UIText>(), path).m_Text;
    }

    // The material a crop of the shipped farm gives at a farm level, worked out from the content's values:
    // the level's crop template, its material's amount, grown by the plot's multiplier once per level
    // within the tier and rounded up.
    int CropMaterialAt(int farmLevel) {
        // Plot 0 stands for the farm as a whole here, and its tier length and multiplier are the
        // ones used below.
        const GameManager& game = tw::test::Must(GameManager::instance, "the game manager");
        const FarmAreaController& plot = tw::test::Must(game.m_FarmAreaController.at(0), "plot 0");
        const FarmController& crop =
            tw::test::Must(plot.GetFarmToSpawn(farmLevel).Get(), "the crop template");
        const MaterialPickupObject& material = tw::test::Must(crop.m_PickupObject.Get(), "the crop material");
        // The lower bound of 1 keeps the remainder below from dividing by zero. With a tier of 1
        // the remainder is always 0, so no growth is applied.
        const int tier = std::max(1, plot.m_FarmVusualChangeLvlRequirement);
        float amount = static_cast<float>(material.m_AmountToAdd);
        // Growth starts again with each crop. With a tier of 5, for instance, level 4 multiplies
        // four times, level 5 not at all because a new crop template begins, and level 7 twice.
        for (int i = 0; i < farmLevel % tier; ++i) {
            amount *= plot.m_ResourceAmountMultiplier;
        }
        // Rounding happens once, after all the multiplications. An amount of 2 with a multiplier
        // of 1.2 gives 2.88 at the second level of growth and so 3, while rounding at each step
        // would give 3 and then 4.
        return static_cast<int>(std::ceil(amount));
    }
    // The main base card's labels and bonuses at the stored production and capacity levels.
    void ExpectMainBaseFigures(int production, int capacity) {
        const MainBaseController& base = *MainBaseController::instance;
        // Works in float and leaves the value unrounded, so that the label and the bonus are each
        // rounded only when they are formatted.
        auto productionAt = [&](int level) {
            float p = static_cast<float>(base.m_MaterialsPerSecondDef);
            for (int i = 0; i < level; ++i) {
                p *= base.m_MaterialsPerSecondIncreaseMultiplier;
            }
            return p;
        };
        const std::string card = BASE_CARD_PATH;
        EXPECT_EQ(Text(card + "/ProductionRow/Label"), tw::FormatFixed(productionAt(production), 1) +
                                                           " (LVL " + std::to_string(production + 1) + ")");
        // The difference is taken before formatting. Subtracting two labels already cut to one
        // decimal could be off by 0.1: 1.44 to 1.76 adds 0.32, shown as 0.3, while 1.4 and 1.8
        // differ by 0.4.
        EXPECT_EQ(Text(card + "/ProductionRow/Buy/Bonus"),
                  "+" + tw::FormatFixed(productionAt(production + 1) - productionAt(production), 1));
        const int now = base.GetMaxCapacityCurrent();
        // Computed apart from the card for the level after the stored one, so the bonus is checked
        // against the same progression function with capacity + 1.
        const int next = GameProps::CalculateProgressiveInt(base.m_MaterialCapacityDef,
                                                            base.m_MaterialCapacityIncreasePerLvlMultiplier,
                                                            capacity + 1, 0, true);
        EXPECT_EQ(Text(card + "/CapacityRow/Label"),
                  std::to_string(now) + " (LVL " + std::to_string(capacity + 1) + ")");
        EXPECT_EQ(Text(card + "/CapacityRow/Buy/Bonus"), "+" + std::to_string(next - now));
        EXPECT_GT(next, now) << "a capacity purchase gives more";
    }
    // The same path appears again as BASE_CARD further down, so the two have to change together.
    static constexpr const char* BASE_CARD_PATH = "/UpgradesCanvas/MainBaseCard";
};

constexpr const char* CARD = "/UpgradesCanvas/BarracksCard";

TEST_F(HomeUpgrades, BarracksPanelOpensThroughTheHudAndShowsTheArmy) {
    Launch(R"({"m_SnakeCount":5,"m_CoinCount":40})");
    EXPECT_FALSE(Shown(CARD));
    GameUIController::instance->ShowBarrackUpgrades(true);
    EXPECT_TRUE(Shown(CARD));
    EXPECT_FALSE(Shown("/UpgradesCanvas/RefillCard"));
    EXPECT_EQ(Text(std::string(CARD) + "/SizeRow/Label"), "Army size: 5 (LVL 1)");
    EXPECT_EQ(Text(std::string(CARD) + "/SizeRow/Buy/Level"), "LVL 2:");
    // The bonus is a number of characters taken from the live army settings, so a change to the
    // content's army growth does not break this check.
    EXPECT_EQ(Text(std::string(CARD) + "/SizeRow/Buy/Bonus"),
              "+" + std::to_string(PlayerController::instance->m_SnakeSizeIncreasePerLvl));
    // 40 coins do not buy the first size level.
    EXPECT_TRUE(Shown(std::string(CARD) + "/SizeRow/Buy/Grey"));
    // An army of 5 is below the merge size, so the row stays hidden although the rest of the card
    // is open.
    EXPECT_FALSE(Shown(std::string(CARD) + "/MergeRow"));
    GameUIController::instance->ShowBarrackUpgrades(false);
    EXPECT_FALSE(Shown(CARD));
}

// The wallet is large enough to fill the army in one press, which is why the card is expected to
// change over to the upgrades straight afterwards.
TEST_F(HomeUpgrades, AnArmyShortOfItsMaximumSeesTheRefillCard) {
    Launch(R"({"m_SnakeCount":2,"m_CoinCount":1000})");
    GameUIController::instance->ShowBarrackUpgrades(true);
    EXPECT_TRUE(Shown("/UpgradesCanvas/RefillCard"));
    EXPECT_FALSE(Shown(CARD));
    tw::GameObject& refill = Find("/UpgradesCanvas/RefillCard/RefillRow/Buy");
    EXPECT_EQ(Text("/UpgradesCanvas/RefillCard/RefillRow/Buy/PricePill/Price"),
              std::to_string(ArmyBarracksController::m_Instance->GetRefillPrice()));
    // Pressing the button component, not the controller's method, also covers the link between the
    // two in the scene.
    refill.GetComponent<tw::UIButton>()->Press();
    EXPECT_EQ(PlayerController::instance->SnakeSize(), PlayerController::instance->m_MaxSnakeSize);
    EXPECT_TRUE(Shown(CARD));
}

} // namespace

namespace {

TEST_F(HomeUpgrades, FarmPanelOpensThroughTheHudWithTheFirstCropsMaterial) {
    Launch(R"({"m_SnakeCount":5,"m_CoinCount":0,"m_FarmSize":1})");
    GameUIController::instance->ShowFarmAreaUpgrade(true);
    EXPECT_TRUE(Shown("/UpgradesCanvas/FarmCard"));
    // The first character has to be a digit, so an empty label fails: its substring is empty too
    // and the search returns npos.
    EXPECT_EQ(Text("/UpgradesCanvas/FarmCard/LevelRow/Label").substr(0, 1).find_first_of("0123456789"), 0u);
    EXPECT_NE(Text("/UpgradesCanvas/FarmCard/LevelRow/Label").find("(LVL 1)"), std::string::npos);
    // The figures a harvest gives: the first crop's material, grown by the plot's multiplier per level
    // within the tier, rounded up.
    const int now = CropMaterialAt(0);
    EXPECT_EQ(Text("/UpgradesCanvas/FarmCard/LevelRow/Label"), std::to_string(now) + " (LVL 1)");
    // Whole amounts are subtracted here, each already rounded up, because that is the difference a
    // player sees between two harvests. If level 0 gives 2 and level 1 gives 2.4, rounded up to 3,
    // the bonus is +1.
    EXPECT_EQ(Text("/UpgradesCanvas/FarmCard/LevelRow/Buy/Bonus"),
              "+" + std::to_string(CropMaterialAt(1) - now));
    EXPECT_EQ(Text("/UpgradesCanvas/FarmCard/LevelRow/Buy/Level"), "LVL 2:");
    EXPECT_TRUE(Shown("/UpgradesCanvas/FarmCard/LevelRow/Buy/Grey"));
    GameUIController::instance->ShowFarmAreaUpgrade(false);
    EXPECT_FALSE(Shown("/UpgradesCanvas/FarmCard"));
}

} // namespace

namespace {

constexpr const char* BASE_CARD = "/UpgradesCanvas/MainBaseCard";

TEST_F(HomeUpgrades, MainBasePanelAtLevelsZeroShowsLevelOneAndOffersLevelTwo) {
    // The record leaves the two base levels out, so this also checks that absent fields count as
    // level 0.
    Launch(R"({"m_SnakeCount":5,"m_CoinCount":0})");
    GameUIController::instance->ShowMainBaseUpgrades(true);
    EXPECT_TRUE(Shown(BASE_CARD));
    const MainBaseController& base = *MainBaseController::instance;
    EXPECT_EQ(Text(std::string(BASE_CARD) + "/ProductionRow/Label"),
              tw::FormatFixed(static_cast<float>(base.m_MaterialsPerSecondDef), 1) + " (LVL 1)");
    EXPECT_EQ(Text(std::string(BASE_CARD) + "/CapacityRow/Label"),
              std::to_string(base.GetMaxCapacityCurrent()) + " (LVL 1)");
    EXPECT_EQ(Text(std::string(BASE_CARD) + "/ProductionRow/Buy/Level"), "LVL 2:");
    EXPECT_EQ(Text(std::string(BASE_CARD) + "/CapacityRow/Buy/Level"), "LVL 2:");
    // One decimal for the production bonus, a whole number for the capacity's.
    EXPECT_NE(Text(std::string(BASE_CARD) + "/ProductionRow/Buy/Bonus").find('.'), std::string::npos);
    EXPECT_EQ(Text(std::string(BASE_CARD) + "/CapacityRow/Buy/Bonus").find('.'), std::string::npos);
    ExpectMainBaseFigures(0, 0);
    EXPECT_TRUE(Shown(std::string(BASE_CARD) + "/ProductionRow/Buy/Grey"));
    GameUIController::instance->ShowMainBaseUpgrades(false);
    EXPECT_FALSE(Shown(BASE_CARD));
}

// Stored levels counted from 0, so a production of 3 is expected to read "LVL 4" on the card. The
// cases raise one level alone and then both, which would show up a card that mixes the two rows.
struct BaseLevels {
    const char* name;
    int production;
    int capacity;
};

class MainBaseCard : public HomeUpgrades, public ::testing::WithParamInterface<BaseLevels> {};

TEST_P(MainBaseCard, ShowsTheLevelsFiguresAndWhatTheNextLevelAdds) {
    Launch(R"({"m_SnakeCount":5,"m_CoinCount":0,"m_MainBaseUpgradeLvl":)" +
           std::to_string(GetParam().production) + R"(,"m_MainBaseCapacityLvl":)" +
           std::to_string(GetParam().capacity) + "}");
    GameUIController::instance->ShowMainBaseUpgrades(true);
    ExpectMainBaseFigures(GetParam().production, GetParam().capacity);
}

// The lambda turns the name into part of the test's name, where gtest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Levels, MainBaseCard,
                         ::testing::Values(BaseLevels{"Zero", 0, 0}, BaseLevels{"ProductionThree", 3, 0},
                                           BaseLevels{"CapacityFour", 0, 4}, BaseLevels{"Both", 2, 5}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(HomeUpgrades, ProductionKeepsThePeriodAndCapacityRestartsItKeepingTheGathered) {
    Launch(R"({"m_SnakeCount":5,"m_CoinCount":100000})");
    MainBaseController& base = *MainBaseController::instance;
    MainBaseUpgrade& panel = *GameUIController::instance->m_MainBaseUpgrade;
    // Time has to pass first, so that some wood has been gathered and a restarted period can be
    // told apart from the old one by its later start.
    t.StepSeconds(5.0);
    const tw::UtcTime start = base.m_WoodPickupStartTime;
    // Read after the waiting and just before the purchase, so that the difference is the price
    // alone.
    const int coins = PlayerData::m_Player->m_CoinCount;

    panel.ShowUpgradePanel(true);
    panel.OnBaseUpgradeClicked();
    EXPECT_EQ(PlayerData::m_Player->m_MainBaseUpgradeLvl, 1);
    EXPECT_EQ(PlayerData::m_Player->m_CoinCount, coins - MainBaseController::instance->m_BaseUpgradePrice);
    // A faster production must not throw away the running period, so the start time has to be
    // exactly the one read above.
    EXPECT_EQ(base.m_WoodPickupStartTime, start);

    ASSERT_TRUE(base.m_CurrentWoodPickup);
    // Read before the capacity purchase, because that starts a new period and moves the amount to
    // the leftover. The cast drops the fraction, so 7.9 gathered would be carried over as 7.
    const int gathered = static_cast<int>(base.m_CurrentWoodPickup->GetCurrentWoodAmount());
    // With nothing gathered, the comparison with the leftover below could pass on 0 == 0 and prove
    // nothing.
    ASSERT_GT(gathered, 0);
    panel.OnCapacityUpgradeClicked();
    EXPECT_EQ(PlayerData::m_Player->m_MainBaseCapacityLvl, 1);
    EXPECT_GT(base.m_WoodPickupStartTime, start);
    EXPECT_EQ(base.m_LeftOverWood, gathered);
    EXPECT_EQ(Text(std::string(BASE_CARD) + "/CapacityRow/Buy/Level"), "LVL 3:");
}

} // namespace

namespace {

TEST_F(HomeUpgrades, AHiddenBarracksTakesItsDoorZoneWithIt) {
    Launch(R"({"m_SnakeCount":5,"m_CoinCount":0})");
    ArmyBarracksController::m_Instance->Show(false);
    EXPECT_FALSE(Shown("/Barracks"));
    // The zone sits under another root than the building, so it does not follow the building's
    // active state through the hierarchy and needs its own check.
    EXPECT_FALSE(Shown("/BarracksUpgrades/Zone"));
    ArmyBarracksController::m_Instance->Show(true);
    EXPECT_TRUE(Shown("/Barracks"));
    EXPECT_TRUE(Shown("/BarracksUpgrades/Zone"));
}

} // namespace

namespace {

TEST_F(HomeUpgrades, EscapeClosesWhicheverUpgradeCardIsOpen) {
    Launch(R"({"m_SnakeCount":2,"m_CoinCount":0})");
    GameUIController& ui = *GameUIController::instance;
    // Goes through the keyboard input instead of calling a close method, so the key handling is
    // part of what is tested.
    const auto escape = [&] { t.TapKey(tw::Key::Escape); };
    ui.ShowBarrackUpgrades(true); // two characters missing: the refill card
    ASSERT_TRUE(Shown("/UpgradesCanvas/RefillCard"));
    escape();
    EXPECT_FALSE(Shown("/UpgradesCanvas/RefillCard"));
    ui.ShowMainBaseUpgrades(true);
    escape();
    EXPECT_FALSE(Shown(BASE_CARD));
    ui.ShowFarmAreaUpgrade(true);
    escape();
    EXPECT_FALSE(Shown("/UpgradesCanvas/FarmCard"));
}

} // namespace

namespace {

// Every purchase of the three panels, one coin short of its price: the wallet cannot pay it, so the
// record stays as it was in every member and the button stays greyed.
struct UnpaidPurchase {
    // Also becomes part of the test's name, so keep it to letters, digits and underscores.
    const char* name;
    const char* record; // the stored record; the coins are set to one short of the price once booted
    // These are plain function pointers, so the lambdas in the table cannot capture anything. They
    // receive the UI and look up the rest when called, which has to be after the launch.
    void (*open)(GameUIController& ui);
    // Called before the coins are set and the card is opened, so it must not depend on either.
    int (*price)(GameUIController& ui);
    void (*press)(GameUIController& ui);
    const char* button; // the buy button whose grey panel shows; null when the row is not offered
};

void PrintTo(const UnpaidPurchase& c, std::ostream* out) {
    *out << c.name;
}

// These helpers fetch the controllers anew on each call. The scene is booted for each test, so
// nothing in the static table may hold on to a controller.
ArmyBarracksController& Barracks(GameUIController& ui) {
    return tw::test::Must(ui.m_BarracksUpgrade.Get(), "the barracks");
}
MainBaseController& Base() {
    return tw::test::Must(MainBaseController::instance.Get(), "the main base");
}
MainBaseUpgrade& BasePanel(GameUIController& ui) {
    return tw::test::Must(ui.m_MainBaseUpgrade.Get(), "the main base panel");
}
FarmLvlUpgrade& FarmPanel(GameUIController& ui) {
    return tw::test::Must(ui.m_FarmLvlUpgrade.Get(), "the farm panel");
}

// To add a purchase, pick a record in which the card that offers it is the one that opens. The
// refill row, for example, needs an army below its maximum, while the other barracks rows need a
// full one.
const UnpaidPurchase UNPAID_PURCHASES[] = {
    {"ArmySize", R"({"m_SnakeCount":5})", [](GameUIController& ui) { ui.ShowBarrackUpgrades(true); },
     [](GameUIController& ui) { return Barracks(ui).GetNextSnakeSizeCost(); },
     [](GameUIController& ui) { Barracks(ui).OnSizeUpgradeButtonPressed(); },
     "/UpgradesCanvas/BarracksCard/SizeRow/Buy"},
    {"Damage", R"({"m_SnakeCount":5})", [](GameUIController& ui) { ui.ShowBarrackUpgrades(true); },
     [](GameUIController& ui) { return Barracks(ui).GetNextSnakeStrengthCost(); },
     [](GameUIController& ui) { Barracks(ui).OnStrengthUpgradeButtonPressed(); },
     "/UpgradesCanvas/BarracksCard/DamageRow/Buy"},
    // Below the merge size the merge row is not offered; a press that reaches it anyway costs what the next
    // army size costs.
    {"Merge", R"({"m_SnakeCount":5})", [](GameUIController& ui) { ui.ShowBarrackUpgrades(true); },
     [](GameUIController& ui) { return Barracks(ui).GetNextSnakeSizeCost(); },
     [](GameUIController& ui) { Barracks(ui).OnMergeUpgradeButtonPressed(); }, nullptr},
    {"RefillOne", R"({"m_SnakeCount":2})", [](GameUIController& ui) { ui.ShowBarrackUpgrades(true); },
     [](GameUIController& ui) { return Barracks(ui).m_SnakeRefillPricePerCharacter; },
     [](GameUIController& ui) { Barracks(ui).OnRefillButtonPressed(); },
     "/UpgradesCanvas/RefillCard/RefillRow/Buy"},
    {"MainBaseProduction", R"({"m_SnakeCount":5})",
     [](GameUIController& ui) { ui.ShowMainBaseUpgrades(true); },
     [](GameUIController&) { return Base().GetNextBaseCost(); },
     [](GameUIController& ui) { BasePanel(ui).OnBaseUpgradeClicked(); },
     "/UpgradesCanvas/MainBaseCard/ProductionRow/Buy"},
    {"MainBaseCapacity", R"({"m_SnakeCount":5})", [](GameUIController& ui) { ui.ShowMainBaseUpgrades(true); },
     [](GameUIController&) { return Base().GetNextCapacityCost(); },
     [](GameUIController& ui) { BasePanel(ui).OnCapacityUpgradeClicked(); },
     "/UpgradesCanvas/MainBaseCard/CapacityRow/Buy"},
    {"FarmLevel", R"({"m_SnakeCount":5,"m_FarmSize":1})",
     [](GameUIController& ui) { ui.ShowFarmAreaUpgrade(true); },
     [](GameUIController& ui) { return FarmPanel(ui).GetNextLevelPrice(); },
     [](GameUIController& ui) { FarmPanel(ui).OnFarmUpgradeClicked(); },
     "/UpgradesCanvas/FarmCard/LevelRow/Buy"},
};

class PurchaseRefused : public HomeUpgrades, public ::testing::WithParamInterface<UnpaidPurchase> {};

// One coin short is the tightest refusal: a price of 100 is tried with 99 coins, so a comparison
// that is off by one would let the purchase through and alter the record.
TEST_P(PurchaseRefused, OneCoinShortChangesNothingAndLeavesTheButtonGreyed) {
    const UnpaidPurchase& purchase = GetParam();
    Launch(purchase.record);
    GameUIController& ui = *GameUIController::instance;
    const int price = purchase.price(ui);
    // A price of 0 would set the wallet to -1 and no longer test the boundary.
    ASSERT_GT(price, 0) << purchase.name;
    // Has to come before the card is opened, so that the grey panel is decided with this wallet.
    PlayerData::m_Player->m_CoinCount = price - 1;
    purchase.open(ui);
    // A copy, not a reference, taken after opening so that only the effect of the press is
    // measured. Comparing the whole record also catches a level or a character that was granted
    // without payment.
    const Player before = *PlayerData::m_Player;
    purchase.press(ui);
    EXPECT_EQ(*PlayerData::m_Player, before)
        << "before " << PlayerData::ToJson(before) << ", after " << PlayerData::ToJson(*PlayerData::m_Player);
    if (purchase.button != nullptr) {
        // The grey panel is reached through the button's own field instead of a path, so the check
        // does not depend on where the row keeps it.
        const Btn_Upgrade& button =
            tw::test::Must(Find(purchase.button).GetComponent<Btn_Upgrade>(), "button");
        EXPECT_TRUE(tw::test::Must(button.m_GreyPanel.Get(), "grey panel").ActiveSelf()) << purchase.button;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPanel, PurchaseRefused, ::testing::ValuesIn(UNPAID_PURCHASES),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
