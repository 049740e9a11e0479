// The upgrade cards of the game's own content, at every level a player can reach in long play: each
// purchase must raise what its card says it raises, and the price must stay a price.
#include "../army/ArmyFixture.h"
#include "game/core/Player.h"
#include "game/core/PlayerData.h"
#include "game/presentation/GameUIController.h"
#include "game/upgrades/Btn_Upgrade.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "support/CaseName.h"
#include "support/Checked.h"
#include "support/ShippedGame.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

enum class Panel { Barracks, MainBase, Farm };

struct Card {
    const char* name;
    Panel panel;
    const char* button; // the row's buy button
    std::int32_t Player::*level;
};

// For gtest's messages: the card's name rather than its bytes.
void PrintTo(const Card& card, std::ostream* out) {
    *out << card.name;
}

constexpr int TOP_LEVEL = 30;

// The number after the bonus's "+": "+3" is 3, "+0.5" is 0.5, "+-2" is -2.
double Bonus(const std::string& text) {
    if (text.empty() || text[0] != '+') {
        return -1.0e9;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str() + 1, &end);
    return end != nullptr && *end == '\0' && end != text.c_str() + 1 ? value : -1.0e9;
}

// The real home scene, one plot owned and every level at 0.
class ShippedHome : public tw::test::ShippedGameTest {
protected:
    void SetUp() override {
        Boot(tw::test::ShippedSystems::None, R"({"m_SnakeCount":5,"m_CoinCount":0,"m_FarmSize":1})");
        t.Step(2);
        ASSERT_TRUE(GameUIController::instance);
    }
    void Show(Panel panel) {
        GameUIController& ui = *GameUIController::instance;
        switch (panel) {
        case Panel::Barracks:
            ui.ShowBarrackUpgrades(true);
            break;
        case Panel::MainBase:
            ui.ShowMainBaseUpgrades(true);
            break;
        case Panel::Farm:
            ui.ShowFarmAreaUpgrade(true);
            break;
        }
    }
    const Btn_Upgrade& Button(const std::string& path) {
        const tw::GameObject* object = t.GetScene().Find(path);
        EXPECT_NE(object, nullptr) << path;
        return tw::test::Must(object != nullptr ? object->GetComponent<Btn_Upgrade>() : nullptr, path);
    }
};

class ShippedCards : public ShippedHome, public ::testing::WithParamInterface<Card> {};

TEST_P(ShippedCards, EveryLevelUpToThirtyRaisesWhatTheCardSaysForAPrice) {
    const Card& card = GetParam();
    for (int level = 0; level <= TOP_LEVEL; ++level) {
        (*PlayerData::m_Player).*card.level = level;
        Show(card.panel);
        const Btn_Upgrade& button = Button(card.button);
        const std::string bonus = tw::test::Must(button.m_TxtBonus.Get(), "bonus label").m_Text;
        EXPECT_GT(Bonus(bonus), 0.0) << card.name << " at stored level " << level << " shows " << bonus;
        const std::string price = tw::test::Must(button.m_TxtPrice.Get(), "price label").m_Text;
        EXPECT_GT(std::atoll(price.c_str()), 0)
            << card.name << " at stored level " << level << " costs " << price;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Home, ShippedCards,
    ::testing::Values(Card{"farm level", Panel::Farm, "/UpgradesCanvas/FarmCard/LevelRow/Buy",
                           &Player::m_FarmLvl},
                      Card{"army size", Panel::Barracks, "/UpgradesCanvas/BarracksCard/SizeRow/Buy",
                           &Player::m_SnakeSizeLvl},
                      Card{"damage", Panel::Barracks, "/UpgradesCanvas/BarracksCard/DamageRow/Buy",
                           &Player::m_SnakeStrengthLvl},
                      Card{"production", Panel::MainBase, "/UpgradesCanvas/MainBaseCard/ProductionRow/Buy",
                           &Player::m_MainBaseUpgradeLvl},
                      Card{"capacity", Panel::MainBase, "/UpgradesCanvas/MainBaseCard/CapacityRow/Buy",
                           &Player::m_MainBaseCapacityLvl}),
    [](const auto& p) { return tw::test::CaseName(p.param.name); });

// What one crop gives, as the farm card shows it ("12 (LVL 3)"), grows with every farm level, the change of
// crop at the end of each tier included.
TEST_F(ShippedHome, TheFarmsPerCropAmountRisesFromEveryLevelToTheNext) {
    int last = 0;
    for (int level = 0; level <= TOP_LEVEL + 1; ++level) {
        PlayerData::m_Player->m_FarmLvl = level;
        Show(Panel::Farm);
        const tw::GameObject* label = t.GetScene().Find("/UpgradesCanvas/FarmCard/LevelRow/Label");
        ASSERT_NE(label, nullptr);
        const std::string text = tw::test::Must(label->GetComponent<tw::UIText>(), "label").m_Text;
        const int amount = std::atoi(text.c_str());
        EXPECT_EQ(text, std::to_string(amount) + " (LVL " + std::to_string(level + 1) + ")");
        EXPECT_GT(amount, last) << "farm level " << level << " (stored) gives " << text;
        last = amount;
    }
}

} // namespace
