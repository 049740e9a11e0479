#include "../army/ArmyFixture.h"
#include "game/army/PlayerController.h"
#include "game/core/PlayerData.h"
#include "game/presentation/GameUIController.h"
#include "game/upgrades/ArmyBarracksController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "support/Checked.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

std::filesystem::path ContentDir() {
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".") / "content";
}

// The real home scene with a stored record.
class HomeUpgrades : public ::testing::Test {
protected:
    void Launch(const std::string& record) {
        army_test::RegisterTypes();
        ASSERT_NE(std::getenv("TW_SOURCE_DIR"), nullptr) << "TW_SOURCE_DIR names the source root";
        t.Content().LoadDirectory(ContentDir());
        t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, record);
        t.Start();
        t.Step(2);
        ASSERT_TRUE(GameUIController::instance);
        ASSERT_TRUE(ArmyBarracksController::m_Instance);
    }
    tw::GameObject& Find(const std::string& path) {
        tw::GameObject* object = t.GetScene().Find(path);
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    bool Shown(const std::string& path) { return Find(path).ActiveInHierarchy(); }
    std::string Text(const std::string& path) {
        return tw::test::Must(Find(path).GetComponent<tw::UIText>(), "UIText").m_Text;
    }

    tw::test::TestEngine t;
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
    EXPECT_EQ(Text(std::string(CARD) + "/SizeRow/Buy/Bonus"),
              "+" + std::to_string(PlayerController::instance->m_SnakeSizeIncreasePerLvl));
    // 40 coins do not buy the first size level.
    EXPECT_TRUE(Shown(std::string(CARD) + "/SizeRow/Buy/Grey"));
    EXPECT_FALSE(Shown(std::string(CARD) + "/MergeRow"));
    GameUIController::instance->ShowBarrackUpgrades(false);
    EXPECT_FALSE(Shown(CARD));
}

TEST_F(HomeUpgrades, AnArmyShortOfItsMaximumSeesTheRefillCard) {
    Launch(R"({"m_SnakeCount":2,"m_CoinCount":1000})");
    GameUIController::instance->ShowBarrackUpgrades(true);
    EXPECT_TRUE(Shown("/UpgradesCanvas/RefillCard"));
    EXPECT_FALSE(Shown(CARD));
    tw::GameObject& refill = Find("/UpgradesCanvas/RefillCard/RefillRow/Buy");
    EXPECT_EQ(Text("/UpgradesCanvas/RefillCard/RefillRow/Buy/PricePill/Price"),
              std::to_string(ArmyBarracksController::m_Instance->GetRefillPrice()));
    tw::test::Must(refill.GetComponent<tw::UIButton>(), "UIButton").Press();
    EXPECT_EQ(PlayerController::instance->SnakeSize(), PlayerController::instance->m_MaxSnakeSize);
    EXPECT_TRUE(Shown(CARD));
}

} // namespace

namespace {

TEST_F(HomeUpgrades, FarmPanelOpensThroughTheHudWithTheFirstCropsMaterial) {
    Launch(R"({"m_SnakeCount":5,"m_CoinCount":0,"m_FarmSize":1})");
    GameUIController::instance->ShowFarmAreaUpgrade(true);
    EXPECT_TRUE(Shown("/UpgradesCanvas/FarmCard"));
    EXPECT_EQ(Text("/UpgradesCanvas/FarmCard/LevelRow/Label").substr(0, 1).find_first_of("0123456789"), 0u);
    EXPECT_NE(Text("/UpgradesCanvas/FarmCard/LevelRow/Label").find("(LVL 1)"), std::string::npos);
    EXPECT_EQ(Text("/UpgradesCanvas/FarmCard/LevelRow/Buy/Level"), "LVL 2:");
    EXPECT_TRUE(Shown("/UpgradesCanvas/FarmCard/LevelRow/Buy/Grey"));
    GameUIController::instance->ShowFarmAreaUpgrade(false);
    EXPECT_FALSE(Shown("/UpgradesCanvas/FarmCard"));
}

} // namespace
