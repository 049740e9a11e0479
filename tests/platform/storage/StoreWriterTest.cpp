// The writers that take the frame's hand-overs to the file: on a thread, on the main loop, and the WAL kept
// under its bound however long a run goes between save points.
#include "StorageTestDir.h"
#include "platform/storage/SettingsStore.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace tw {
namespace {

class StoreWriters : public StorageTestDir {
protected:
    std::filesystem::path File() const { return m_Dir / "settings.db"; }
    // What a second process reads from the file now.
    std::string InFile(const std::string& key) {
        SettingsStore other(File(), true);
        return other.GetString(key, "<none>");
    }
};

TEST_F(StoreWriters, AThreadWritesWhatIsHandedOverAndTheGameReadsItAtOnce) {
    SettingsStore store(File());
    store.SetWriter(std::make_unique<ThreadStoreWriter>(store));
    store.StageString("Tarnwick", "{\"m_CoinCount\":5}");
    store.StageInt("FARM_PRICE_1", 40);
    EXPECT_TRUE(store.CommitStaged());
    // In memory before the writer has done anything.
    EXPECT_EQ(store.GetInt("FARM_PRICE_1"), 40);
    store.Writer().Drain();
    EXPECT_FALSE(store.HasUnsavedChanges());
    EXPECT_EQ(InFile("Tarnwick"), "{\"m_CoinCount\":5}");
    // Many hand-overs of the same keys, then a delete: the last of each is what the file holds.
    for (int i = 0; i < 200; ++i) {
        store.StageString("Tarnwick", "{\"m_CoinCount\":" + std::to_string(i) + "}");
        store.CommitStaged();
    }
    store.StageDelete("FARM_PRICE_1");
    store.CommitStaged();
    store.Writer().Drain();
    EXPECT_EQ(InFile("Tarnwick"), "{\"m_CoinCount\":199}");
    SettingsStore reopened(File(), true);
    EXPECT_FALSE(reopened.HasKey("FARM_PRICE_1"));
}

TEST_F(StoreWriters, TheMainLoopWriterWritesAtItsTurnAndClosingWritesTheRest) {
    {
        SettingsStore store(File());
        store.SetWriter(std::make_unique<MainLoopStoreWriter>(store));
        store.StageInt("BattleID", 3);
        store.CommitStaged();
        EXPECT_TRUE(store.HasUnsavedChanges());
        EXPECT_EQ(InFile("BattleID"), "<none>");
        store.Writer().Pump();
        EXPECT_FALSE(store.HasUnsavedChanges());
        store.StageInt("BattleID", 4);
        store.CommitStaged();
    }
    SettingsStore reopened(File(), true);
    EXPECT_EQ(reopened.GetInt("BattleID"), 4);
}

TEST_F(StoreWriters, TheLogStaysUnderItsBoundBetweenSavePoints) {
    SettingsStore store(File());
    store.SetWriter(std::make_unique<ThreadStoreWriter>(store));
    const std::filesystem::path wal = File().string() + "-wal";
    std::uintmax_t largest = 0;
    // 600 commits of a 6 KB value: more than 3 MB through the log without a save point.
    for (int i = 0; i < 600; ++i) {
        store.StageString("FarmNotes", std::string(6000, static_cast<char>('a' + i % 26)));
        store.StageInt("Step", i);
        store.CommitStaged();
        store.Writer().Drain();
        std::error_code missing;
        largest = std::max(largest, std::filesystem::file_size(wal, missing));
    }
    EXPECT_GT(store.BoundCheckpoints(), 0);
    // The bound plus the one commit that passed it.
    EXPECT_LE(largest, static_cast<std::uintmax_t>(SettingsStore::WAL_BOUND_BYTES + 64 * 1024));
    EXPECT_EQ(InFile("FarmNotes").size(), 6000u);
}

TEST_F(StoreWriters, AFailedWriteOnTheThreadIsWrittenWhenTheStoreComesBack) {
    SettingsStore store(File());
    store.SetWriter(std::make_unique<ThreadStoreWriter>(store));
    store.SetInt("Seed", 1);
    store.LimitPages(1);
    store.StageString("FarmNotes", std::string(20000, 'n'));
    store.CommitStaged();
    store.Writer().Drain();
    EXPECT_TRUE(store.HasUnsavedChanges());
    EXPECT_EQ(store.TakeNotices(), std::vector<StoreNotice>{StoreNotice::SaveFailed});
    EXPECT_EQ(store.GetString("FarmNotes").size(), 20000u);
    store.LimitPages(0);
    EXPECT_TRUE(store.SavePoint());
    EXPECT_FALSE(store.HasUnsavedChanges());
    EXPECT_EQ(InFile("FarmNotes").size(), 20000u);
}

} // namespace
} // namespace tw
