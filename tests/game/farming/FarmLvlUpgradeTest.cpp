/*
 * Exercises the farm upgrade card: what its texts promise at a given farm level, what a purchase
 * changes and what unlocking a plot costs. Launch builds a small scene around the shared farm
 * fixture, with three crops, three plots and one panel, while LaunchShipped boots the game's own
 * content. A test uses one of the two, calls the panel's handlers directly, then reads the card's
 * texts and the global player record. That record has to be in place before the engine starts,
 * since the farm level and the coins come from it.
 */
#include "game/farming/FarmLvlUpgrade.h"

#include "FarmFixture.h"
#include "game/core/GameProps.h"
#include "game/farming/MaterialPickupObject.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "support/Checked.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Crops whose material is 10, 30 and 50 per tier; tiers of 5 levels, +25% a level within a tier.
std::string CropWithMaterial(int amount) {
    // The raw string stops in the middle of the pickup's name and the amount completes it: 10
    // gives "Material10", the name under which Launch registers the matching pickup template.
    return R"({"components": [{"type": "FarmController", "m_HarvestableObject": "Model", "m_MeshParent": "Model",
        "m_HarvestingTime": 1, "m_PickupObject": "Material)" +
           std::to_string(amount) + R"("}],
      "children": [{"name": "Model", "components": [{"type": "Animator", "m_Controller": "TestCrop"}]}]})";
}

std::string MaterialTemplate(int amount) {
    return R"({"components": [{"type": "MaterialPickupObject", "m_AmountToAdd": )" + std::to_string(amount) +
           "}]}";
}

// Starts with a comma and ends with the brackets that close the whole scene, so it is valid JSON
// only when spliced in after the last object of another scene. The card itself starts inactive,
// which gives ShowUpgradePanel something to switch on.
constexpr const char* PANEL = R"(,
  {"name": "FarmPanel", "components": [{"type": "FarmLvlUpgrade", "m_UpgradesPanel": "/FarmPanel/Card",
     "m_TextCurrentRes": "/FarmPanel/Card/Text", "m_BtnFarmUpgrade": "/FarmPanel/Card/Buy",
     "m_UpgradeStartingPrice": 200, "m_UpgradePriceMultiplierPerLvl": 1.5}],
   "children": [{"name": "Card", "active": false, "children": [
     {"name": "Text", "components": [{"type": "UIText"}]},
     {"name": "Buy", "components": [{"type": "Btn_Upgrade", "m_TxtPrice": "/FarmPanel/Card/Buy/Price",
        "m_TxtLVL": "/FarmPanel/Card/Buy/Level", "m_TxtBonus": "/FarmPanel/Card/Buy/Bonus",
        "m_GreyPanel": "/FarmPanel/Card/Buy/Grey"}],
      "children": [{"name": "Price", "components": [{"type": "UIText"}]}, {"name": "Level", "components": [{"type": "UIText"}]},
                   {"name": "Bonus", "components": [{"type": "UIText"}]}, {"name": "Grey"}]}]}]}]})";

class FarmPanel : public ::testing::Test {
protected:
    // Everything is registered before Start: the templates, the joined scene, the save record and
    // the crop's animator controller. The crops settle before the panel is looked up, so a test
    // begins with the plots already grown.
    void Launch(const std::string& record) {
        farm_test::FarmSetup setup;
        setup.amountMultiplier = 1.25f;
        setup.tier = 5;
        setup.plots = 3;
        setup.record = record;
        const int amounts[] = {10, 30, 50};
        // Crop i and its pickup are tied by name alone: Crop0 asks for "Material10", Crop1 for
        // "Material30" and Crop2 for "Material50". A change to the amounts has to reach both
        // templates.
        for (int i = 0; i < 3; ++i) {
            const std::string material = "Material" + std::to_string(amounts[i]);
            f.t.Content().AddTemplateText(material, MaterialTemplate(amounts[i]), material + ".json");
            f.t.Content().AddTemplateText("Crop" + std::to_string(i), CropWithMaterial(amounts[i]),
                                          "Crop" + std::to_string(i) + ".json");
        }
        f.t.Content().AddTemplateText("Plot", farm_test::PlotTemplate(setup), "Plot.json");
        std::string scene = farm_test::FarmScene(setup);
        // Cuts the scene's own closing brackets, the last "]}" in the text, because PANEL adds one
        // more object and then closes the scene again.
        scene.erase(scene.rfind("]}"));
        f.t.Content().AddSceneText(scene + PANEL, "Farm.json");
        f.t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, record);
        f.library.AddControllerText("TestCrop", farm_test::CROP_CONTROLLER, "TestCrop.json");
        f.t.Create().AddSystem(f.animation);
        f.t.Start();
        f.SettleCrops();
        panel = f.t.GetScene().Find("/FarmPanel")->GetComponent<FarmLvlUpgrade>();
    }
    std::string Text(const std::string& path) {
        return f.t.GetScene().Find("/FarmPanel/Card/" + path)->GetComponent<tw::UIText>()->m_Text;
    }
    bool Greyed() { return f.t.GetScene().Find("/FarmPanel/Card/Buy/Grey")->ActiveSelf(); }

    // The game's own home scene, one plot owned, at that farm level; the card's texts afterwards.
    void LaunchShipped(int farmLevel) {
        tw::test::LoadShippedContent(f.t, farm_test::Record(0, 1, farmLevel));
        f.t.Start();
        f.t.Step(2);
        panel = f.t.GetScene().FindObjectOfType<FarmLvlUpgrade>(true);
        ASSERT_NE(panel, nullptr);
    }

    // The fixture's own crops are replaced by ones that give material, so it is built here.
    farm_test::FarmFixture f;
    // Set by whichever launch the test calls and owned by the scene; null until then.
    FarmLvlUpgrade* panel = nullptr;
};

TEST_F(FarmPanel, FirstLevelShowsTheCropsMaterialTheBonusAndTheStartingPrice) {
    Launch(farm_test::Record(500, 1, 0));
    panel->ShowUpgradePanel(true);
    EXPECT_TRUE(f.t.GetScene().Find("/FarmPanel/Card")->ActiveSelf());
    // The record counts levels from zero and the card from one, so farm level 0 reads "LVL 1" and
    // the level on offer reads "LVL 2:".
    EXPECT_EQ(Text("Text"), "10 (LVL 1)");
    EXPECT_EQ(Text("Buy/Level"), "LVL 2:");
    // The next level gives 10 x 1.25 = 12.5, rounded up to 13.
    EXPECT_EQ(Text("Buy/Bonus"), "+3"); // 13 - 10
    EXPECT_EQ(Text("Buy/Price"), "200");
    // The 500 coins of the record cover the price of 200.
    EXPECT_FALSE(Greyed());
}

TEST_F(FarmPanel, AtTheEndOfATierTheBonusIsThatOfTheNextTiersCrop) {
    // With tiers of 5, levels 0 to 4 grow the first crop, so level 4 is its last. The record holds
    // no coins, which is why the buy button ends up grey.
    Launch(farm_test::Record(0, 1, 4));
    panel->ShowUpgradePanel(true);
    EXPECT_EQ(Text("Text"), "25 (LVL 5)"); // 10 x 1.25^4 = 24.4, rounded up
    EXPECT_EQ(Text("Buy/Bonus"), "+5");    // the next level grows the 30 crop: 30 - 25
    EXPECT_TRUE(Greyed());
}

// The same on the game's own crops, at the end of every tier but the last: the bonus is what the next
// tier's crop gives at its first level over what this tier's crop gives at its best, and it is a gain.
TEST_F(FarmPanel, AtTheEndOfEveryShippedTierTheBonusIsThatOfTheNextTiersCrop) {
    LaunchShipped(0);
    const FarmAreaController& plot = f.Plot(0);
    const int tier = plot.m_FarmVusualChangeLvlRequirement;
    const std::size_t tiers = plot.m_PFFarms.size();
    ASSERT_GE(tiers, 2u);
    for (std::size_t i = 0; i + 1 < tiers; ++i) {
        // The last level of tier i: with a tier of 5 that is 4 for the first crop and 9 for the
        // second.
        const int level = static_cast<int>(i + 1) * tier - 1;
        const MaterialPickupObject& material =
            tw::test::Must(tw::test::Must(plot.m_PFFarms[i].Get(), "crop").m_PickupObject.Get(), "material");
        const MaterialPickupObject& nextMaterial = tw::test::Must(
            tw::test::Must(plot.m_PFFarms[i + 1].Get(), "next crop").m_PickupObject.Get(), "next material");
        // A tier's first level pays the template's plain amount, so its best level is only tier -
        // 1 growth steps above that, not tier steps.
        const int best = GameProps::CalculateProgressiveInt(
            material.m_AmountToAdd, plot.m_ResourceAmountMultiplier, tier - 1, 0, false);
        const int first = nextMaterial.m_AmountToAdd;
        EXPECT_GT(first, best) << "tier " << i + 1 << "'s crop pays less than tier " << i << "'s best";
        // Writing the level into the record and showing the panel again is enough to recompute the
        // texts, so one boot serves the whole loop.
        PlayerData::m_Player->m_FarmLvl = level;
        panel->ShowUpgradePanel(true);
        EXPECT_EQ(tw::test::Must(panel->m_TextCurrentRes.Get(), "label").m_Text,
                  std::to_string(best) + " (LVL " + std::to_string(level + 1) + ")");
        EXPECT_EQ(
            tw::test::Must(tw::test::Must(panel->m_BtnFarmUpgrade.Get(), "button").m_TxtBonus.Get(), "bonus")
                .m_Text,
            "+" + std::to_string(first - best))
            << "farm level " << level;
    }
}

TEST_F(FarmPanel, APurchaseRaisesTheLevelAndRegrowsEveryOwnedPlot) {
    Launch(farm_test::Record(500, 2, 0));
    // Both owned plots are cut bare first; otherwise the crops grown at launch would satisfy the
    // regrowth checks below without any purchase.
    f.HarvestAll(0);
    f.HarvestAll(1);
    ASSERT_TRUE(f.Plot(0).IsFullyHarvested());
    panel->ShowUpgradePanel(true);
    panel->OnFarmUpgradeClicked();
    EXPECT_EQ(PlayerData::m_Player->m_FarmLvl, 1);
    EXPECT_EQ(PlayerData::m_Player->m_CoinCount, 300);
    f.SettleCrops();
    for (std::size_t plot = 0; plot < 2; ++plot) {
        EXPECT_FALSE(f.Plot(plot).IsFullyHarvested()) << plot;
        EXPECT_TRUE(f.Crop(plot, 0).m_IsHarvestable) << plot;
    }
    // The panel is not shown a second time: the purchase itself has to refresh the texts.
    EXPECT_EQ(Text("Text"), "13 (LVL 2)");
    EXPECT_EQ(Text("Buy/Level"), "LVL 3:");
    EXPECT_EQ(Text("Buy/Price"), "305"); // the rounded growth step once: 200 x 1.5 + 5, to a multiple of 5
}

TEST_F(FarmPanel, UnlockWithNoPlotDoesNothing) {
    Launch(farm_test::Record(500, 1, 0));
    // With no plot to sell the handler has to leave before it touches the record, so neither the
    // plot count nor the coins may move.
    panel->m_FarmAreaController = nullptr;
    panel->OnUnlockFarmClicked();
    EXPECT_EQ(PlayerData::m_Player->m_FarmSize, 1);
    EXPECT_EQ(PlayerData::m_Player->m_CoinCount, 500);
}

TEST_F(FarmPanel, UnlockSellsThePlotAtItsBasePrice) {
    Launch(farm_test::Record(500, 1, 0));
    // The record owns one plot, index 0, so index 1 is the next one. It is handed to the panel
    // directly, and its price of 100 takes the coins from 500 to 400.
    panel->m_FarmAreaController = &f.Plot(1);
    panel->OnUnlockFarmClicked();
    EXPECT_EQ(PlayerData::m_Player->m_FarmSize, 2);
    EXPECT_EQ(PlayerData::m_Player->m_CoinCount, 400);
    f.SettleCrops();
    EXPECT_TRUE(f.Plot(1).m_IsUnlocked);
}

} // namespace
