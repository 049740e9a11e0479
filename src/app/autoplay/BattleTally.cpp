/*
 * Keeps a record of each finished battle and derives the run's statistics from those records.
 * Watch opens a battle when it first sees the Battle state and fixes its length at the first
 * BattleEnd; Result then stores it with its outcome. A battle still waiting for its Result counts
 * in none of the figures.
 */
#include "app/autoplay/BattleTally.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace tw::autoplay {

void BattleTally::Watch(double now, GameState state, int battleNumber) {
    // m_InBattle stays set until Result, so repeated calls during one battle do not restart it.
    if (state == GameState::Battle && !m_InBattle) {
        m_InBattle = true;
        m_Ended = false;
        m_Current = BattleRecord{.number = battleNumber, .start = now, .length = 0.0, .won = false};
    } else if (state == GameState::BattleEnd && m_InBattle && !m_Ended) {
        // Only the first BattleEnd counts: a battle begun at 100 and ended at 160 keeps length 60,
        // however long the end screen stays up.
        m_Ended = true;
        m_Current.length = now - m_Current.start;
    }
}

void BattleTally::Result(bool won) {
    // A result with no open battle is dropped, so reporting the same end screen twice adds one
    // record.
    if (!m_InBattle) {
        return;
    }
    m_Current.won = won;
    m_Records.push_back(m_Current);
    m_InBattle = false;
    m_Ended = false;
}

int BattleTally::Won() const {
    return static_cast<int>(
        std::count_if(m_Records.begin(), m_Records.end(), [](const BattleRecord& r) { return r.won; }));
}

int BattleTally::Lost() const {
    return static_cast<int>(m_Records.size()) - Won();
}

int BattleTally::Distinct() const {
    std::set<int> numbers;
    for (const BattleRecord& r : m_Records) {
        numbers.insert(r.number);
    }
    return static_cast<int>(numbers.size());
}

int BattleTally::WonFirstTry() const {
    std::set<int> tried;
    int won = 0;
    for (const BattleRecord& r : m_Records) {
        // insert reports true only for a number not met before, so a later win does not count:
        // battle 1 lost then won, and battle 2 won, gives 1.
        if (tried.insert(r.number).second && r.won) {
            ++won;
        }
    }
    return won;
}

int BattleTally::LongestLosingRun() const {
    int longest = 0;
    int run = 0;
    for (const BattleRecord& r : m_Records) {
        // A win resets the run: loss, loss, win, loss gives 2.
        run = r.won ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

double BattleTally::LongestBattle() const {
    double longest = 0.0;
    for (const BattleRecord& r : m_Records) {
        longest = std::max(longest, r.length);
    }
    return longest;
}

int BattleTally::FirstLoss() const {
    for (const BattleRecord& r : m_Records) {
        if (!r.won) {
            return r.number;
        }
    }
    return 0;
}

std::string BattleTally::Summary() const {
    const int distinct = Distinct();
    const int firstTry = WonFirstTry();
    // Adding half the divisor rounds to the nearest percent: 7 of 9 is (700 + 4) / 9 = 78. With no
    // battles it is 0, avoiding a division by zero.
    const int percent = distinct > 0 ? (firstTry * 100 + distinct / 2) / distinct : 0;
    char text[256];
    std::snprintf(text, sizeof text,
                  "battles: %d won, %d lost; won at the first try %d of %d (%d %%); longest run of losses "
                  "%d; longest battle %.0f s; first loss ",
                  Won(), Lost(), firstTry, distinct, percent, LongestLosingRun(), LongestBattle());
    std::string out = text;
    const int firstLoss = FirstLoss();
    out += firstLoss > 0 ? "in battle " + std::to_string(firstLoss) : std::string("never");
    return out;
}

} // namespace tw::autoplay
