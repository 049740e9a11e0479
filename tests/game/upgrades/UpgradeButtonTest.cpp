/*
 * Checks the upgrade button, the panel base class and the gain colour text on a small scene
 * written inline. The wallet is the static PlayerData::m_Player: Coins fills or clears it before a
 * price is set, and TearDown clears it so no record reaches the next test. CountingPanel stands on
 * the base class to count its refresh hooks while still exposing the overloads that fill the label
 * lists.
 */
#include "../army/ArmyFixture.h"
#include "game/core/PlayerData.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "game/upgrades/UpgradesControllerBase.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "support/Checked.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// Counts the refresh hooks the base runs.
class CountingPanel : public UpgradesControllerBase {
public:
    int m_Upgrades = 0;
    int m_Gains = 0;
    using UpgradesControllerBase::UpdateGains;
    using UpgradesControllerBase::UpdateUpgrades;
    // The using declarations above are needed because an override hides the base's other overloads
    // of the same name. They keep the versions that take spans callable from the tests.
    void UpdateUpgrades() override { ++m_Upgrades; }
    void UpdateGains() override { ++m_Gains; }
    // Takes over the base's reflected fields, which lets the scene set m_UpgradesPanel and the
    // label lists on this type.
    static void Reflect(tw::TypeBuilder<CountingPanel>& t) { t.template Inherit<UpgradesControllerBase>(); }
};

// Button has all its labels and starts with Grey inactive; Bare leaves out the level and bonus
// labels and starts with Grey active. Between them, both greying and clearing show up as a change.
// Panel has two rows for levels, prices and grey panels but one gain label.
constexpr const char* SCENE = R"({"objects": [
  {"name": "Button", "components": [{"type": "Btn_Upgrade", "m_TxtPrice": "/Button/Price",
     "m_TxtLVL": "/Button/Level", "m_TxtBonus": "/Button/Bonus", "m_GreyPanel": "/Button/Grey"}],
   "children": [
     {"name": "Price", "components": [{"type": "UIText"}]},
     {"name": "Level", "components": [{"type": "UIText"}]},
     {"name": "Bonus", "components": [{"type": "UIText"}]},
     {"name": "Grey", "active": false}]},
  {"name": "Bare", "components": [{"type": "Btn_Upgrade", "m_TxtPrice": "/Bare/Price", "m_GreyPanel": "/Bare/Grey"}],
   "children": [{"name": "Price", "components": [{"type": "UIText"}]}, {"name": "Grey"}]},
  {"name": "Panel", "components": [{"type": "CountingPanel", "m_UpgradesPanel": "/Panel/View",
     "m_TxtLevels": ["/Panel/View/L0", "/Panel/View/L1"], "m_TxtPrices": ["/Panel/View/P0", "/Panel/View/P1"],
     "m_GreyPanels": ["/Panel/View/G0", "/Panel/View/G1"], "m_TxtGains": ["/Panel/View/Gain0"],
     "m_GainTextColor": [0, 1, 0, 1]}],
   "children": [{"name": "View", "children": [
     {"name": "L0", "components": [{"type": "UIText"}]}, {"name": "L1", "components": [{"type": "UIText"}]},
     {"name": "P0", "components": [{"type": "UIText"}]}, {"name": "P1", "components": [{"type": "UIText"}]},
     {"name": "G0"}, {"name": "G1"}, {"name": "Gain0", "components": [{"type": "UIText"}]}]}]}
]})";

class UpgradeButton : public ::testing::Test {
protected:
    // CountingPanel has to be registered before Start, since the scene refers to it by that name.
    void SetUp() override {
        army_test::RegisterTypes();
        tw::TypeRegistry::Global().Register<CountingPanel>("CountingPanel");
        t.Content().AddSceneText(SCENE, "Buttons.json");
        t.Start();
        t.Step(1);
    }
    // The record is static and outlives the fixture, so it is cleared here.
    void TearDown() override { PlayerData::m_Player.reset(); }

    // An empty optional means no player record at all, which is a different case from a record
    // with 0 coins.
    void Coins(std::optional<int> coins) {
        if (coins) {
            PlayerData::m_Player = Player{};
            PlayerData::m_Player->m_CoinCount = *coins;
        } else {
            PlayerData::m_Player.reset();
        }
    }
    tw::GameObject& Find(const std::string& path) { return *t.GetScene().Find(path); }
    Btn_Upgrade& Button(const std::string& path = "/Button") {
        return tw::test::Must(Find(path).GetComponent<Btn_Upgrade>(), "Btn_Upgrade");
    }
    std::string Text(const std::string& path) {
        return tw::test::Must(Find(path).GetComponent<tw::UIText>(), "UIText").m_Text;
    }

    tw::test::TestEngine t;
};

// One wallet and price pair, with the grey state expected afterwards; coins without a value means
// no player record.
struct PriceCase {
    std::string name;
    std::optional<int> coins;
    int price;
    bool greyed;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class UpgradeButtonPrice : public UpgradeButton, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(UpgradeButtonPrice, GreysOutExactlyWhenTheWalletCannotPay) {
    // The wallet is set first because the grey state is settled during SetPrice.
    Coins(GetParam().coins);
    Button().SetPrice(GetParam().price);
    EXPECT_EQ(Text("/Button/Price"), std::to_string(GetParam().price));
    EXPECT_EQ(Find("/Button/Grey").ActiveSelf(), GetParam().greyed);
}

// The edge is exact: 120 coins pay a price of 120, 119 do not. Without a record even a price of 0
// is greyed, while an empty wallet still pays 0 or -5.
INSTANTIATE_TEST_SUITE_P(Cases, UpgradeButtonPrice,
                         ::testing::Values(PriceCase{"EqualToCoins", 120, 120, false},
                                           PriceCase{"OneShort", 119, 120, true},
                                           PriceCase{"NoRecord", std::nullopt, 0, true},
                                           PriceCase{"ZeroWithRecord", 0, 0, false},
                                           PriceCase{"NegativePrice", 0, -5, false}),
                         army_test::ByName());

TEST_F(UpgradeButton, WritesLevelAndBonusTexts) {
    Button().SetLevel(3);
    EXPECT_EQ(Text("/Button/Level"), "LVL 3:");
    Button().SetBonus(4);
    EXPECT_EQ(Text("/Button/Bonus"), "+4");
    // The plus is put in front whatever the sign, so -3 reads "+-3".
    Button().SetBonus(-3);
    EXPECT_EQ(Text("/Button/Bonus"), "+-3");
    // The format keeps the decimal even for whole values: 2.0 reads "+2.0", where the integer
    // overload writes 4 as "+4".
    Button().SetBonus(1.5f, "0.0");
    EXPECT_EQ(Text("/Button/Bonus"), "+1.5");
    Button().SetBonus(2.0f, "0.0");
    EXPECT_EQ(Text("/Button/Bonus"), "+2.0");
}

// Setting a level or bonus with no label bound must do nothing, and the price must still work: 10
// coins cover 5, so Grey goes from active to inactive.
TEST_F(UpgradeButton, MissingLevelAndBonusLabelsAreSkipped) {
    Coins(10);
    Button("/Bare").SetLevel(2);
    Button("/Bare").SetBonus(1);
    Button("/Bare").SetBonus(1.0f, "0.0");
    Button("/Bare").SetPrice(5);
    EXPECT_EQ(Text("/Bare/Price"), "5");
    EXPECT_FALSE(Find("/Bare/Grey").ActiveSelf());
}

TEST_F(UpgradeButton, PanelBaseRunsBothHooksAlsoWhenHiding) {
    auto& panel = tw::test::Must(Find("/Panel").GetComponent<CountingPanel>(), "CountingPanel");
    panel.ShowUpgradePanel(true);
    EXPECT_TRUE(Find("/Panel/View").ActiveSelf());
    panel.ShowUpgradePanel(false);
    EXPECT_FALSE(Find("/Panel/View").ActiveSelf());
    // One run for showing and one for hiding.
    EXPECT_EQ(panel.m_Upgrades, 2);
    EXPECT_EQ(panel.m_Gains, 2);
}

TEST_F(UpgradeButton, PanelBaseFillsItsListsFromArrays) {
    Coins(50);
    auto& panel = tw::test::Must(Find("/Panel").GetComponent<CountingPanel>(), "CountingPanel");
    const std::vector<int> levels{2, 7};
    const std::vector<int> prices{50, 51};
    // The explicit spans select the base's list overload, not the counting override. With 50 coins
    // the row priced 50 stays clear and the row priced 51 is greyed; levels are written as bare
    // numbers.
    panel.UpdateUpgrades(std::span<const int>(levels), std::span<const int>(prices));
    EXPECT_EQ(Text("/Panel/View/L0"), "2");
    EXPECT_EQ(Text("/Panel/View/L1"), "7");
    EXPECT_EQ(Text("/Panel/View/P1"), "51");
    EXPECT_FALSE(Find("/Panel/View/G0").ActiveSelf());
    EXPECT_TRUE(Find("/Panel/View/G1").ActiveSelf());

    const std::vector<float> current{2.0f};
    const std::vector<float> gains{0.5f};
    const std::vector<std::string> formats{"0.0"};
    panel.UpdateGains(std::span<const float>(current), std::span<const float>(gains),
                      std::span<const std::string>(formats));
    // The current value and the gain share the format "0.0", and the colour tag comes from the
    // panel's m_GainTextColor of 0, 1, 0.
    EXPECT_EQ(Text("/Panel/View/Gain0"), "2.0 <color=#00FF00>(+0.5)</color>");
}

TEST(UpgradeGainColour, ChannelsAreClampedAndRounded) {
    EXPECT_EQ(HexRgb({0, 1, 0, 1}), "00FF00");
    // 1.5 is clamped to 1 and gives FF, -0.2 is clamped to 0 and gives 00, and 0.5 times 255 is
    // 127.5, rounded to 128 or 80 in hex. The fourth channel is not written.
    EXPECT_EQ(HexRgb({1.5f, -0.2f, 0.5f, 0}), "FF0080");
}

} // namespace
