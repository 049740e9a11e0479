#include "app/autoplay/BattleTally.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tw::test {
namespace {

using autoplay::BattleTally;

// One battle as the bot sees it: the HUD's number when it began, its length, and how it ended.
struct Fought {
    int number;
    double length;
    bool won;
};

BattleTally Play(const std::vector<Fought>& battles) {
    BattleTally tally;
    double now = 0.0;
    for (const Fought& b : battles) {
        tally.Watch(now, GameState::Gathering, b.number);
        now += 60.0;
        tally.Watch(now, GameState::Battle, b.number);
        tally.Watch(now + 0.1, GameState::Battle, b.number); // seen again: still the same battle
        now += b.length;
        tally.Watch(now, GameState::BattleEnd, b.number);
        tally.Watch(now + 2.0, GameState::BattleEnd, b.number); // the end screen's wait
        now += 3.0;
        tally.Result(b.won);
    }
    return tally;
}

struct TallyCase {
    const char* name;
    std::vector<Fought> battles;
    int won, lost, distinct, firstTry, longestRun, firstLoss;
    double longest;
    std::string summary;
};

TEST(BattleTally, CountsWinsLossesFirstTriesAndRuns) {
    const TallyCase cases[] = {
        {"none",
         {},
         0,
         0,
         0,
         0,
         0,
         0,
         0.0,
         "battles: 0 won, 0 lost; won at the first try 0 of 0 (0 %); longest run of losses 0; longest "
         "battle 0 s; first loss never"},
        {"all won",
         {{1, 20, true}, {2, 35, true}, {3, 41, true}},
         3,
         0,
         3,
         3,
         0,
         0,
         41.0,
         "battles: 3 won, 0 lost; won at the first try 3 of 3 (100 %); longest run of losses 0; longest "
         "battle 41 s; first loss never"},
        // A retry that wins counts as a win, not as a first-try win; runs of losses cross battle numbers.
        {"retries",
         {{1, 20, true},
          {2, 50, false},
          {2, 80, true},
          {3, 60, false},
          {3, 70, false},
          {4, 90, false},
          {4, 95, true}},
         3,
         4,
         4,
         1,
         3,
         2,
         95.0,
         "battles: 3 won, 4 lost; won at the first try 1 of 4 (25 %); longest run of losses 3; longest "
         "battle 95 s; first loss in battle 2"},
    };
    for (const TallyCase& c : cases) {
        const BattleTally tally = Play(c.battles);
        EXPECT_EQ(tally.Won(), c.won) << c.name;
        EXPECT_EQ(tally.Lost(), c.lost) << c.name;
        EXPECT_EQ(tally.Distinct(), c.distinct) << c.name;
        EXPECT_EQ(tally.WonFirstTry(), c.firstTry) << c.name;
        EXPECT_EQ(tally.LongestLosingRun(), c.longestRun) << c.name;
        EXPECT_EQ(tally.FirstLoss(), c.firstLoss) << c.name;
        EXPECT_DOUBLE_EQ(tally.LongestBattle(), c.longest) << c.name;
        EXPECT_EQ(tally.Summary(), c.summary) << c.name;
    }
}

// An end screen with no battle seen begin (a run that starts on one) is not a battle.
TEST(BattleTally, AResultWithoutABattleIsIgnored) {
    BattleTally tally;
    tally.Result(true);
    tally.Watch(5.0, GameState::BattleEnd, 3);
    tally.Result(false);
    EXPECT_TRUE(tally.Records().empty());
}

} // namespace
} // namespace tw::test
