#pragma once

#include "game/core/GameEvent.h"

// The save record's coins and material change only here: coins earned and spent, material picked up,
// handed in at the exchange and turned into coins there. Every sum stops at the largest int and none goes
// below 0. Each change raises m_Changed once, after the record holds the new values; the HUD's counters
// listen to it. Without a record (before the first load) nothing changes and nothing is raised.
class Wallet {
public:
    Wallet() = delete;

    static int Coins();
    // Material the army carries, in bags.
    static int Material();
    // Material handed in at the exchange and not yet turned into coins.
    static int HandedIn();

    // False while there is no save record.
    static bool CanPay(int price);
    // Takes price when the wallet holds that much and reports whether it did; otherwise changes nothing.
    static bool Pay(int price);
    static void EarnCoins(int amount);
    static void PickUpMaterial(int amount);
    // All carried material goes to the exchange.
    static void HandInMaterial();
    // One exchange step: coins paid for coins * materialPerCoin of the handed-in material (what is left
    // never drops below 0).
    static void Exchange(int coins, int materialPerCoin);

    inline static GameEvent m_Changed;
};
