/*
 * Runs the wallet's operations on a record placed straight into PlayerData::m_Player and compares
 * the record afterwards. The fixture counts the raises of Wallet::m_Changed, so a test can check
 * the sums and the notification together. A table of cases covers sums that stop at 0 or INT_MAX;
 * single tests cover a refused price, a missing record and the moment listeners are told.
 */
#include "game/core/Wallet.h"

#include "CoreFixture.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

class CoinWallet : public ::testing::Test {
protected:
    void SetUp() override {
        core_test::RegisterTypes();
        t.Start();
        PlayerData::m_Player = Player{};
        // Subscribed after the record is replaced, so the count starts at 0 for the test's own
        // calls.
        m_Subscription = Wallet::m_Changed.Subscribe([this] { ++m_Raised; });
    }
    // The event is static and its handler holds this, so it must go before the fixture does.
    void TearDown() override { Wallet::m_Changed.Unsubscribe(m_Subscription); }

    Player& Record() { return *PlayerData::m_Player; }

    tw::test::TestEngine t;
    int m_Raised = 0;
    int m_Subscription = 0;
};

struct SumCase {
    const char* name;
    Player before;
    std::function<void()> change;
    Player after;
};

// The fixture's member Record() hides this function, so the tests below reach it as ::Record.
Player Record(int coins, int material, int handedIn) {
    Player p;
    p.m_CoinCount = coins;
    p.m_ResourcesCount = material;
    p.m_TempResources = handedIn;
    return p;
}

class WalletSums : public CoinWallet, public ::testing::WithParamInterface<SumCase> {};

TEST_P(WalletSums, StayBetweenZeroAndTheLargestIntAndRaiseOneChange) {
    Record() = GetParam().before;
    GetParam().change();
    EXPECT_EQ(Record(), GetParam().after);
    // One raise is expected even where the value stays put, as when INT_MAX coins earn INT_MAX
    // more.
    EXPECT_EQ(m_Raised, 1);
}

// Exchange takes coins and material per coin: Exchange(3, 10) on 100 uses 3 x 10 and leaves 70,
// while on 25 it stops at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalletSums,
    ::testing::Values(
        SumCase{"EarnAdds", Record(5, 0, 0), [] { Wallet::EarnCoins(7); }, Record(12, 0, 0)},
        SumCase{"EarnStopsAtTheLargestInt", Record(INT_MAX - 3, 0, 0), [] { Wallet::EarnCoins(10); },
                Record(INT_MAX, 0, 0)},
        SumCase{"EarningTheLargestIntTwiceStaysThere", Record(INT_MAX, 0, 0),
                [] { Wallet::EarnCoins(INT_MAX); }, Record(INT_MAX, 0, 0)},
        SumCase{"NegativeEarningStopsAtZero", Record(3, 0, 0), [] { Wallet::EarnCoins(-10); },
                Record(0, 0, 0)},
        SumCase{"PayTakesThePrice", Record(40, 0, 0), [] { Wallet::Pay(15); }, Record(25, 0, 0)},
        SumCase{"PayingANegativePriceStopsAtTheLargestInt", Record(INT_MAX - 1, 0, 0),
                [] { Wallet::Pay(-5); }, Record(INT_MAX, 0, 0)},
        SumCase{"PickUpAdds", Record(0, 4, 0), [] { Wallet::PickUpMaterial(6); }, Record(0, 10, 0)},
        SumCase{"PickUpStopsAtTheLargestInt", Record(0, INT_MAX - 1, 0),
                [] { Wallet::PickUpMaterial(INT_MAX); }, Record(0, INT_MAX, 0)},
        SumCase{"HandInMovesAllCarried", Record(1, 30, 12), [] { Wallet::HandInMaterial(); },
                Record(1, 0, 42)},
        SumCase{"HandInStopsAtTheLargestInt", Record(0, INT_MAX, 5), [] { Wallet::HandInMaterial(); },
                Record(0, 0, INT_MAX)},
        SumCase{"ExchangePaysAndTakesMaterial", Record(10, 0, 100), [] { Wallet::Exchange(3, 10); },
                Record(13, 0, 70)},
        SumCase{"ExchangeLeavesNoLessThanZero", Record(0, 0, 25), [] { Wallet::Exchange(3, 10); },
                Record(3, 0, 0)},
        SumCase{"ExchangeOfHugeStepsStopsAtBothEnds", Record(INT_MAX - 2, 0, 7),
                [] { Wallet::Exchange(INT_MAX, INT_MAX); }, Record(INT_MAX, 0, 0)}),
    [](const ::testing::TestParamInfo<SumCase>& c) { return std::string(c.param.name); });

TEST_F(CoinWallet, APriceItCannotPayChangesNothingAndRaisesNothing) {
    Record() = ::Record(39, 2, 3);
    EXPECT_FALSE(Wallet::Pay(40));
    EXPECT_FALSE(GameProps::UseCoins(40));
    EXPECT_EQ(Record(), ::Record(39, 2, 3));
    EXPECT_EQ(m_Raised, 0);
}

// Record() dereferences m_Player, which is empty here, so the checks use the wallet's readers.
// Even a price of 0 is refused.
TEST_F(CoinWallet, WithoutARecordNothingChangesAndNothingIsRaised) {
    PlayerData::m_Player.reset();
    Wallet::EarnCoins(5);
    Wallet::PickUpMaterial(5);
    Wallet::HandInMaterial();
    Wallet::Exchange(1, 1);
    EXPECT_FALSE(Wallet::Pay(0));
    EXPECT_FALSE(PlayerData::m_Player);
    EXPECT_EQ(Wallet::Coins(), 0);
    EXPECT_EQ(Wallet::Material(), 0);
    EXPECT_EQ(Wallet::HandedIn(), 0);
    EXPECT_EQ(m_Raised, 0);
}

TEST_F(CoinWallet, RaisesAfterTheRecordHoldsTheNewValues) {
    // -1 means the handler did not run; 0 would mean it ran before the record was updated.
    int seen = -1;
    const int id = Wallet::m_Changed.Subscribe([&seen] { seen = Wallet::Coins(); });
    Wallet::EarnCoins(9);
    Wallet::m_Changed.Unsubscribe(id);
    EXPECT_EQ(seen, 9);
}

} // namespace
