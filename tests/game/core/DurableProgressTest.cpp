// What the player sees earned or spent is in the file within a second, with no save point: coins, levels,
// the battle reward. The file is read by a second connection, as the next launch after a kill would.
#include "StoredProgressFixture.h"
#include "game/battle/WaveController.h"

#include <gtest/gtest.h>

namespace {

using stored_progress::Game;

// Frames of 1/60 s of play, then what the writer has in hand reaches the file (it takes milliseconds of
// real time; the test waits for it rather than for a clock).
std::optional<Player> StoredAfter(Game& game, const std::filesystem::path& dir, int frames) {
    game.Frames(frames);
    game.Settings().Writer().Drain();
    return stored_progress::StoredRecord(dir);
}

TEST(DurableProgress, EveryChangeOfTheRecordIsInTheFileWithinASecond) {
    const tw::test::TempDir dir;
    Game game(dir.Path());
    struct Change {
        const char* what;
        void (*apply)(Player&);
    };
    const Change changes[] = {
        {"coins from the exchange", [](Player& p) { p.m_CoinCount += 37; }},
        {"a purchase",
         [](Player& p) {
             p.m_CoinCount -= 20;
             p.m_SnakeSizeLvl += 1;
         }},
        {"a recruit", [](Player& p) { p.m_SnakeCount += 1; }},
        {"material", [](Player& p) { p.m_ResourcesCount += 12; }},
        {"a plot", [](Player& p) { p.m_FarmSize += 1; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Right after another change, too: the spacing of commits is a quarter of a second.
        change.apply(game.Record());
        const Player shown = game.Record();
        const auto stored = StoredAfter(game, dir.Path(), 60);
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, shown);
    }
    // Nothing changed: nothing is written.
    const int commits = game.Settings().BoundCheckpoints();
    EXPECT_EQ(StoredAfter(game, dir.Path(), 120), game.Record());
    EXPECT_EQ(game.Settings().BoundCheckpoints(), commits);
}

TEST(DurableProgress, ARewardWonButNotYetShownIsPaidAtTheNextStart) {
    const tw::test::TempDir dir;
    {
        Game game(dir.Path());
        game.Record().m_CoinCount = 100;
        // What the wave controller stores at the win, before the won screen: the battle and its reward.
        PlayerData::Store({tw::StoreChange{std::string(WaveController::BATTLE_ID_SAVE_KEY), 1},
                           tw::StoreChange{std::string(PlayerData::REWARD_DUE_SAVE_KEY), 120}});
        game.Settings().Writer().Drain();
        // Killed here: no won screen, no save point.
    }
    Game again(dir.Path());
    EXPECT_EQ(again.Record().m_CoinCount, 220);
    EXPECT_FALSE(again.Settings().HasKey(PlayerData::REWARD_DUE_SAVE_KEY));
    again.Settings().Writer().Drain();
    EXPECT_EQ(stored_progress::StoredRecord(dir.Path())->m_CoinCount, 220);
    // Paid once: a further start pays nothing more.
    again.Quit();
    Game third(dir.Path());
    EXPECT_EQ(third.Record().m_CoinCount, 220);
}

TEST(DurableProgress, TheWonScreenPaysTheRewardAndStoresItAtOnce) {
    const tw::test::TempDir dir;
    Game game(dir.Path());
    game.Record().m_CoinCount = 100;
    PlayerData::StoreInt(PlayerData::REWARD_DUE_SAVE_KEY, 120);
    game.Ui().ShowGameWon(1, 120);
    EXPECT_EQ(game.Record().m_CoinCount, 220);
    EXPECT_FALSE(game.Settings().HasKey(PlayerData::REWARD_DUE_SAVE_KEY));
    game.Settings().Writer().Drain();
    EXPECT_EQ(stored_progress::StoredRecord(dir.Path())->m_CoinCount, 220);
    tw::SettingsStore file(dir.Path() / "settings.db", true);
    EXPECT_FALSE(file.HasKey(PlayerData::REWARD_DUE_SAVE_KEY));
}

} // namespace
