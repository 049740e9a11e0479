#pragma once

#include "game/core/GameState.h"

#include <string>
#include <vector>

namespace tw::autoplay {

// Every battle the bot fought, won or lost alike: which one it was, when it began and how long it ran
// until the end screen's sequence began, and how it ended. The summary line of an autoplay run is made
// from it.
struct BattleRecord {
    int number = 0;      // as the HUD shows it: 1 for the first battle
    double start = 0.0;  // game seconds since the run began
    double length = 0.0; // game seconds from its beginning to its end
    bool won = false;
};

class BattleTally {
public:
    // Called as the bot looks at the scene: the phase it sees and the next battle's number on the HUD.
    void Watch(double now, GameState state, int battleNumber);
    // The end screen the bot tapped away: won or lost.
    void Result(bool won);

    const std::vector<BattleRecord>& Records() const { return m_Records; }
    int Won() const;
    int Lost() const;
    // Battle numbers fought, and of them those won at the first try.
    int Distinct() const;
    int WonFirstTry() const;
    int LongestLosingRun() const;
    double LongestBattle() const;
    // The number of the first battle lost, or 0.
    int FirstLoss() const;
    // "battles: 9 won, 2 lost; won at the first try 7 of 9 (78 %), ..." without a line break.
    std::string Summary() const;

private:
    std::vector<BattleRecord> m_Records;
    bool m_InBattle = false;
    bool m_Ended = false;
    BattleRecord m_Current;
};

} // namespace tw::autoplay
