/*
 * Tests how the game manager lays out, prices and unlocks the farm plots, runs the battle states
 * and saves the record. A SceneSetup is turned into a plot template and a scene, which Launch
 * boots for two frames before a test looks at anything. Stored settings stand in for an earlier
 * session, so tests write them before Launch. Most tests then call the manager directly and step
 * time around its delays, while the saving tests send app events or boot the engine again to see
 * what outlives the scene.
 */
#include "game/core/GameManager.h"

#include "CoreFixture.h"
#include "game/core/PlayerData.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Tests fill this with designated initializers such as {.farms = 9, .perRow = 3}, which must
// follow the order of declaration. Moving a field breaks those calls.
struct SceneSetup {
    int farms = 9;
    int perRow = 4;
    int basePrice = 100;
    float factor = 1.5f;
    float delay = 2.0f;
};

// Soil starts hidden and Zone starts shown. Shown looks both up by name, so the names here and in
// the tests must stay the same.
std::string PlotTemplate(const SceneSetup& s) {
    return R"({"components": [{"type": "FarmAreaController", "m_UnlockPrice": )" +
           std::to_string(s.basePrice) + R"(, "m_UnlockPriceMultiplier": )" + std::to_string(s.factor) +
           R"(, "m_GroundParent": "Soil", "m_UnlockArea": "Zone"}],
      "children": [{"name": "Soil", "active": false}, {"name": "Zone"}]})";
}

// The army has no characters: it is here because it loads the save record.
std::string ManagerScene(const SceneSetup& s) {
    // The spawn point at (2, 0.5, 3) and the spacing of 5 and 7 are repeated as plain numbers in
    // the layout tests; change them together. Shop and Tree exist to be hidden in battle.
    return R"({"objects": [
      {"name": "FirstPlot", "position": [2, 0.5, 3]},
      {"name": "Shop"}, {"name": "Tree"},
      {"name": "Army", "components": [{"type": "PlayerController"}]},
      {"name": "Manager", "components": [{"type": "GameManager", "m_PFFarmArea": "Plot",
        "m_FirstFarmAreaSpawnPoint": "/FirstPlot", "m_AmountOfFarms": )" +
           std::to_string(s.farms) + R"(, "m_FarmsPerRow": )" + std::to_string(s.perRow) +
           R"(, "m_FarmDistanceX": 5, "m_FarmDistanceZ": 7, "m_DelayTillGameOverScreen": )" +
           std::to_string(s.delay) + R"(, "m_ObjectsToDisableWhileInBattle": ["/Shop", "/Tree"]}]}]})";
}

class Manager : public ::testing::Test {
protected:
    // Runs before the test body, so the types are known by the time Launch adds texts that name
    // them.
    void SetUp() override { core_test::RegisterTypes(); }

    // Boots the fixture scene and runs its first frames: the layout and ownership in the first, the plots'
    // own first frame by the second.
    void Launch(const SceneSetup& setup = {}) {
        // The template and the scene are added before the start, since the manager creates its
        // plots in the first frame.
        t.Content().AddTemplateText("Plot", PlotTemplate(setup), "Plot.json");
        t.Content().AddSceneText(ManagerScene(setup), "Manager.json");
        t.Start();
        t.Step(2);
        ASSERT_TRUE(GameManager::instance);
    }
    GameManager& Game() { return *GameManager::instance; }
    // Counts from 0. An index past the last plot throws from at() and fails the test instead of
    // reading beyond the list.
    FarmAreaController& Plot(std::size_t i) { return *Game().m_FarmAreaController.at(i); }
    // Searches below the given plot only; every plot has children of the same names, so a search
    // of the whole scene could find another plot's.
    bool Shown(FarmAreaController& plot, const char* child) {
        return plot.GetGameObject().GetTransform().Find(child)->GetGameObject().ActiveSelf();
    }
    // The fallback text tells a record that was never saved from one saved as empty text.
    std::string Stored() { return t.Settings().GetString(PlayerData::PLAYER_PREFS_SAVE_KEY, "<none>"); }

    tw::test::TestEngine t;
};

class Layout : public Manager, public ::testing::WithParamInterface<int> {};

// The remainder of the index gives the column and the quotient gives the row. With 4 per row, plot
// 5 is in column 1 of row 1, so x is 2 + 5 = 7 and z is 3 + 7 = 10.
TEST_P(Layout, RowsOfFarmsPerRowAdvanceAlongZ) {
    const int perRow = GetParam();
    Launch({.farms = 9, .perRow = perRow});
    ASSERT_EQ(Game().m_FarmAreaController.size(), 9u);
    for (int j = 0; j < 9; ++j) {
        // A row count below 1 gives every plot a row of its own.
        const int columns = perRow < 1 ? 1 : perRow;
        FarmAreaController& plot = Plot(static_cast<std::size_t>(j));
        const glm::vec3 p = plot.GetTransform().Position();
        EXPECT_FLOAT_EQ(p.x, 2.0f + 5.0f * static_cast<float>(j % columns)) << "plot " << j;
        EXPECT_FLOAT_EQ(p.y, 0.5f) << "plot " << j;
        EXPECT_FLOAT_EQ(p.z, 3.0f + 7.0f * static_cast<float>(j / columns)) << "plot " << j;
        EXPECT_EQ(plot.m_IdExtensionsForSave, j);
        // Plots stand at the root of the scene, so their positions are world positions and do not
        // move with the manager or the spawn point.
        EXPECT_EQ(plot.GetTransform().Parent(), nullptr);
        // A unit quaternion with w equal to 1 is no rotation at all.
        EXPECT_FLOAT_EQ(plot.GetTransform().Rotation().w, 1.0f);
    }
}

// Nine plots make rows of 4, 4 and 1, three full rows, a single column, and, with 20 per row, one
// row that is never filled.
INSTANTIATE_TEST_SUITE_P(PerRow, Layout, ::testing::Values(4, 3, 1, 20));

// No row, or a negative one, is a fault in the scene data, found when it is read.
class NoRow : public Manager, public ::testing::WithParamInterface<int> {};

// Adds the texts itself instead of using Launch, because the error has to come from resolving the
// content, before anything is started.
TEST_P(NoRow, IsRejectedNamingTheField) {
    const SceneSetup setup{.perRow = GetParam()};
    t.Content().AddTemplateText("Plot", PlotTemplate(setup), "Plot.json");
    t.Content().AddSceneText(ManagerScene(setup), "Manager.json");
    try {
        t.Content().Resolve();
        // Reached only when Resolve let the value through; without it the test would pass with no
        // error raised.
        FAIL() << "m_FarmsPerRow " << GetParam() << " was accepted";
    } catch (const tw::SceneDataError& e) {
        EXPECT_EQ(e.File(), "Manager.json");
        EXPECT_EQ(e.ObjectPath(), "/Manager");
        EXPECT_EQ(e.Field(), "GameManager.m_FarmsPerRow");
    }
}

INSTANTIATE_TEST_SUITE_P(PerRow, NoRow, ::testing::Values(0, -2));

// The names follow the indices: Plot(3) is the fourth plot and ends the first row, Plot(4) is the
// fifth and begins the next.
TEST_F(Manager, FifthPlotStartsTheSecondRowAtTheSpawnPointsX) {
    Launch();
    const glm::vec3 third = Plot(3).GetTransform().Position();
    const glm::vec3 fourth = Plot(4).GetTransform().Position();
    EXPECT_FLOAT_EQ(fourth.x, 2.0f);
    EXPECT_FLOAT_EQ(fourth.z, third.z + 7.0f);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(Plot(i).GetTransform().Position().z, 3.0f);
    }
}

// The length of the price list also sets how many farms the scene gets.
struct PriceCase {
    int base;
    float factor;
    std::vector<int> prices;
};

class Prices : public Manager, public ::testing::WithParamInterface<PriceCase> {};

// Each price grows from the rounded price before it. With 100 and 1.5 the third plot costs 220, so
// the fourth costs 330; growing from the unrounded 225 would give 337.5 and round to 340.
TEST_P(Prices, GrowByTheFirstPlotsFactorInWholeTens) {
    const PriceCase& c = GetParam();
    Launch({.farms = static_cast<int>(c.prices.size()), .basePrice = c.base, .factor = c.factor});
    std::vector<int> found;
    for (const auto& plot : Game().m_FarmAreaController) {
        found.push_back(plot->m_CurrentUnlockPrice);
    }
    EXPECT_EQ(found, c.prices);
}

// The first price is taken as it stands, so 125 and 7 are not snapped to tens. Later ones are: 7
// doubled is 14 and becomes 10. A small factor can stall, as 10 times 1.1 is 11 and rounds back to
// 10 each time.
INSTANTIATE_TEST_SUITE_P(
    Cases, Prices,
    ::testing::Values(
        // 22.5 tens round to 22, 49.5 to 50.
        PriceCase{100, 1.5f, {100, 150, 220, 330, 500}},
        // A factor of 1 only snaps to tens: 12.5 tens round to 12.
        PriceCase{125, 1.0f, {125, 120, 120, 120}}, PriceCase{100, 1.0f, {100, 100, 100}},
        PriceCase{50, 1.35f, {50, 70, 90, 120, 160, 220, 300}}, PriceCase{10, 1.1f, {10, 10, 10}},
        PriceCase{7, 2.0f, {7, 10, 20, 40}},
        // Past the int range a price stays at the largest one instead of wrapping to a negative price.
        PriceCase{100, 1000.0f, {100, 100000, 100000000, INT_MAX, INT_MAX}}));

// Plot 3 still costs 330, which is 1.5 times the computed 220 of plot 2; starting from the stored
// 37 would give 60. Text that is no number counts as no stored price, so plot 1 keeps its computed
// 150.
TEST_F(Manager, StoredPriceWinsAndLeavesTheProgressionAlone) {
    t.Settings().SetInt("FARM_PRICE_2", 37);
    t.Settings().SetString("FARM_PRICE_1", "not a number");
    Launch({.farms = 5});
    EXPECT_EQ(Plot(1).m_CurrentUnlockPrice, 150);
    EXPECT_EQ(Plot(2).m_CurrentUnlockPrice, 37);
    EXPECT_EQ(Plot(3).m_CurrentUnlockPrice, 330);
    EXPECT_EQ(Plot(2).PLAYER_PREFS_KEY_PRICE(), "FARM_PRICE_2");
    // Working out a price does not store it.
    EXPECT_FALSE(t.Settings().HasKey("FARM_PRICE_0"));
}

class Ownership : public Manager, public ::testing::WithParamInterface<int> {};

// The farm size is a count of plots owned from the front. With 4 owned, plots 0 to 3 are open,
// plot 4 is for sale, and the rest show neither soil nor zone.
TEST_P(Ownership, OwnedPlotsOpenAndTheNextOneIsForSale) {
    const int owned = GetParam();
    t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, core_test::RecordText(5, 0, owned));
    Launch({.farms = 9});
    for (int i = 0; i < 9; ++i) {
        FarmAreaController& plot = Plot(static_cast<std::size_t>(i));
        const bool isOwned = i < owned;
        const bool forSale = i == owned;
        EXPECT_EQ(plot.m_IsUnlocked, isOwned) << "plot " << i;
        EXPECT_EQ(plot.m_CanPurchase, forSale) << "plot " << i;
        EXPECT_EQ(Shown(plot, "Soil"), isOwned) << "plot " << i;
        EXPECT_EQ(Shown(plot, "Zone"), forSale) << "plot " << i;
    }
}

// Covers none owned, the last plot for sale at 8, all owned at 9, and a count of 12 that exceeds
// the nine plots; the last two leave nothing for sale.
INSTANTIATE_TEST_SUITE_P(FarmSize, Ownership, ::testing::Values(0, 1, 4, 8, 9, 12));

TEST_F(Manager, BuyingThePlotForSaleOpensItAndOffersTheNext) {
    t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, core_test::RecordText(5, 0, 2));
    Launch();
    // Stands for the purchase itself: the farm size goes from 2 to 3, and the manager has to
    // derive every plot's state from it again.
    PlayerData::m_Player->m_FarmSize = 3;
    Game().CheckFarmAreaUnlocks();
    EXPECT_TRUE(Plot(2).m_IsUnlocked);
    EXPECT_FALSE(Plot(2).m_CanPurchase);
    EXPECT_TRUE(Shown(Plot(2), "Soil"));
    EXPECT_FALSE(Shown(Plot(2), "Zone"));
    EXPECT_TRUE(Plot(3).m_CanPurchase);
    EXPECT_TRUE(Shown(Plot(3), "Zone"));
    // Just one plot is on offer at a time, so the one after the next stays closed.
    EXPECT_FALSE(Plot(4).m_CanPurchase);
}

TEST_F(Manager, BattleBeginsOnlyFromGatheringAndHidesItsObjects) {
    Launch();
    EXPECT_EQ(Game().m_CurrentGameState, GameState::Gathering);
    Game().BeginBattle();
    EXPECT_EQ(Game().m_CurrentGameState, GameState::Battle);
    // Find also returns objects that are switched off, which the lines below rely on.
    tw::GameObject* shop = t.GetScene().Find("/Shop");
    EXPECT_FALSE(shop->ActiveSelf());
    EXPECT_FALSE(t.GetScene().Find("/Tree")->ActiveSelf());

    // A second begin is ignored: it does not hide again what has come back.
    shop->SetActive(true);
    Game().BeginBattle();
    EXPECT_TRUE(shop->ActiveSelf());
    shop->SetActive(false);

    // The default delay is 2 seconds, so 3 seconds carry the test past the result screen while the
    // state remains BattleEnd.
    Game().EndBattle(true);
    t.StepSeconds(3.0);
    EXPECT_EQ(Game().m_CurrentGameState, GameState::BattleEnd);
    // A battle cannot start from the end state; the way back to gathering is the scene reload
    // tested further down.
    Game().BeginBattle();
    EXPECT_EQ(Game().m_CurrentGameState, GameState::BattleEnd);
    EXPECT_FALSE(t.GetScene().Find("/Tree")->ActiveSelf());
}

// With fromBattle false, EndBattle is called straight from gathering, which also counts as an end.
struct EndCase {
    const char* name;
    bool fromBattle;
    std::vector<bool> calls; // EndBattle arguments, all in the same frame
    int lostEvents;
};

class EndOfBattle : public Manager, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndOfBattle, FirstCallWinsAndTheScreenWaitsForTheDelay) {
    const EndCase& c = GetParam();
    Launch({.delay = 1.5f});
    int lost = 0;
    Game().m_GameLostEvent.Subscribe([&lost] { ++lost; });
    if (c.fromBattle) {
        Game().BeginBattle();
    }
    for (bool won : c.calls) {
        Game().EndBattle(won);
        // The state changes inside the first call; only the lost event waits for the delay.
        EXPECT_EQ(Game().m_CurrentGameState, GameState::BattleEnd);
    }
    // The delay is 1.5 seconds, so 1.45 falls just before it and the next 0.1 carries on to 1.55.
    t.StepSeconds(1.45);
    EXPECT_EQ(lost, 0);
    t.StepSeconds(0.1);
    EXPECT_EQ(lost, c.lostEvents);
    // This late call comes after the event was due. The 3 seconds that follow are twice the delay,
    // so a second countdown would have run out.
    Game().EndBattle(false);
    t.StepSeconds(3.0);
    EXPECT_EQ(lost, c.lostEvents);
}

// The mixed cases show that the first result stands: a defeat reported after a victory raises no
// event, and a victory reported after a defeat does not take the event back.
INSTANTIATE_TEST_SUITE_P(Cases, EndOfBattle,
                         ::testing::Values(EndCase{"Won", true, {true}, 0}, EndCase{"Lost", true, {false}, 1},
                                           EndCase{"WonThenLost", true, {true, false}, 0},
                                           EndCase{"LostThenWon", true, {false, true}, 1},
                                           EndCase{"LostTwice", true, {false, false}, 1},
                                           EndCase{"LostWhileGathering", false, {false}, 1}),
                         [](const ::testing::TestParamInfo<EndCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(Manager, LostEventReachesOnlyTheHandlersStillSubscribed) {
    // Without a delay the event comes within the single step below.
    Launch({.delay = 0.0f});
    std::vector<int> calls;
    const int first = Game().m_GameLostEvent.Subscribe([&calls] { calls.push_back(1); });
    // Declared ahead of its value because the handler captures it by reference and needs its own
    // id when it runs.
    int second = 0;
    // This handler removes itself while the event is being raised, so raising must cope with a
    // list that changes under it.
    second = Game().m_GameLostEvent.Subscribe([&] {
        calls.push_back(2);
        Game().m_GameLostEvent.Unsubscribe(second);
    });
    // Removed before the event is raised, so 3 must not appear among the calls.
    const int third = Game().m_GameLostEvent.Subscribe([&calls] { calls.push_back(3); });
    Game().m_GameLostEvent.Unsubscribe(third);
    EXPECT_NE(first, second);
    Game().EndBattle(false);
    t.Step();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

// A plain function pointer is enough, as the lambdas in the cases capture nothing.
struct AppEventCase {
    const char* name;
    void (*send)(tw::Engine&);
};

class SavesOn : public Manager, public ::testing::WithParamInterface<AppEventCase> {};

TEST_P(SavesOn, AppEventWritesTheRecordInMemory) {
    Launch();
    // Launching with nothing stored has already written a fresh record of 5 characters and no
    // coins, which serves as the baseline.
    ASSERT_EQ(Stored(), core_test::RecordText(5, 0));
    PlayerData::m_Player->m_CoinCount = 77;
    PlayerData::m_Player->m_FarmSize = 2;
    t.Step();
    // Changes live in memory only until one of the save moments.
    EXPECT_EQ(Stored(), core_test::RecordText(5, 0));
    // No step follows, so the record has to be written inside the event call itself.
    GetParam().send(t.GetEngine());
    EXPECT_EQ(Stored(), core_test::RecordText(5, 77, 2));
}

// Pausing and resuming both save, so the handler may not depend on the pause flag.
INSTANTIATE_TEST_SUITE_P(Events, SavesOn,
                         ::testing::Values(AppEventCase{"Pause", [](tw::Engine& e) { e.SendPause(true); }},
                                           AppEventCase{"Resume", [](tw::Engine& e) { e.SendPause(false); }},
                                           AppEventCase{"Quit", [](tw::Engine& e) { e.SendQuit(); }}),
                         [](const ::testing::TestParamInfo<AppEventCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(Manager, AChangeWithoutAPauseIsLostWhenTheAppDiesAndAPauseKeepsIt) {
    Launch();
    PlayerData::m_Player->m_CoinCount = 77;
    // The app is killed and started again: no callbacks, nothing kept in memory.
    t.GetEngine().Boot(0);
    t.Step();
    // The coins are back at the value last stored, from the first launch.
    EXPECT_EQ(PlayerData::m_Player->m_CoinCount, 0);

    PlayerData::m_Player->m_CoinCount = 78;
    t.GetEngine().SendPause(true);
    t.GetEngine().Boot(0);
    t.Step();
    EXPECT_EQ(PlayerData::m_Player->m_CoinCount, 78);
}

TEST_F(Manager, GoingHomeSavesAndReloadsTheSceneInGathering) {
    Launch();
    // A Ref turns false once its object is destroyed, which is how the test sees that the old
    // manager is gone and not reused.
    tw::Ref<GameManager> before = GameManager::instance;
    Game().EndBattle(false);
    t.StepSeconds(2.5);
    PlayerData::m_Player->m_CoinCount = 33;
    PlayerData::m_Player->m_FarmSize = 1;
    // A copy, because the reload replaces the record that m_Player refers to.
    const Player written = *PlayerData::m_Player;

    // The save happens inside this call, whereas the reload waits for the next step; the stored
    // text is therefore checked before stepping.
    Game().GoToCastle();
    EXPECT_EQ(Stored(), core_test::RecordText(5, 33, 1));
    t.Step();
    ASSERT_TRUE(GameManager::instance);
    EXPECT_FALSE(before) << "the old scene is gone";
    EXPECT_EQ(Game().m_CurrentGameState, GameState::Gathering);
    // The record read back at the new scene's start equals the one written.
    ASSERT_TRUE(PlayerData::m_Player);
    EXPECT_EQ(*PlayerData::m_Player, written);
    EXPECT_EQ(PlayerData::FromJson(Stored()), written);
    // The saved farm size of 1 takes effect in the new scene: plot 0 is open and plot 1 is for
    // sale.
    EXPECT_TRUE(Plot(0).m_IsUnlocked);
    EXPECT_TRUE(Plot(1).m_CanPurchase);
}

TEST_F(Manager, GoingHomeInsideAFrameReloadsAtTheEndOfThatFrame) {
    Launch();
    tw::Ref<GameManager> before = GameManager::instance;
    // Runs GoToCastle from the manager's own timer, in the middle of a frame. Reloading there and
    // then would destroy the object whose method is still running.
    before->Invoke<&GameManager::GoToCastle>(0.1);
    t.StepSeconds(0.2);
    ASSERT_TRUE(GameManager::instance);
    EXPECT_FALSE(before);
    // The new manager has nine plots of its own; none are carried over from the old scene.
    EXPECT_EQ(Game().m_FarmAreaController.size(), 9u);
}

} // namespace
