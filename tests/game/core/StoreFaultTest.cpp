// Every store fault a player can meet, one row each: the game keeps running, the player is told where it
// matters, and no progress is lost.
#include "StoredProgressFixture.h"
#include "platform/storage/DataDirLock.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using stored_progress::Game;

// Another process's connection to the store, as a backup tool or a curious player would open it.
class OtherConnection {
public:
    explicit OtherConnection(const fs::path& file) { sqlite3_open(file.c_str(), &m_Db); }
    ~OtherConnection() { sqlite3_close(m_Db); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;
    int Exec(const char* sql) { return sqlite3_exec(m_Db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* m_Db = nullptr;
};

struct ProgramRun {
    int exitCode = -1;
    std::string errors;
};

// The game program itself, with both output streams read. inChild runs in the program's process before
// it starts (limits that must not touch the tests).
ProgramRun RunGame(const std::vector<std::string>& args, const std::function<void()>& inChild = {}) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(fds[0]);
        std::vector<char*> argv;
        std::string program = TW_GAME_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // Run as the user it seems to be, real and effective alike, as an ordinary program runs: a process
        // whose ids differ is not dumpable, and the leak checker of the sanitizer build cannot work then.
        if (getuid() != geteuid()) {
            const uid_t user = geteuid();
            [[maybe_unused]] const int dropped = setresuid(user, user, user);
        }
        if (inChild) {
            inChild();
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    ProgramRun run;
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(fds[0], buffer, sizeof(buffer))) > 0) {
        run.errors.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// An earlier run that left some progress in the store: 40 coins and FARM_PRICE_1 at 150.
void LeaveEarlierProgress(const fs::path& dir) {
    Game earlier(dir);
    earlier.Record().m_CoinCount = 40;
    PlayerData::StoreInt("FARM_PRICE_1", 150);
    earlier.PauseAndResume();
    earlier.Quit();
}

std::vector<fs::path> DamagedCopies(const fs::path& dir) {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("settings.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
            copies.push_back(entry.path());
        }
    }
    return copies;
}

// Root reads and writes every file, so a write-protected store is opened as another user would.
class AsUnprivileged {
public:
    AsUnprivileged() : m_Dropped(geteuid() == 0 && seteuid(65534) == 0) {}
    ~AsUnprivileged() {
        if (m_Dropped) {
            [[maybe_unused]] const int ignored = seteuid(0);
        }
    }
    AsUnprivileged(const AsUnprivileged&) = delete;
    AsUnprivileged& operator=(const AsUnprivileged&) = delete;

private:
    bool m_Dropped;
};

struct FaultRow {
    const char* name;
    // Done to the data directory after the earlier run, before this launch; returns the bytes of a file
    // that must be kept aside whole (empty when none). What it leaves in hold lasts until the fault ends.
    std::function<std::string(const fs::path&, std::shared_ptr<void>& hold)> beforeLaunch;
    // Starts the fault during play; the function returned ends it.
    std::function<std::function<void()>(Game&, const fs::path&)> duringPlay;
    // On the HUD right after launch, and after the first save point in play ("" for none).
    std::string launchNotice;
    std::string playNotice;
    // The launch happens as a user who may not write the store.
    bool unprivileged = false;
    // The earlier run's progress is still in the store this run uses (false: a fresh store after damage).
    bool earlierProgressInUse = true;
    // This run's progress reaches the file (false: it can only live in memory).
    bool progressStored = true;
};

void PrintTo(const FaultRow& row, std::ostream* os) {
    *os << row.name;
}

std::function<std::function<void()>(Game&, const fs::path&)> HoldLock(std::vector<const char*> sql) {
    return [sql](Game&, const fs::path& dir) {
        auto other = std::make_shared<OtherConnection>(dir / "settings.db");
        for (const char* statement : sql) {
            EXPECT_EQ(other->Exec(statement), SQLITE_OK) << statement;
        }
        return std::function<void()>([other] { other->Exec("ROLLBACK"); });
    };
}

std::string Damage(const fs::path& dir, const std::function<void(std::string&)>& change) {
    const fs::path file = dir / "settings.db";
    std::string bytes = stored_progress::ReadBytes(file);
    change(bytes);
    stored_progress::WriteBytes(file, bytes);
    return bytes;
}

std::vector<FaultRow> Rows() {
    const std::string failed(SaveNotice::SAVE_FAILED_TEXT);
    return {
        {"WriteLockHeldByAnotherConnection", {}, HoldLock({"BEGIN IMMEDIATE"}), "", failed},
        // A reader only keeps the checkpoint from finishing: the writes are in, nothing to tell.
        {"ReadLockHeldByAnotherConnection", {}, HoldLock({"BEGIN", "SELECT count(*) FROM settings"}), "", ""},
        {"SecondGameOnTheFolder",
         {},
         [](Game&, const fs::path& dir) {
             // The running game holds the folder as the program does.
             auto lock = std::make_shared<tw::DataDirLock>(dir);
             const std::string storeBefore = stored_progress::ReadBytes(dir / "settings.db");
             const std::string walBefore = stored_progress::ReadBytes(dir / "settings.db-wal");
             const ProgramRun second = RunGame({"--headless", "--frames", "5", "--data-dir", dir.string()});
             EXPECT_NE(second.exitCode, 0);
             EXPECT_EQ(std::count(second.errors.begin(), second.errors.end(), '\n'), 1) << second.errors;
             EXPECT_NE(second.errors.find("already running"), std::string::npos) << second.errors;
             EXPECT_EQ(stored_progress::ReadBytes(dir / "settings.db"), storeBefore);
             EXPECT_EQ(stored_progress::ReadBytes(dir / "settings.db-wal"), walBefore);
             return std::function<void()>([lock] {});
         },
         "",
         ""},
        {"DamagedNotADatabase",
         [](const fs::path& dir, std::shared_ptr<void>&) {
             return Damage(dir, [](std::string& bytes) { bytes.assign("SessionNum=3\nnot a database\n"); });
         },
         {},
         std::string(SaveNotice::DAMAGED_TEXT),
         "",
         false,
         false},
        {"DamagedCutInHalf",
         [](const fs::path& dir, std::shared_ptr<void>&) {
             return Damage(dir, [](std::string& bytes) { bytes.resize(bytes.size() / 2); });
         },
         {},
         std::string(SaveNotice::DAMAGED_TEXT),
         "",
         false,
         false},
        {"DamagedBadPage",
         [](const fs::path& dir, std::shared_ptr<void>&) {
             return Damage(dir, [](std::string& bytes) {
                 // Page 2 is the settings table's root.
                 for (std::size_t i = 4096; i < 8192 && i < bytes.size(); ++i) {
                     bytes[i] = static_cast<char>(0x5A);
                 }
             });
         },
         {},
         std::string(SaveNotice::DAMAGED_TEXT),
         "",
         false,
         false},
        {"ReadOnlyFile",
         [](const fs::path& dir, std::shared_ptr<void>&) {
             fs::permissions(dir, fs::perms::all);
             fs::permissions(dir / "settings.db",
                             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return std::string();
         },
         {},
         std::string(SaveNotice::READ_ONLY_TEXT),
         "",
         true,
         true,
         false},
        {"FullStore",
         {},
         [](Game& game, const fs::path&) {
             // The page limit stands in for a full disk: the file may not grow.
             game.Settings().LimitPages(1);
             return std::function<void()>([&game] { game.Settings().LimitPages(0); });
         },
         "",
         failed},
    };
}

class StoreFaults : public ::testing::TestWithParam<FaultRow> {};

TEST_P(StoreFaults, TheGameRunsOnAndNoProgressIsLost) {
    const FaultRow& row = GetParam();
    const tw::test::TempDir dir;
    const fs::path db = dir.Path() / "settings.db";
    LeaveEarlierProgress(dir.Path());
    std::shared_ptr<void> hold;
    const std::string keptWhole = row.beforeLaunch ? row.beforeLaunch(dir.Path(), hold) : std::string();

    std::optional<Game> game;
    {
        std::optional<AsUnprivileged> user;
        if (row.unprivileged) {
            user.emplace();
        }
        game.emplace(dir.Path());
    }
    ASSERT_TRUE(game->Running());
    EXPECT_EQ(game->Notice(), row.launchNotice);
    // Without the earlier progress the game runs on a new record, with a new game's coins.
    const int startCoins = row.earlierProgressInUse ? 40 : PlayerController::instance->m_StartingCoins;
    EXPECT_EQ(game->Record().m_CoinCount, startCoins);
    EXPECT_EQ(game->Settings().GetInt("FARM_PRICE_1", -1), row.earlierProgressInUse ? 150 : -1);

    const std::function<void()> endFault = row.duringPlay ? row.duringPlay(*game, dir.Path()) : nullptr;
    game->Frames(240);
    game->Record().m_CoinCount = startCoins + 25;
    game->Ui().OnClickSound();
    PlayerData::StoreString("FarmNotes", std::string(6000, 'n'));
    game->Frames(2);
    game->PauseAndResume();
    EXPECT_EQ(game->Notice(), row.playNotice);
    // Whatever the store did, the game goes on with what the player did.
    EXPECT_EQ(game->Settings().GetInt(GameUIController::SFX_SAVE_KEY, 1), 0);
    EXPECT_EQ(game->Settings().GetString("FarmNotes").size(), 6000u);
    EXPECT_EQ(game->Record().m_CoinCount, startCoins + 25);

    if (endFault) {
        endFault();
    }
    hold.reset();
    game->Frames(60);
    game->PauseAndResume();
    game->Frames(60);
    EXPECT_TRUE(game->Running());
    game->Quit();
    game.reset();

    if (!keptWhole.empty()) {
        const std::vector<fs::path> copies = DamagedCopies(dir.Path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(stored_progress::ReadBytes(copies[0]), keptWhole);
    }
    fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write);
    tw::SettingsStore stored(db);
    EXPECT_TRUE(stored.IntegrityOk());
    const auto record = stored_progress::StoredRecord(dir.Path());
    ASSERT_TRUE(record);
    if (row.progressStored) {
        EXPECT_EQ(record->m_CoinCount, startCoins + 25);
        EXPECT_EQ(stored.GetInt(GameUIController::SFX_SAVE_KEY, 1), 0);
        EXPECT_EQ(stored.GetString("FarmNotes").size(), 6000u);
    } else {
        // Nothing could be written, and nothing was written over.
        EXPECT_EQ(record->m_CoinCount, 40);
        EXPECT_FALSE(stored.HasKey(GameUIController::SFX_SAVE_KEY));
    }
    // The earlier run's progress: still in the store, or in the damaged copy kept whole.
    EXPECT_EQ(stored.GetInt("FARM_PRICE_1", -1), keptWhole.empty() ? 150 : -1);
}

INSTANTIATE_TEST_SUITE_P(Rows, StoreFaults, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<FaultRow>& param) {
                             return std::string(param.param.name);
                         });

TEST(StoreFaults, ANoticeIsShownAgainOnlyAfterItWasGone) {
    const tw::test::TempDir dir;
    Game game(dir.Path());
    OtherConnection other(dir.Path() / "settings.db");
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    game.Ui().OnClickSound();
    // The write fails off the frame; the notice shows on the frame after the writer has tried.
    game.Settings().Writer().Drain();
    game.Frames(1);
    EXPECT_EQ(game.Notice(), SaveNotice::SAVE_FAILED_TEXT);
    // Further writes in the same run of failures wait for the save point quietly, without stalling.
    game.Ui().OnClickSound();
    game.Ui().OnClickSound();
    EXPECT_EQ(game.Settings().GetInt(GameUIController::SFX_SAVE_KEY, 1), 0);
    game.Frames(5 * 60);
    EXPECT_EQ(game.Notice(), "");
    other.Exec("ROLLBACK");
    game.PauseAndResume();
    EXPECT_EQ(game.Notice(), "");
    EXPECT_FALSE(game.Settings().HasUnsavedChanges());
}

} // namespace

namespace {

// A data folder the game may not write at all (a read-only mount, a folder of another user): the game
// plays on what is stored there, with the read-only notice, and exits normally.
TEST(StoreFaults, AReadOnlyDataFolderPlaysOnReadOnly) {
    const tw::test::TempDir dir;
    ASSERT_EQ(RunGame({"--headless", "--frames", "5", "--data-dir", dir.Path().string()}).exitCode, 0);
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    ProgramRun run;
    {
        const AsUnprivileged user;
        run = RunGame({"--headless", "--frames", "30", "--data-dir", dir.Path().string()});
    }
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("read-only"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("lock file"), std::string::npos) << run.errors;
}

} // namespace

namespace {

// The save is there but cannot be opened at launch: the game holds on the hold screen and writes nothing,
// tries again every few seconds of play time, and once the store opens plays on from the save in it.
struct UnreachableRow {
    const char* name;
    // Starts the fault on the stored save; the function returned ends it.
    std::function<std::function<void()>(const fs::path& dir)> fault;
    // The game is held as a user who may not read what root can.
    bool unprivileged = false;
};

void PrintTo(const UnreachableRow& row, std::ostream* os) {
    *os << row.name;
}

std::vector<UnreachableRow> UnreachableRows() {
    return {
        // Held from before the launch: while another program has the file so, no one can read it.
        {"ExclusiveLockHeldByAnotherProgram",
         [](const fs::path& dir) {
             auto other = std::make_shared<OtherConnection>(dir / "settings.db");
             EXPECT_EQ(other->Exec("PRAGMA locking_mode=EXCLUSIVE"), SQLITE_OK);
             EXPECT_EQ(other->Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
             EXPECT_EQ(other->Exec("SELECT count(*) FROM settings"), SQLITE_OK);
             // Its lock lasts as long as its connection.
             return std::function<void()>([other]() mutable {
                 other->Exec("ROLLBACK");
                 other.reset();
             });
         }},
        // A file that cannot be read for now (its permissions, a mount gone stale).
        {"FileCannotBeRead",
         [](const fs::path& dir) {
             fs::permissions(dir, fs::perms::all);
             fs::permissions(dir / "settings.db", fs::perms::none);
             return std::function<void()>([dir] {
                 fs::permissions(dir / "settings.db", fs::perms::owner_read | fs::perms::owner_write);
             });
         },
         true},
    };
}

class UnreachableAtLaunch : public ::testing::TestWithParam<UnreachableRow> {};

TEST_P(UnreachableAtLaunch, TheGameWaitsForTheSaveAndPlaysOnFromIt) {
    const UnreachableRow& row = GetParam();
    const tw::test::TempDir dir;
    const fs::path db = dir.Path() / "settings.db";
    LeaveEarlierProgress(dir.Path());
    const std::string storeBefore = stored_progress::ReadBytes(db);
    const std::function<void()> endFault = row.fault(dir.Path());

    std::optional<Game> game;
    {
        std::optional<AsUnprivileged> user;
        if (row.unprivileged) {
            user.emplace();
        }
        game.emplace(dir.Path(), Game::Held{});
        EXPECT_TRUE(game->Session().IsWaitingForStore());
        EXPECT_FALSE(game->Running());
        // Ten seconds on the hold screen: a try every two, and nothing stands in for the save.
        game->Frames(10 * 60);
        EXPECT_FALSE(game->Running());
        EXPECT_EQ(game->Session().StoreRetries(), 5);
        EXPECT_FALSE(PlayerData::m_Player && PlayerData::m_Player->m_CoinCount != 40);
    }
    EXPECT_EQ(stored_progress::ReadBytes(db), storeBefore);

    endFault();
    game->Frames(static_cast<int>(tw::GameSession::STORE_RETRY_SECONDS * 60) + 1);
    ASSERT_TRUE(game->Running());
    game->TapStart();
    // The player's own game, with nothing to say about it.
    EXPECT_EQ(game->Notice(), "");
    EXPECT_EQ(game->Record().m_CoinCount, 40);
    EXPECT_EQ(game->Settings().GetInt("FARM_PRICE_1", -1), 150);
    game->Record().m_CoinCount = 65;
    game->PauseAndResume();
    game->Quit();
    game.reset();
    const auto record = stored_progress::StoredRecord(dir.Path());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->m_CoinCount, 65);
}

INSTANTIATE_TEST_SUITE_P(Rows, UnreachableAtLaunch, ::testing::ValuesIn(UnreachableRows()),
                         [](const ::testing::TestParamInfo<UnreachableRow>& param) {
                             return std::string(param.param.name);
                         });

std::string StoreFiles(const fs::path& dir) {
    std::string bytes = stored_progress::ReadBytes(dir / "settings.db");
    if (fs::exists(dir / "settings.db-wal")) {
        bytes += stored_progress::ReadBytes(dir / "settings.db-wal");
    }
    return bytes;
}

// The program on a save another program has locked, and on a disk it cannot write (a file size limit,
// as far as SQLite can tell a full disk): it runs, says why it waits, ends normally, and the save is as
// it was; the next launch plays on it.
TEST(UnreachableAtLaunch, TheProgramHoldsAndLeavesTheSaveAsItWas) {
    const tw::test::TempDir dir;
    ASSERT_EQ(RunGame({"--headless", "--frames", "5", "--data-dir", dir.Path().string()}).exitCode, 0);
    const std::string before = StoreFiles(dir.Path());
    const std::vector<std::string> launch{"--headless", "--frames", "300", "--data-dir", dir.Path().string()};
    {
        OtherConnection other(dir.Path() / "settings.db");
        ASSERT_EQ(other.Exec("PRAGMA locking_mode=EXCLUSIVE"), SQLITE_OK);
        ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        ASSERT_EQ(other.Exec("SELECT count(*) FROM settings"), SQLITE_OK);
        const ProgramRun locked = RunGame(launch);
        EXPECT_EQ(locked.exitCode, 0) << locked.errors;
        EXPECT_NE(locked.errors.find("cannot be reached"), std::string::npos) << locked.errors;
        other.Exec("ROLLBACK");
    }
    EXPECT_EQ(StoreFiles(dir.Path()), before);
    const ProgramRun full = RunGame(launch, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        constexpr rlim_t LIMIT = rlim_t{16} * 1024;
        const rlimit limit{LIMIT, LIMIT};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(full.exitCode, 0) << full.errors;
    EXPECT_NE(full.errors.find("cannot be reached"), std::string::npos) << full.errors;
    EXPECT_EQ(StoreFiles(dir.Path()), before);
    const ProgramRun after = RunGame(launch);
    EXPECT_EQ(after.exitCode, 0) << after.errors;
    EXPECT_EQ(after.errors.find("cannot be reached"), std::string::npos) << after.errors;
}

// A save stored here and then lost (the file emptied, deleted, or every key gone): the player is told,
// what was found is kept aside, and a new game starts; a true first launch says nothing.
struct LostSaveRow {
    const char* name;
    // Returns the bytes that must be kept aside, or nothing when there is no file to keep.
    std::function<std::optional<std::string>(const fs::path& dir)> lose;
};

void PrintTo(const LostSaveRow& row, std::ostream* os) {
    *os << row.name;
}

std::vector<LostSaveRow> LostSaveRows() {
    const auto removeLog = [](const fs::path& dir) {
        fs::remove(dir / "settings.db-wal");
        fs::remove(dir / "settings.db-shm");
    };
    return {
        {"EmptiedToNoBytes",
         [removeLog](const fs::path& dir) {
             stored_progress::WriteBytes(dir / "settings.db", "");
             removeLog(dir);
             return std::optional<std::string>("");
         }},
        {"Deleted",
         [removeLog](const fs::path& dir) {
             fs::remove(dir / "settings.db");
             removeLog(dir);
             return std::optional<std::string>();
         }},
        {"EveryKeyDeleted",
         [removeLog](const fs::path& dir) {
             {
                 OtherConnection other(dir / "settings.db");
                 EXPECT_EQ(other.Exec("DELETE FROM settings"), SQLITE_OK);
             }
             removeLog(dir);
             return std::optional<std::string>(stored_progress::ReadBytes(dir / "settings.db"));
         }},
    };
}

class LostSave : public ::testing::TestWithParam<LostSaveRow> {};

TEST_P(LostSave, ThePlayerIsToldAndWhatWasFoundIsKept) {
    const tw::test::TempDir dir;
    {
        Game first(dir.Path());
        EXPECT_EQ(first.Notice(), "");
        first.Record().m_CoinCount = 40;
        first.PauseAndResume();
        first.Quit();
    }
    const std::optional<std::string> found = GetParam().lose(dir.Path());
    {
        Game game(dir.Path());
        EXPECT_EQ(game.Notice(), SaveNotice::SAVE_MISSING_TEXT);
        EXPECT_EQ(game.Record().m_CoinCount, PlayerController::instance->m_StartingCoins);
        game.Quit();
    }
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("settings.db.empty-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
            kept.push_back(entry.path());
        }
    }
    ASSERT_EQ(kept.size(), found ? 1u : 0u);
    if (found) {
        EXPECT_EQ(stored_progress::ReadBytes(kept[0]), *found);
    }
    // The new game is the save from now on: the next launch is a quiet one.
    Game next(dir.Path());
    EXPECT_EQ(next.Notice(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, LostSave, ::testing::ValuesIn(LostSaveRows()),
                         [](const ::testing::TestParamInfo<LostSaveRow>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
