/*
 * Checks that storing or deleting a single key also writes the current save record, by changing
 * the record in memory, calling PlayerData and then opening settings.db a second time to see what
 * reached the file. A separate SQLite connection supplies the failure case by holding the write
 * lock. PlayerData works on static state, so the fixture's SetUp must start the engine and load
 * the record before a test touches it.
 */
#include "CoreFixture.h"
#include "game/core/PlayerData.h"
#include "platform/storage/SettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

class StoredKeys : public ::testing::Test {
protected:
    void SetUp() override {
        core_test::RegisterTypes();
        t.Start();
        PlayerData::Load();
    }

    // What another process opening the file now would find.
    std::optional<std::variant<int, std::string>> OnDisk(std::string_view key) {
        // A second store object reads the file itself; t.Settings() could answer from values that
        // are still only in memory.
        tw::SettingsStore fresh(t.DataDir() / "settings.db");
        return fresh.Get(key);
    }

    tw::test::TestEngine t;
};

TEST_F(StoredKeys, AKeyIsWrittenWithTheCurrentRecord) {
    PlayerData::m_Player->m_CoinCount = 75;
    PlayerData::StoreInt("FARM_PRICE_3", 220);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ(OnDisk("FARM_PRICE_3"), (std::variant<int, std::string>(220)));
    EXPECT_EQ(OnDisk(PlayerData::PLAYER_PREFS_SAVE_KEY),
              (std::variant<int, std::string>(core_test::RecordText(5, 75))));

    PlayerData::m_Player->m_CoinCount = 80;
    PlayerData::StoreString("LastDateWood", "2026-03-01 09:00:00");
    EXPECT_EQ(OnDisk("LastDateWood"), (std::variant<int, std::string>("2026-03-01 09:00:00")));
    EXPECT_EQ(OnDisk(PlayerData::PLAYER_PREFS_SAVE_KEY),
              (std::variant<int, std::string>(core_test::RecordText(5, 80))));

    // The coin count is changed without a save of its own, so finding 60 on disk proves that the
    // deletion wrote the record too.
    PlayerData::m_Player->m_CoinCount = 60;
    PlayerData::DeleteStored("FARM_PRICE_3");
    EXPECT_FALSE(OnDisk("FARM_PRICE_3"));
    EXPECT_EQ(OnDisk(PlayerData::PLAYER_PREFS_SAVE_KEY),
              (std::variant<int, std::string>(core_test::RecordText(5, 60))));
}

TEST_F(StoredKeys, AFailedWriteStaysInMemoryAndIsWrittenAtTheNextSavePoint) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((t.DataDir() / "settings.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so the game's writes fail while it can
    // still read.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    PlayerData::m_Player->m_CoinCount = 30;
    PlayerData::StoreInt("ResourcesBagCount", 4);
    PlayerData::StoreInt("SFX", 0);
    PlayerData::Save();
    EXPECT_EQ(t.Settings().GetInt("ResourcesBagCount"), 4);
    EXPECT_EQ(t.Settings().GetInt("SFX", 1), 0);
    EXPECT_TRUE(t.Settings().HasUnsavedChanges());
    // Three calls meet the lock, yet just two notices are queued.
    EXPECT_EQ(t.Settings().TakeNotices(),
              (std::vector<tw::StoreNotice>{tw::StoreNotice::SaveFailed, tw::StoreNotice::SaveFailed}));

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Releasing the lock writes nothing by itself; the values wait in memory until the next save.
    EXPECT_FALSE(OnDisk("ResourcesBagCount"));
    PlayerData::Save();
    EXPECT_FALSE(t.Settings().HasUnsavedChanges());
    EXPECT_EQ(OnDisk("ResourcesBagCount"), (std::variant<int, std::string>(4)));
    EXPECT_EQ(OnDisk("SFX"), (std::variant<int, std::string>(0)));
    EXPECT_EQ(OnDisk(PlayerData::PLAYER_PREFS_SAVE_KEY),
              (std::variant<int, std::string>(core_test::RecordText(5, 30))));
    EXPECT_TRUE(t.Settings().TakeNotices().empty());
}

} // namespace
