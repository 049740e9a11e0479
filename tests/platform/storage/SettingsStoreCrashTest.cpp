/*
 * Kills a process while it writes settings and checks that no acknowledged write is lost. In each
 * round a forked child writes numbered entries and reports each one through a pipe, and the parent
 * kills it after a chosen number of reports. The parent then opens the same file, checks its
 * integrity and rereads the acknowledged entries of all rounds so far. Keys and values are
 * computed from round and index, so both processes know them without sharing memory.
 */
#include "platform/random/Random.h"
#include "platform/storage/SettingsStore.h"
#include "platform/storage/StorageTestDir.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

std::string KeyOf(int round, int index) {
    return "round" + std::to_string(round) + "/" + std::to_string(index);
}

std::string ValueOf(int round, int index) {
    // The tail makes record lengths vary from 0 to 199 extra characters; index 205 gets 5.
    return "value of " + std::to_string(round) + "/" + std::to_string(index) + std::string(index % 200, '~');
}

// The child: writes forever, acknowledging each write on the pipe only after Set returned.
[[noreturn]] void WriteUntilKilled(const std::filesystem::path& file, int round, int ackFd) {
    // The child leaves through _exit, so the forked copy of the test program runs no exit
    // handlers. The codes 2 and 3 end up in the parent's status message.
    try {
        SettingsStore store(file);
        for (int i = 0;; ++i) {
            if (i % 2 == 0) {
                store.SetString(KeyOf(round, i), ValueOf(round, i));
            } else {
                store.SetInt(KeyOf(round, i), i * 7);
            }
            // Written before the acknowledgement, so an acknowledged i means this entry holds at
            // least i.
            store.SetInt("round" + std::to_string(round) + "/last", i);
            const std::string ack = std::to_string(i) + "\n";
            if (write(ackFd, ack.data(), ack.size()) != static_cast<ssize_t>(ack.size())) {
                _exit(2);
            }
        }
    } catch (...) {
        _exit(3);
    }
}

// Reads n newline-terminated acknowledgements; false when the child went away first.
bool ReadAcks(int fd, int n, std::vector<int>& acks) {
    // A read may end in the middle of a number. After "12\n1" the 12 is taken and the "1" waits
    // here for the rest.
    std::string pending;
    char buffer[256];
    while (static_cast<int>(acks.size()) < n) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t newline = 0;
        // Stops at n even if more have arrived, as the child may run ahead before it is killed.
        while (static_cast<int>(acks.size()) < n && (newline = pending.find('\n')) != std::string::npos) {
            acks.push_back(std::stoi(pending.substr(0, newline)));
            pending.erase(0, newline + 1);
        }
    }
    return true;
}

using SettingsStoreCrash = StorageTestDir;

TEST_F(SettingsStoreCrash, AcknowledgedWritesSurviveSigkill) {
    const std::filesystem::path file = m_Dir / "settings.db";
    // A fixed seed repeats the same kill counts on each run, though the exact moment of the kill
    // still varies.
    Random random(20260301);
    constexpr int ROUNDS = 20;
    std::vector<int> ackedPerRound;

    for (int round = 0; round < ROUNDS; ++round) {
        const int killAfter = random.Range(1, 400);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            WriteUntilKilled(file, round, fds[1]);
        }
        // While the parent held a write end, read would never report the end of the pipe and a
        // dead child would leave it waiting.
        close(fds[1]);
        std::vector<int> acks;
        const bool gotAll = ReadAcks(fds[0], killAfter, acks);
        kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure the child is gone before the parent opens the same file.
        waitpid(child, &status, 0);
        close(fds[0]);
        ASSERT_TRUE(gotAll) << "child stopped early in round " << round << " with status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;
        for (int i = 0; i < killAfter; ++i) {
            ASSERT_EQ(acks[static_cast<std::size_t>(i)], i);
        }
        ackedPerRound.push_back(killAfter);

        // Every round so far, not just this one: recovering from one crash must not lose an older one.
        SettingsStore store(file);
        ASSERT_TRUE(store.IntegrityOk()) << "round " << round;
        for (int r = 0; r <= round; ++r) {
            const int acked = ackedPerRound[static_cast<std::size_t>(r)];
            // Acknowledgements count from 0, so after 10 of them the last index is 9. A higher
            // value is fine, because the child may have written more before the kill.
            EXPECT_GE(store.GetInt("round" + std::to_string(r) + "/last", -1), acked - 1) << "round " << r;
            for (int i = 0; i < acked; ++i) {
                if (i % 2 == 0) {
                    ASSERT_EQ(store.GetString(KeyOf(r, i), "missing"), ValueOf(r, i)) << KeyOf(r, i);
                } else {
                    ASSERT_EQ(store.GetInt(KeyOf(r, i), -1), i * 7) << KeyOf(r, i);
                }
            }
        }
    }
}

} // namespace
} // namespace tw
