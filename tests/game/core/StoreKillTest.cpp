// The game killed at random moments: after every relaunch the save record and the per-feature keys agree,
// and nothing acknowledged is lost.
#include "StoredProgressFixture.h"
#include "game/farming/CoinExchangeController.h"
#include "platform/random/Random.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using stored_progress::Game;

constexpr int MATERIAL_PER_BAG = 3;

void Ack(int fd, int value) {
    const std::string line = std::to_string(value) + "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        _exit(2);
    }
}

// Reads n acknowledgements (or fewer when the child ends first); returns the last one, or -1.
int ReadAcks(int fd, int n, int& count) {
    std::string pending;
    char buffer[256];
    int last = -1;
    count = 0;
    while (count < n) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t newline = 0;
        while (count < n && (newline = pending.find('\n')) != std::string::npos) {
            last = std::stoi(pending.substr(0, newline));
            ++count;
            pending.erase(0, newline + 1);
        }
    }
    return last;
}

// Forks body(ackFd), reads killAfter acknowledgements, then SIGKILLs it wherever it is.
int RunAndKill(int killAfter, const std::function<void(int)>& body, int& acked) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        try {
            body(fds[1]);
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    close(fds[1]);
    const int last = ReadAcks(fds[0], killAfter, acked);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
        ADD_FAILURE() << "the child ended by itself with status " << status;
    }
    return last;
}

// A scripted stretch of play, forever: picking up material (a bag and the record), handing it in, a
// counted step (the record's coins and a key of its own), the sound switch, and a pause now and then.
[[noreturn]] void PlayUntilKilled(const fs::path& dir, std::uint64_t seed, int ackFd) {
    Game game(dir);
    // The script counts its steps in the coins; the exchange would turn what it hands in into more.
    if (CoinExchangeController* exchange = CoinExchangeController::instance.Get()) {
        exchange->StopAllCoroutines();
        exchange->SetEnabled(false);
    }
    tw::Random random(seed);
    for (;;) {
        Player& record = game.Record();
        PlayerController& army = game.Army();
        switch (random.Range(0, 5)) {
        case 0:
            if (army.m_ResourceBagCount < army.SnakeSize()) {
                record.m_ResourcesCount += MATERIAL_PER_BAG;
                army.EnableBagOnSnake(true);
            }
            break;
        case 1:
            record.m_TempResources += record.m_ResourcesCount;
            record.m_ResourcesCount = 0;
            army.DisableBagOnSnake(army.m_ResourceBagCount, false);
            army.m_ResourceBagCount = 0;
            PlayerData::StoreInt(PlayerController::RESOURCES_BAG_COUNT_SAVE_KEY, 0);
            break;
        case 2:
            game.Ui().OnClickSound();
            break;
        case 3:
            game.PauseAndResume();
            break;
        default:
            break;
        }
        record.m_CoinCount = game.Settings().GetInt("ScriptStep") + 1;
        PlayerData::StoreInt("ScriptStep", record.m_CoinCount);
        game.Frames(random.Range(0, 3));
        // Acknowledged once the writer has it in the file (it writes off the frame, within a second).
        game.Settings().Writer().Drain();
        Ack(ackFd, record.m_CoinCount);
    }
}

TEST(StoreKills, AScriptedRunKilledAtRandomMomentsKeepsTheRecordAndItsKeysTogether) {
    const tw::test::TempDir dir;
    tw::Random random(20261223);
    constexpr int KILLS = 120;
    int lastAcked = 0;
    for (int round = 0; round < KILLS; ++round) {
        int acked = 0;
        const int last = RunAndKill(
            random.Range(1, 40),
            [&dir, round](int fd) { PlayUntilKilled(dir.Path(), static_cast<std::uint64_t>(round) + 1, fd); },
            acked);
        ASSERT_GT(acked, 0) << "round " << round;
        lastAcked = last;

        tw::SettingsStore stored(dir.Path() / "settings.db");
        ASSERT_TRUE(stored.IntegrityOk()) << "round " << round;
        const auto text = stored.Get(PlayerData::PLAYER_PREFS_SAVE_KEY);
        ASSERT_TRUE(text && std::holds_alternative<std::string>(*text)) << "round " << round;
        const auto record = PlayerData::FromJson(std::get<std::string>(*text));
        ASSERT_TRUE(record) << "round " << round;
        const int step = stored.GetInt("ScriptStep");
        const int bags = stored.GetInt(PlayerController::RESOURCES_BAG_COUNT_SAVE_KEY);
        ASSERT_EQ(record->m_CoinCount, step) << "round " << round;
        ASSERT_EQ(record->m_ResourcesCount, MATERIAL_PER_BAG * bags) << "round " << round;
        // Every acknowledged step is stored (the child may have gone further before the kill landed).
        ASSERT_GE(step, lastAcked) << "round " << round;
        EXPECT_TRUE(stored.Keys().size() >= 2u);
    }
}

// Launches the game over and over on a record that cannot be read, a new bad text each time.
[[noreturn]] void KeepAsideUntilKilled(const fs::path& dir, int first, int ackFd) {
    for (int n = first;; ++n) {
        {
            tw::SettingsStore store(dir / "settings.db");
            store.SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, "bad record #" + std::to_string(n));
        }
        Game game(dir);
        game.Quit();
        Ack(ackFd, n);
    }
}

TEST(StoreKills, KeepingABadRecordAsideSurvivesAKillAtAnyMoment) {
    const tw::test::TempDir dir;
    tw::Random random(1224);
    int next = 0;
    std::vector<int> acknowledged;
    for (int round = 0; round < 30; ++round) {
        int acked = 0;
        const int last = RunAndKill(
            random.Range(1, 3), [&dir, next](int fd) { KeepAsideUntilKilled(dir.Path(), next, fd); }, acked);
        ASSERT_GT(acked, 0) << "round " << round;

        tw::SettingsStore stored(dir.Path() / "settings.db");
        ASSERT_TRUE(stored.IntegrityOk());
        // Each bad text is in exactly one place: still the record, or under one key of its own.
        std::map<std::string, int> copies;
        for (const std::string& key : stored.Keys()) {
            if (key.starts_with(PlayerData::UNREADABLE_SAVE_KEY_PREFIX)) {
                ++copies[stored.GetString(key)];
            }
        }
        for (int n = next; n <= last; ++n) {
            acknowledged.push_back(n);
        }
        // No text is ever kept twice, and every launch that finished kept its text aside.
        for (const auto& [text, count] : copies) {
            ASSERT_EQ(count, 1) << text << " in round " << round;
        }
        for (const int n : acknowledged) {
            ASSERT_EQ(copies.count("bad record #" + std::to_string(n)), 1u) << n << " in round " << round;
        }
        ASSERT_NE(stored.GetString(PlayerData::PLAYER_PREFS_SAVE_KEY), "bad record #" + std::to_string(last));
        next = last + 2;
    }
}

} // namespace
