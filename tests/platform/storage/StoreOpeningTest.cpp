// How the game's store opens on what it finds: a first launch, a store emptied or lost where settings had
// been stored, a store that cannot be reached for now. What was found is never written over.
#include "platform/storage/SettingsStore.h"
#include "platform/storage/StorageTestDir.h"
#include "support/Files.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <span>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A store of the game's that held something at a save point, as a launch before this one left it.
void StoreEarlierSettings(const fs::path& file) {
    auto store = SettingsStore::OpenForGame(file);
    store->SetInt("Coins", 40);
    ASSERT_TRUE(store->SavePoint());
}

std::vector<fs::path> KeptAside(const fs::path& dir, std::string_view tag) {
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("settings.db." + std::string(tag) + "-") && !name.ends_with("-wal") &&
            !name.ends_with("-shm")) {
            kept.push_back(entry.path());
        }
    }
    return kept;
}

struct OpeningRow {
    const char* name;
    // Settings were stored here by an earlier launch.
    bool earlier;
    // Done to the folder before this launch; returns the bytes found that must be kept aside whole, or
    // nothing when nothing is kept.
    std::function<std::optional<std::string>(const fs::path& file)> change;
    std::vector<StoreNotice> notices;
    // The earlier settings are what this launch reads.
    bool earlierRead;
};

void PrintTo(const OpeningRow& row, std::ostream* os) {
    *os << row.name;
}

std::vector<OpeningRow> OpeningRows() {
    const auto untouched = [](const fs::path&) { return std::optional<std::string>(); };
    const auto zeroLength = [](const fs::path& file) {
        WriteBytes(file, "");
        fs::remove(file.string() + "-wal");
        fs::remove(file.string() + "-shm");
        return std::optional<std::string>("");
    };
    return {
        {"FirstLaunch", false, untouched, {}, false},
        {"LaterLaunch", true, untouched, {}, true},
        // A crash while the very first launch made the file: nothing was ever stored, nothing to say.
        {"ZeroLengthFileOnAFirstLaunch",
         false,
         [zeroLength](const fs::path& file) {
             zeroLength(file);
             return std::optional<std::string>();
         },
         {},
         false},
        {"ZeroLengthFileWhereSettingsWere", true, zeroLength, {StoreNotice::SaveMissing}, false},
        {"FileDeletedWhereSettingsWere",
         true,
         [](const fs::path& file) {
             fs::remove(file);
             fs::remove(file.string() + "-wal");
             fs::remove(file.string() + "-shm");
             return std::optional<std::string>();
         },
         {StoreNotice::SaveMissing},
         false},
        {"EveryKeyDeletedWhereSettingsWere",
         true,
         [](const fs::path& file) {
             sqlite3* db = nullptr;
             EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "DELETE FROM settings", nullptr, nullptr, nullptr), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
             fs::remove(file.string() + "-wal");
             fs::remove(file.string() + "-shm");
             return std::optional<std::string>(ReadBytes(file));
         },
         {StoreNotice::SaveMissing},
         false},
        // SQLite would delete a log beside a file of no bytes: the pair is kept aside, the log whole.
        {"ZeroLengthFileWithALogBeside",
         false,
         [](const fs::path& file) {
             WriteBytes(file, "");
             WriteBytes(file.string() + "-wal", std::string(4096, 'w'));
             return std::optional<std::string>("");
         },
         {StoreNotice::SaveMissing},
         false},
        // Damage is told as damage, and the fresh store that replaces it is not then called lost.
        {"DamagedWhereSettingsWere",
         true,
         [](const fs::path& file) {
             WriteBytes(file, "not a database at all");
             fs::remove(file.string() + "-wal");
             fs::remove(file.string() + "-shm");
             return std::optional<std::string>();
         },
         {StoreNotice::DamagedReplaced},
         false},
    };
}

class StoreOpening : public StorageTestDir, public testing::WithParamInterface<OpeningRow> {};

TEST_P(StoreOpening, WhatIsFoundIsToldAndKept) {
    const OpeningRow& row = GetParam();
    const fs::path file = m_Dir / "settings.db";
    if (row.earlier) {
        StoreEarlierSettings(file);
        EXPECT_TRUE(fs::exists(SettingsStore::SavedMarkerOf(file)));
    }
    const std::optional<std::string> found = row.change(file);
    const std::string logFound =
        fs::exists(file.string() + "-wal") ? ReadBytes(file.string() + "-wal") : std::string();

    {
        auto store = SettingsStore::OpenForGame(file);
        EXPECT_FALSE(store->IsUnreachable());
        EXPECT_FALSE(store->IsDetached());
        EXPECT_EQ(store->TakeNotices(), row.notices);
        EXPECT_EQ(store->GetInt("Coins", -1), row.earlierRead ? 40 : -1);
        if (found) {
            const auto kept = KeptAside(m_Dir, "empty");
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(store->DamagedCopy(), kept[0]);
            EXPECT_EQ(ReadBytes(kept[0]), *found);
            if (!logFound.empty()) {
                EXPECT_EQ(ReadBytes(kept[0].string() + "-wal"), logFound);
            }
        } else {
            EXPECT_TRUE(KeptAside(m_Dir, "empty").empty());
        }
        // A first launch stores its first settings and marks the store as one that holds a save.
        store->SetInt("Coins", 7);
        ASSERT_TRUE(store->SavePoint());
        EXPECT_TRUE(fs::exists(SettingsStore::SavedMarkerOf(file)));
    }
    // The launch after: all is in order, nothing to tell.
    auto again = SettingsStore::OpenForGame(file);
    EXPECT_TRUE(again->TakeNotices().empty());
    EXPECT_EQ(again->GetInt("Coins", -1), 7);
}

INSTANTIATE_TEST_SUITE_P(Rows, StoreOpening, testing::ValuesIn(OpeningRows()),
                         [](const testing::TestParamInfo<OpeningRow>& param) {
                             return std::string(param.param.name);
                         });

// Another program holds the store from before the launch: the store cannot be reached, nothing stands in
// for it, nothing is written to the file; once the lock is gone it opens with everything in it.
TEST_F(StoreOpening, AStoreLockedByAnotherProgramIsUnreachableUntilTheLockEnds) {
    const fs::path file = m_Dir / "settings.db";
    StoreEarlierSettings(file);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string bytes = ReadBytes(file);
    {
        auto store = SettingsStore::OpenForGame(file, 0);
        EXPECT_TRUE(store->IsUnreachable());
        EXPECT_EQ(store->UnreachableKind(), StorageError::Kind::Locked);
        EXPECT_TRUE(store->TakeNotices().empty());
        EXPECT_FALSE(store->HasKey("Coins"));
        const StoreChange change{"Coins", 1};
        EXPECT_FALSE(store->Commit(std::span(&change, 1)));
        EXPECT_FALSE(store->SavePoint());
    }
    EXPECT_EQ(ReadBytes(file), bytes);
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    auto store = SettingsStore::OpenForGame(file, 0);
    EXPECT_FALSE(store->IsUnreachable());
    EXPECT_EQ(store->GetInt("Coins"), 40);
    EXPECT_TRUE(store->TakeNotices().empty());
}

// Without a save there (no file, never a save point), a store that cannot be made is said to be one that
// cannot save: there is nothing to wait for.
TEST_F(StoreOpening, AStoreThatCannotBeMadeOnAFirstLaunchPlaysInMemory) {
    const fs::path blocker = m_Dir / "a-file";
    WriteBytes(blocker, "x");
    const fs::path folder = m_Dir / "settings.db";
    fs::create_directories(folder);
    // Under a file, and a folder where the store would be.
    for (const fs::path& file : {blocker / "settings.db", folder}) {
        auto store = SettingsStore::OpenForGame(file);
        EXPECT_FALSE(store->IsUnreachable()) << file;
        EXPECT_TRUE(store->IsDetached()) << file;
        EXPECT_EQ(store->TakeNotices(), std::vector<StoreNotice>{StoreNotice::Unavailable}) << file;
    }
}

} // namespace
} // namespace tw
