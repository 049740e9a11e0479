/*
 * Reads and changes the coin and material counts of the save record that PlayerData holds. A
 * change is summed in 64 bits, written to the record and then announced through m_Changed.
 * Material moves from carried to handed in, and from there into coins. The readers answer 0 while
 * there is no record.
 */
#include "game/core/Wallet.h"

#include "game/core/PlayerData.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr std::int64_t MAX_SUM = std::numeric_limits<std::int32_t>::max();

// a + b, kept in 0..INT_MAX.
std::int32_t Sum(std::int64_t a, std::int64_t b) {
    // The operands are 64 bits wide, so INT_MAX + 100 is computed exactly before it is cut back to
    // INT_MAX.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, 0, MAX_SUM));
}

} // namespace

int Wallet::Coins() {
    return PlayerData::m_Player ? PlayerData::m_Player->m_CoinCount : 0;
}

int Wallet::Material() {
    return PlayerData::m_Player ? PlayerData::m_Player->m_ResourcesCount : 0;
}

int Wallet::HandedIn() {
    return PlayerData::m_Player ? PlayerData::m_Player->m_TempResources : 0;
}

bool Wallet::CanPay(int price) {
    return PlayerData::m_Player && PlayerData::m_Player->m_CoinCount >= price;
}

bool Wallet::Pay(int price) {
    if (!CanPay(price)) {
        return false;
    }
    // CanPay has already made sure of the record. The price is widened before the minus sign,
    // because the lowest int has no positive counterpart.
    PlayerData::m_Player->m_CoinCount = Sum(PlayerData::m_Player->m_CoinCount, -std::int64_t{price});
    m_Changed.Invoke();
    return true;
}

void Wallet::EarnCoins(int amount) {
    if (!PlayerData::m_Player) {
        return;
    }
    PlayerData::m_Player->m_CoinCount = Sum(PlayerData::m_Player->m_CoinCount, amount);
    m_Changed.Invoke();
}

void Wallet::PickUpMaterial(int amount) {
    if (!PlayerData::m_Player) {
        return;
    }
    PlayerData::m_Player->m_ResourcesCount = Sum(PlayerData::m_Player->m_ResourcesCount, amount);
    m_Changed.Invoke();
}

void Wallet::HandInMaterial() {
    if (!PlayerData::m_Player) {
        return;
    }
    Player& record = *PlayerData::m_Player;
    // Added before the carried count is cleared; the other way round the material would be lost.
    record.m_TempResources = Sum(record.m_TempResources, record.m_ResourcesCount);
    record.m_ResourcesCount = 0;
    m_Changed.Invoke();
}

void Wallet::Exchange(int coins, int materialPerCoin) {
    if (!PlayerData::m_Player) {
        return;
    }
    Player& record = *PlayerData::m_Player;
    record.m_CoinCount = Sum(record.m_CoinCount, coins);
    // Multiplied in 64 bits, so large steps don't overflow. 3 coins at 10 material each take 30;
    // with 25 left the sum is -5 and 0 is stored.
    record.m_TempResources = Sum(record.m_TempResources, -std::int64_t{coins} * materialPerCoin);
    m_Changed.Invoke();
}
