/*
 * These tests run the barracks controller in a small built scene where prices and army limits are
 * set by hand, so expected coins, sizes and labels can be worked out on paper. A test picks a
 * stored record, launches the scene with it, opens the panel and calls the button handlers
 * directly. It then compares the live army, the saved player and the visible texts. The controller
 * and the player are reached through static pointers that are used only after the launch. Prices
 * include a rounding step, which is why 150 appears as 155, 160 as 165 and 640 as 675.
 */
#include "../army/ArmyFixture.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/upgrades/ArmyBarracksController.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "support/Checked.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A barracks with both views and its four buttons. Army: 5 to start, +5 per size level, merging from 10
// characters, each merge level costing 10 / 2 = 5 slots. Prices: size 100 (x1.5), damage 80 (x2), refill 10.
std::string BarracksObject() {
    // The path must be the button's real place in the tree, because the component refers to its
    // labels by absolute path. For "/Barracks/Upgrades/Size" the object is named "Size" and its
    // price label is looked up at "/Barracks/Upgrades/Size/Price", the child declared below.
    auto button = [](const std::string& path) {
        const std::string name = path.substr(path.rfind('/') + 1);
        return R"({"name": ")" + name + R"(", "components": [{"type": "Btn_Upgrade", "m_TxtPrice": ")" +
               path + R"(/Price", "m_TxtLVL": ")" + path + R"(/Level", "m_TxtBonus": ")" + path + R"(/Bonus",
                   "m_GreyPanel": ")" +
               path + R"(/Grey"}],
                 "children": [{"name": "Price", "components": [{"type": "UIText"}]},
                              {"name": "Level", "components": [{"type": "UIText"}]},
                              {"name": "Bonus", "components": [{"type": "UIText"}]}, {"name": "Grey"}]})";
    };
    // Both panels start inactive, so a panel that a test finds shown was switched on by the
    // controller.
    return R"({"name": "Barracks", "position": [20, 0, 0],
      "components": [{"type": "ArmyBarracksController", "m_UpgradesPanel": "/Barracks/Upgrades",
        "m_RefillSnakeObj": "/Barracks/Refill", "m_BarackBuilding": "/Barracks/Building", "m_Info": "/Barracks/Info",
        "m_Btn_ArmySize": "/Barracks/Upgrades/Size", "m_Btn_Damage": "/Barracks/Upgrades/Damage",
        "m_Btn_Merge": "/Barracks/Upgrades/Merge", "m_Btn_Refill": "/Barracks/Refill/Refill",
        "m_TextArmySize": "/Barracks/Upgrades/ArmySizeText", "m_TextDamage": "/Barracks/Upgrades/DamageText",
        "m_SnakeRefillPricePerCharacter": 10, "m_SnakeSizeDefaultPrice": 100, "m_SnakeSizePriceMultiplier": 1.5,
        "m_SnakeStrengthDefaultPrice": 80, "m_SnakeStrengthPriceMultiplier": 2,
        "m_VFXSizeUpgrade": "Puff", "m_VFXSizeLifetime": 0.5, "m_VFXMergeUpgrade": "Puff", "m_VFXMergeLifetime": 0.5}],
      "children": [
        {"name": "Building"}, {"name": "Info"},
        {"name": "Upgrades", "active": false, "children": [)" +
           button("/Barracks/Upgrades/Size") + "," + button("/Barracks/Upgrades/Damage") + "," +
           button("/Barracks/Upgrades/Merge") + R"(,
          {"name": "ArmySizeText", "components": [{"type": "UIText"}]},
          {"name": "DamageText", "components": [{"type": "UIText"}]}]},
        {"name": "Refill", "active": false, "children": [)" +
           button("/Barracks/Refill/Refill") + R"(]}]})";
}

// The three levels are stored levels counted from 0, while the labels count from 1: stored level 1
// is shown as "LVL 2".
std::string Record(int snakes, int coins, int sizeLvl = 0, int strengthLvl = 0, int mergeLvl = 0) {
    return R"({"m_SnakeCount":)" + std::to_string(snakes) + R"(,"m_CoinCount":)" + std::to_string(coins) +
           R"(,"m_SnakeSizeLvl":)" + std::to_string(sizeLvl) + R"(,"m_SnakeStrengthLvl":)" +
           std::to_string(strengthLvl) + R"(,"m_MergeLvl":)" + std::to_string(mergeLvl) + "}";
}

class Barracks : public ::testing::Test {
protected:
    // Returns void because gtest's ASSERT macros can only be used in functions that do. Call it
    // first in every test, since the accessors below dereference pointers without checking them.
    void Launch(const std::string& record) {
        // An effect with no components is enough here, as the tests only count objects by name.
        // The barracks object refers to it as "Puff" in both of its effect fields.
        f.t.Content().AddTemplateText("Puff", R"({"components": []})", "Puff.json");
        // Each character throws an axe of 10 damage, 1.2 times more per damage level.
        f.t.Content().AddTemplateText(
            "Axe", R"({"components": [{"type": "ProjectileController", "m_Damage": 10}]})", "Axe.json");
        // With these values the maximum is 5 + 5 * size level - 5 * merge level, so size level 1
        // gives 10 and one merge brings it back to 5.
        army_test::ArmySetup setup;
        setup.character = R"("m_Projectile": "Axe", "m_DamageUpgradePerLvl": 1.2)";
        setup.army =
            R"("m_StartingSnakeSize": 5, "m_SnakeSizeIncreasePerLvl": 5, "m_MaxSnakeSizeTillMerge": 10,
                        "m_MultiplierPerMergelvl": 2)";
        setup.record = record;
        setup.objects = BarracksObject();
        f.Launch(setup);
        ASSERT_TRUE(ArmyBarracksController::m_Instance);
    }
    ArmyBarracksController& B() { return *ArmyBarracksController::m_Instance; }
    Player& Saved() { return *PlayerData::m_Player; }
    // The path has to exist, because the result is dereferenced at once.
    tw::GameObject& Find(const std::string& path) { return *f.t.GetScene().Find(path); }
    bool Shown(const std::string& path) { return Find(path).ActiveSelf(); }
    std::string Text(const std::string& path) {
        return tw::test::Must(Find(path).GetComponent<tw::UIText>(), "UIText").m_Text;
    }
    // Looks at the root objects only, so an effect parented to another object would not be
    // counted.
    int Puffs() {
        int n = 0;
        for (tw::GameObject* o : f.t.GetScene().Roots()) {
            n += o->Name() == "Puff" ? 1 : 0;
        }
        return n;
    }

    army_test::ArmyFixture f;
};

// 7 coins pay for 7 / 10 = 0 characters, yet the offer stays at one so that the card still shows a
// price, 10, behind the grey panel. The press must then leave both the army and the coins alone.
TEST_F(Barracks, RefillWithFewerCoinsThanOneCharacterOffersOneGreyedAndBuysNothing) {
    Launch(Record(3, 7));
    B().ShowUpgradePanel(true);
    EXPECT_TRUE(Shown("/Barracks/Refill"));
    EXPECT_FALSE(Shown("/Barracks/Upgrades"));
    EXPECT_EQ(B().HowManyRefillsWithinBudget(), 1);
    EXPECT_EQ(Text("/Barracks/Refill/Refill/Price"), "10");
    EXPECT_TRUE(Shown("/Barracks/Refill/Refill/Grey"));

    B().OnRefillButtonPressed();
    EXPECT_EQ(f.Army().SnakeSize(), 3);
    EXPECT_EQ(Saved().m_CoinCount, 7);
    EXPECT_TRUE(Shown("/Barracks/Refill"));
}

TEST_F(Barracks, RefillBuysOnlyTheMissingCharacters) {
    Launch(Record(2, 75)); // coins for 7, 3 missing
    // The smaller of the two limits wins: 75 coins would buy 7, but 5 - 2 = 3 are missing.
    EXPECT_EQ(B().HowManyRefillsWithinBudget(), 3);
    B().ShowUpgradePanel(true);
    B().OnRefillButtonPressed();
    EXPECT_EQ(f.Army().SnakeSize(), 5);
    EXPECT_EQ(Saved().m_SnakeCount, 5);
    // Three characters at 10 each: 75 - 30 = 45.
    EXPECT_EQ(Saved().m_CoinCount, 45);
    // Full now: the panel switches to the upgrades.
    EXPECT_FALSE(Shown("/Barracks/Refill"));
    EXPECT_TRUE(Shown("/Barracks/Upgrades"));
}

TEST_F(Barracks, MergeIsOfferedOnlyFromTheMergeSize) {
    Launch(Record(5, 0));
    B().ShowUpgradePanel(true);
    EXPECT_TRUE(Shown("/Barracks/Upgrades"));
    EXPECT_FALSE(Shown("/Barracks/Upgrades/Merge"));

    // Exactly the price of the first size level, so this also covers a wallet that is emptied by
    // the purchase.
    PlayerData::m_Player->m_CoinCount = 100;
    B().OnSizeUpgradeButtonPressed(); // 5 -> 10, the merge size
    EXPECT_TRUE(Shown("/Barracks/Upgrades/Merge"));
}

TEST_F(Barracks, ArmySizePurchaseAddsExactlyOneLevelsWorth) {
    Launch(Record(5, 130));
    B().ShowUpgradePanel(true);
    B().OnSizeUpgradeButtonPressed();
    EXPECT_EQ(Saved().m_SnakeSizeLvl, 1);
    // 130 - 100 = 30, which is below the next price of 155 and so explains the grey panel checked
    // further down.
    EXPECT_EQ(Saved().m_CoinCount, 30);
    EXPECT_EQ(f.Army().SnakeSize(), 10);
    EXPECT_EQ(Saved().m_SnakeCount, 10);
    // Outside the tutorial the panel stays open, refreshed for the next level.
    EXPECT_TRUE(Shown("/Barracks/Upgrades"));
    EXPECT_EQ(Text("/Barracks/Upgrades/ArmySizeText"), "Army size: 10 (LVL 2)");
    EXPECT_EQ(Text("/Barracks/Upgrades/Size/Level"), "LVL 3:");
    EXPECT_EQ(Text("/Barracks/Upgrades/Size/Price"), "155");
    EXPECT_TRUE(Shown("/Barracks/Upgrades/Size/Grey"));
    // Count the effects soon after the purchase, since their configured lifetime is only 0.5.
    f.t.Step(1);
    EXPECT_EQ(Puffs(), 10); // one effect on each character
}

TEST_F(Barracks, MergeLeavesExactlyTheNewMaximum) {
    // Size level 1 gives a maximum of 10, so the army starts full and at the merge size.
    Launch(Record(10, 200, 1));
    B().ShowUpgradePanel(true);
    B().OnMergeUpgradeButtonPressed();
    EXPECT_EQ(Saved().m_MergeLvl, 1);
    EXPECT_EQ(Saved().m_CoinCount, 45); // the next size upgrade's price, 155
    // The merge takes 5 slots from the maximum of 10. The army has to shrink with it, because a
    // count that differs from the maximum would leave the wrong number of characters or bring up
    // the refill panel.
    EXPECT_EQ(f.Army().m_MaxSnakeSize, 5);
    EXPECT_EQ(f.Army().SnakeSize(), 5);
    EXPECT_TRUE(Shown("/Barracks/Upgrades"));
    EXPECT_FALSE(Shown("/Barracks/Refill"));
}

TEST_F(Barracks, DamagePurchaseRaisesOnlyTheStrengthLevel) {
    Launch(Record(5, 80));
    B().ShowUpgradePanel(true);
    EXPECT_EQ(Text("/Barracks/Upgrades/Damage/Level"), "LVL 2:");
    EXPECT_EQ(Text("/Barracks/Upgrades/Damage/Price"), "80");
    B().OnStrengthUpgradeButtonPressed();
    EXPECT_EQ(Saved().m_SnakeStrengthLvl, 1);
    EXPECT_EQ(Saved().m_CoinCount, 0);
    EXPECT_EQ(f.Army().SnakeSize(), 5);
    EXPECT_EQ(Text("/Barracks/Upgrades/DamageText"), "Damage: 12.0 (LVL 2)");
    EXPECT_EQ(Text("/Barracks/Upgrades/Damage/Level"), "LVL 3:");
    // The bonus is what the next level adds to the present one: 10 * 1.44 - 10 * 1.2 = 2.4.
    EXPECT_EQ(Text("/Barracks/Upgrades/Damage/Bonus"), "+2.4");
}

// The damage label and the bonus of the next level, worked out by hand: 10 damage, times 1.2 per level.
struct DamageCase {
    const char* name;
    int level;
    const char* label;
    const char* bonus;
    const char* price; // 80, doubling per level, with the price rounding
};

// gtest finds this overload by the argument's type and prints the case name in its messages
// instead of the raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class BarracksDamage : public Barracks, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(BarracksDamage, LabelAndBonusFollowTheProjectileAndTheLevel) {
    // No coins are needed, because the labels show the figures whether or not the level can be
    // paid for.
    Launch(Record(5, 0, 0, GetParam().level));
    B().ShowUpgradePanel(true);
    EXPECT_EQ(Text("/Barracks/Upgrades/DamageText"), GetParam().label);
    EXPECT_EQ(Text("/Barracks/Upgrades/Damage/Bonus"), GetParam().bonus);
    EXPECT_EQ(Text("/Barracks/Upgrades/Damage/Price"), GetParam().price);
}

INSTANTIATE_TEST_SUITE_P(Barracks, BarracksDamage,
                         ::testing::Values(DamageCase{"LevelZero", 0, "Damage: 10.0 (LVL 1)", "+2.0", "80"},
                                           DamageCase{"LevelOne", 1, "Damage: 12.0 (LVL 2)", "+2.4", "165"},
                                           DamageCase{"LevelThree", 3, "Damage: 17.3 (LVL 4)", "+3.5",
                                                      "675"}),
                         army_test::ByName());

TEST_F(Barracks, APaidPurchasePulsesOnceAndARefusedOneNotAtAll) {
    Launch(Record(5, 80));
    // The flag is static and outlives the fixture, so it is set back at the end. The checks in
    // between are EXPECTs, which carry on after a failure and so still reach that reset.
    GameProps::bUseVibration = true;
    B().ShowUpgradePanel(true);
    B().OnSizeUpgradeButtonPressed(); // 100: refused
    EXPECT_TRUE(f.t.haptics.pulses.empty());
    B().OnStrengthUpgradeButtonPressed(); // 80: paid
    // A single entry proves both halves: the refused press added nothing and the paid one pulsed
    // once.
    EXPECT_EQ(f.t.haptics.pulses, (std::vector<int>{200}));
    GameProps::bUseVibration = false;
}

TEST_F(Barracks, ShowHidesAndRevealsTheBuildingAndItsMarker) {
    Launch(Record(5, 0));
    B().Show(false);
    EXPECT_FALSE(Shown("/Barracks/Building"));
    EXPECT_FALSE(Shown("/Barracks/Info"));
    B().Show(true);
    EXPECT_TRUE(Shown("/Barracks/Building"));
    EXPECT_TRUE(Shown("/Barracks/Info"));
}

} // namespace
