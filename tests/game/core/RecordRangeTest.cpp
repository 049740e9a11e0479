// Stored values the game cannot use start the game anyway, brought into range with one warning each.
#include "StoredProgressFixture.h"
#include "platform/log/Log.h"
#include "support/CapturedLog.h"

#include <climits>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using stored_progress::Game;

std::string Text(const Player& p) {
    return PlayerData::ToJson(p);
}

struct Warnings : tw::test::CapturedLog {
    Warnings() : CapturedLog("the stored ") {}
};

struct RangeCase {
    const char* name;
    Player stored;
    // Stored under a key of its own, beside the record's text.
    int storedBags;
    // What the game starts with.
    int army;
    int bags;
    int mergeLevel;
    int sizeLevel;
    // Counts the record's values and the bag count together.
    std::size_t warnings;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

// The merge level comes before the strength level here, the reverse of their order in Player, so
// take care when adding a row.
Player With(int snakes, int sizeLevel = 0, int mergeLevel = 0, int strengthLevel = 0) {
    Player p;
    p.m_SnakeCount = snakes;
    p.m_SnakeSizeLvl = sizeLevel;
    p.m_MergeLvl = mergeLevel;
    p.m_SnakeStrengthLvl = strengthLevel;
    return p;
}

class OutOfRangeRecords : public ::testing::TestWithParam<RangeCase> {};

TEST_P(OutOfRangeRecords, StartWithTheDocumentedValues) {
    const RangeCase& c = GetParam();
    const tw::test::TempDir dir;
    {
        // The inner scope closes this store before the game opens the same file.
        tw::SettingsStore store(dir.Path() / "settings.db");
        store.SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, Text(c.stored));
        store.SetInt(PlayerController::RESOURCES_BAG_COUNT_SAVE_KEY, c.storedBags);
    }
    // Built before the game, because the values are brought into range while it starts.
    const Warnings warnings;
    Game game(dir.Path());
    game.Frames(10);
    EXPECT_EQ(game.Army().SnakeSize(), c.army);
    EXPECT_EQ(game.Record().m_SnakeCount, c.army);
    EXPECT_EQ(game.Army().m_ResourceBagCount, c.bags);
    EXPECT_EQ(game.Record().m_MergeLvl, c.mergeLevel);
    EXPECT_EQ(game.Record().m_SnakeSizeLvl, c.sizeLevel);
    EXPECT_EQ(warnings.Lines().size(), c.warnings);
    // The products the game forms from levels stay in range.
    EXPECT_GE(game.Army().GetMergeAmount(), 0);
    // Makes the game save, so that the record read next from the file shows the corrected army and
    // not the one stored at the start.
    game.PauseAndResume();
    const auto written = stored_progress::StoredRecord(dir.Path());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->m_SnakeCount, c.army);
}

constexpr int CAP = PlayerData::LEVEL_CAP;

// The levels are settled first, then the army they allow, then the bags that army can carry.
// HugeArmy at size level 3 gets 5 + 3 * 5 = 20. HugeMergeLevel is cut to the cap, which pushes the
// maximum below 1, so the army of 5 drops to 1: two warnings. LargestLevels has three levels and
// the army, so four. NegativeLevels rise to 0 and leave the army of 5 valid, so three.
// MoreBagsThanArmy keeps 4 of its 6 bags.
INSTANTIATE_TEST_SUITE_P(
    Records, OutOfRangeRecords,
    // The shipped army: 5 to start, 5 more per size level, 15 fewer per merge level. An army is brought into
    // 1..the maximum of the stored levels.
    ::testing::Values(RangeCase{"InRange", With(7, 1), 3, 7, 3, 0, 1, 0},
                      RangeCase{"HugeArmy", With(100000, 3), 0, 20, 0, 0, 3, 1},
                      RangeCase{"LargestArmy", With(INT_MAX), 0, 5, 0, 0, 0, 1},
                      RangeCase{"ArmyAboveTheLevelsMaximum", With(8, 0), 0, 5, 0, 0, 0, 1},
                      RangeCase{"ZeroArmy", With(0), 0, 5, 0, 0, 0, 1},
                      RangeCase{"NegativeArmy", With(-40), 0, 5, 0, 0, 0, 1},
                      RangeCase{"HugeBagCount", With(5), INT_MAX, 5, 5, 0, 0, 1},
                      RangeCase{"NegativeBagCount", With(5), -3, 5, 0, 0, 0, 1},
                      RangeCase{"MoreBagsThanArmy", With(4), 6, 4, 4, 0, 0, 1},
                      RangeCase{"HugeMergeLevel", With(5, 0, 1 << 30), 0, 1, 0, CAP, 0, 2},
                      RangeCase{"LargestLevels", With(5, INT_MAX, INT_MAX, INT_MAX), 0, 1, 0, CAP, CAP, 4},
                      RangeCase{"NegativeLevels", With(5, -1, INT_MIN, -7), 0, 5, 0, 0, 0, 3},
                      RangeCase{"EverythingAtOnce", With(-1, INT_MAX, 1 << 30, INT_MIN), INT_MIN, 1, 0, CAP,
                                CAP, 5}),
    [](const ::testing::TestParamInfo<RangeCase>& param) { return std::string(param.param.name); });

// Stored values that are not a record's text are kept aside whole, like any unreadable record.
TEST(UnreadableStoredValues, AreKeptAsideAndNeverWrittenOver) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        // Empty when the value goes in through the store's own call; otherwise run directly on the
        // database file.
        std::string sql;
        // The value expected under the key put aside. When it is text, it is also what the test
        // stores.
        std::variant<std::int64_t, std::string> kept;
    };
    // The s suffix keeps the zero byte and what follows; a plain C string would end there. The
    // part before it is a valid record with 9 characters, so starting with 5 shows that reading
    // does not stop at the zero byte.
    const std::vector<Case> cases{
        {"NulThenGarbage", {}, R"({"m_SnakeCount":9,"m_CoinCount":5})"s + "\0garbage"s},
        {"IntegerBeyond32Bits", "INSERT OR REPLACE INTO settings VALUES ('Tarnwick', 'int', 1099511627776)",
         std::int64_t{1099511627776}},
        {"IntegerInRange", "INSERT OR REPLACE INTO settings VALUES ('Tarnwick', 'int', 42)",
         std::int64_t{42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tw::test::TempDir dir;
        {
            // Opened for each case, even with nothing to set: the INSERT statements need the
            // settings table to exist.
            tw::SettingsStore store(dir.Path() / "settings.db");
            if (const auto* text = std::get_if<std::string>(&c.kept)) {
                store.SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, *text);
            }
        }
        if (!c.sql.empty()) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((dir.Path() / "settings.db").c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, c.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            // Closed before the game starts, so that no second connection is open on the file.
            sqlite3_close(db);
        }
        {
            Game game(dir.Path());
            EXPECT_EQ(game.Record().m_SnakeCount, 5);
            game.Quit();
        }
        tw::SettingsStore stored(dir.Path() / "settings.db");
        // The folder is new for each case, so the copy takes number 1.
        const auto kept = stored.GetWide(std::string(PlayerData::UNREADABLE_SAVE_KEY_PREFIX) + "1");
        ASSERT_TRUE(kept);
        if (const auto* number = std::get_if<std::int64_t>(&c.kept);
            number != nullptr && (*number > INT_MAX || *number < INT_MIN)) {
            // Too wide for the game's int: kept as its decimal text.
            EXPECT_EQ(*kept, (std::variant<std::int64_t, std::string>(std::to_string(*number))));
        } else {
            // Comparing variants checks the held type as well as the value: 42 kept as text would
            // fail.
            EXPECT_EQ(*kept, c.kept);
        }
        // Reads the file again to show that a new record was written under the save key, not just
        // held in memory.
        const auto record = stored_progress::StoredRecord(dir.Path());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->m_SnakeCount, 5);
    }
}

} // namespace
