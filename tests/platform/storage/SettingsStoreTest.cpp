/*
 * Drives a SettingsStore against real SQLite files and checks both what it returns and what it
 * leaves on disk. Tests get their paths from m_Dir, the directory StorageTestDir creates before a
 * test and removes after it, so stores do not share files between tests. Persistence is shown by
 * closing one store and opening another on the same path, so inner scopes that end a store's life
 * matter. Expected failures run through StorageErrorOf, which turns the exception into a message
 * to search for the file name. The last fixture touches no files and instead changes the
 * environment variables that choose the default data directory.
 */
#include "platform/storage/SettingsStore.h"

#include "platform/storage/StorageTestDir.h"
#include "support/Files.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

using test::ReadBytes;

// Replaces the whole file. Binary mode and the explicit size keep zero bytes and newlines as
// given, which the later byte-for-byte comparisons with ReadBytes depend on.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs body and returns the StorageError's message, or nullopt when nothing was thrown.
template <typename Body> std::optional<std::string> StorageErrorOf(Body body) {
    // A store constructed inside body is destroyed before this returns, so callers can inspect the
    // file afterwards with no connection open. An exception of another type is not caught here and
    // fails the test.
    try {
        body();
    } catch (const StorageError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

// The presence of intValue picks the kind under test. With nullopt the case is a string and
// stringValue is used, so an empty stringValue with nullopt means a stored empty string.
struct ValueCase {
    const char* label;
    std::string key;
    std::optional<int> intValue;
    std::string stringValue;
};

// GoogleTest finds this by argument-dependent lookup and prints the label, which keeps the
// megabyte-long value out of the test output.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.label;
}

std::vector<ValueCase> ValueCases() {
    using namespace std::string_literals;
    // The s suffix on the embedded nul case keeps all four characters, where a plain literal would
    // end at the first zero and store just "a". The long string is 1,048,576 x's plus "end",
    // 1,048,579 characters, so a cut-off tail shows up in the comparison.
    return {
        {"zero", "Zero", 0, {}},
        {"negative", "Coins", -1, {}},
        {"int max", "Big", INT_MAX, {}},
        {"int min", "Small", INT_MIN, {}},
        {"empty string", "Empty", std::nullopt, ""},
        {"unicode", "Name", std::nullopt, "Tärnwick ✓ 日本語 🌾"},
        {"long string", "Long", std::nullopt, std::string(1 << 20, 'x') + "end"},
        {"embedded nul", "Nul", std::nullopt, "a\0b\0"s},
        {"empty key", "", 42, {}},
        {"quoted key", "it's \"quoted\"", 7, {}},
        {"sql key", "'); DROP TABLE settings; --", std::nullopt, "x'); DELETE FROM settings; --"},
        {"unicode key", "Level ✓ 2", 3, {}},
    };
}

class SettingsStoreValues : public StorageTestDir, public testing::WithParamInterface<ValueCase> {};

// Writes a value beside a fixed neighbour, then runs the same check on the store that wrote it and
// on a second store opened from the file.
TEST_P(SettingsStoreValues, RoundTripAndSurviveReopen) {
    const ValueCase& c = GetParam();
    const std::filesystem::path file = m_Dir / "settings.db";
    // The fallbacks 12345 and "default" equal no value in ValueCases, so a failed lookup cannot
    // pass for a stored value. ASSERT_TRUE returns from the lambda, not from the test.
    const auto check = [&c](SettingsStore& store) {
        ASSERT_TRUE(store.HasKey(c.key));
        if (c.intValue) {
            EXPECT_EQ(store.GetInt(c.key, 12345), *c.intValue);
        } else {
            EXPECT_EQ(store.GetString(c.key, "default"), c.stringValue);
        }
        // The neighbour proves the text did not run as SQL.
        EXPECT_EQ(store.GetInt("Neighbour"), 99);
    };
    {
        // This scope closes the first store before the second opens, so the second check reads
        // what reached the disk and not state held by the writer.
        SettingsStore store(file);
        store.SetInt("Neighbour", 99);
        if (c.intValue) {
            store.SetInt(c.key, *c.intValue);
        } else {
            store.SetString(c.key, c.stringValue);
        }
        check(store);
    }
    SettingsStore reopened(file);
    check(reopened);
    EXPECT_TRUE(reopened.IntegrityOk());
}

INSTANTIATE_TEST_SUITE_P(SettingsStore, SettingsStoreValues, testing::ValuesIn(ValueCases()));

using SettingsStoreTest = StorageTestDir;

TEST_F(SettingsStoreTest, MissingKeysReadAsTheDefault) {
    SettingsStore store(m_Dir / "settings.db");
    EXPECT_EQ(store.GetInt("SessionNum"), 0);
    EXPECT_EQ(store.GetInt("SessionNum", 5), 5);
    EXPECT_EQ(store.GetString("LastSessionTime"), "");
    EXPECT_EQ(store.GetString("LastSessionTime", "never"), "never");
    // Asked after the four reads above, so it also shows that reading with a default does not
    // create the key.
    EXPECT_FALSE(store.HasKey("SessionNum"));
}

TEST_F(SettingsStoreTest, TheOtherKindReadsAsTheDefault) {
    SettingsStore store(m_Dir / "settings.db");
    // The text "5" could be parsed as a number, yet GetInt must return its default 7: kinds are
    // not converted into each other.
    store.SetString("Text", "5");
    store.SetInt("Number", 5);
    EXPECT_EQ(store.GetInt("Text", 7), 7);
    EXPECT_EQ(store.GetString("Number", "x"), "x");
    EXPECT_TRUE(store.HasKey("Text"));

    // Setting again with the other kind replaces the kind too.
    store.SetInt("Text", 8);
    // A key holds one value of one kind. After SetInt the old text "5" is gone, so GetString falls
    // back to "gone".
    EXPECT_EQ(store.GetInt("Text"), 8);
    EXPECT_EQ(store.GetString("Text", "gone"), "gone");
}

TEST_F(SettingsStoreTest, OverwriteHasDeleteAndKeys) {
    SettingsStore store(m_Dir / "settings.db");
    // Keys go in as b, a, C, so the order expected from Keys() below cannot come from insertion.
    store.SetInt("b", 1);
    store.SetInt("b", 2);
    store.SetString("a", "first");
    store.SetString("C", "upper");
    EXPECT_EQ(store.GetInt("b"), 2);
    // Sorted by byte value: "C" is 0x43, "a" 0x61 and "b" 0x62. A case-insensitive order would
    // give a, b, C. The double write of "b" still yields one entry.
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"C", "a", "b"}));

    store.DeleteKey("b");
    // Deleting an absent key is allowed and must not throw.
    store.DeleteKey("never there");
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_EQ(store.GetInt("b", -4), -4);
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"C", "a"}));

    store.DeleteAll();
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_FALSE(store.HasKey("a"));
    // DeleteAll empties the store but leaves it open and writable.
    store.SetInt("after", 1);
    EXPECT_EQ(store.GetInt("after"), 1);
}

TEST_F(SettingsStoreTest, CreatesMissingDirectories) {
    // Two directory levels are absent here, so creating just the immediate parent would not be
    // enough.
    const std::filesystem::path file = m_Dir / "deep" / "er" / "settings.db";
    {
        SettingsStore store(file);
        store.SetInt("x", 1);
        EXPECT_EQ(store.File(), file);
    }
    // Checked after the store has closed, when its contents have been handed to the file.
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_F(SettingsStoreTest, FlushPutsEverythingIntoTheDatabaseFile) {
    const std::filesystem::path file = m_Dir / "settings.db";
    SettingsStore store(file);
    store.SetInt("SessionNum", 3);
    store.SetString("LastSessionTime", "2026-03-01 09:00:00");
    store.Flush();
    // Written after the flush, so it may still sit in the WAL. For that reason the copy below is
    // not asked about it.
    store.SetInt("AfterFlush", 1);

    // The database file alone, without its WAL, must hold what was written before Flush().
    const std::filesystem::path copy = m_Dir / "copy" / "settings.db";
    // The copy gets its own directory because SQLite looks for a "-wal" file beside the database.
    // Next to the original, a copy under the same name would not be possible, and here no log can
    // fill in absent data.
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(file, copy);
    SettingsStore fromCopy(copy);
    EXPECT_EQ(fromCopy.GetInt("SessionNum"), 3);
    EXPECT_EQ(fromCopy.GetString("LastSessionTime"), "2026-03-01 09:00:00");
    EXPECT_TRUE(fromCopy.IntegrityOk());

    // And the store keeps working in NORMAL mode afterwards.
    EXPECT_EQ(store.GetInt("AfterFlush"), 1);
    // A second flush on the same open store must also succeed.
    store.Flush();
}

// The bytes are the complete contents of the file before the store tries to open it.
struct BadFileCase {
    const char* label;
    std::string bytes;
};

void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.label;
}

class SettingsStoreNotADatabase : public StorageTestDir, public testing::WithParamInterface<BadFileCase> {};

TEST_P(SettingsStoreNotADatabase, ThrowsNamingTheFileAndLeavesItAlone) {
    const std::filesystem::path file = m_Dir / "settings.db";
    WriteBytes(file, GetParam().bytes);
    // The constructor itself has to throw. Checking the file's signature at the first later read
    // or write would be too late for this test.
    const auto message = StorageErrorOf([&file] { SettingsStore store(file); });
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find(file.string()), std::string::npos) << *message;
    EXPECT_NE(message->find("not a database"), std::string::npos) << *message;
    // Opening must not replace, extend or initialise a file that belongs to something else, and
    // the next check rules out a leftover log.
    EXPECT_EQ(ReadBytes(file), GetParam().bytes);
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

// Lengths fall on both sides of SQLite's 100-byte header: the text is 39 bytes and the JSON 17 +
// 200 = 217. "SQLite format 3" is 15 bytes, one short of the real signature, which ends in a zero
// byte.
INSTANTIATE_TEST_SUITE_P(SettingsStore, SettingsStoreNotADatabase,
                         testing::Values(BadFileCase{"text", "SessionNum=3\nLastSessionTime=yesterday\n"},
                                         BadFileCase{"json", std::string(R"({"SessionNum": 3})") +
                                                                 std::string(200, ' ')},
                                         BadFileCase{"binary", std::string(4096, '\xA5')},
                                         BadFileCase{"truncated header", "SQLite format 3"}));

TEST_F(SettingsStoreTest, CorruptDatabaseThrowsAndIsLeftAlone) {
    const std::filesystem::path file = m_Dir / "settings.db";
    {
        SettingsStore store(file);
        // Fifty values of 100 characters make 5000 bytes, more than one 4096-byte page can hold,
        // so the table has real content to damage.
        for (int i = 0; i < 50; ++i) {
            store.SetString("key" + std::to_string(i), std::string(100, 'v'));
        }
    }
    // A log left behind could supply intact pages on the next open and hide the damage made below.
    ASSERT_FALSE(std::filesystem::exists(file.string() + "-wal")) << "closing should checkpoint the WAL";
    std::string bytes = ReadBytes(file);
    // Guards the loop, which writes up to index 8191.
    ASSERT_GE(bytes.size(), 8192U);
    // Page 2 is the settings table's root; scribble over it.
    for (std::size_t i = 4096; i < 8192; ++i) {
        // Page 1, bytes 0 to 4095, keeps its valid header. The file therefore still looks like a
        // database, unlike the cases of SettingsStoreNotADatabase, and the damage has to be found
        // by looking further.
        bytes[i] = static_cast<char>(0x5A);
    }
    WriteBytes(file, bytes);

    const auto message = StorageErrorOf([&file] { SettingsStore store(file); });
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find(file.string()), std::string::npos) << *message;
    // A damaged file is reported and kept byte for byte, not recreated empty, so the player's data
    // stays available for recovery.
    EXPECT_EQ(ReadBytes(file), bytes);
}

TEST_F(SettingsStoreTest, UnreachablePathsThrowNamingTheFile) {
    const std::filesystem::path blocker = m_Dir / "a-file";
    WriteBytes(blocker, "x");
    // Root ignores permissions, so a parent that is a regular file stands in for an unwritable one.
    for (const std::filesystem::path& file : {blocker / "settings.db", blocker / "sub" / "settings.db"}) {
        // The first path has a regular file as its direct parent, while the second would need a
        // directory created below that file. Both must end in a StorageError that names the
        // database path.
        const auto message = StorageErrorOf([&file] { SettingsStore store(file); });
        ASSERT_TRUE(message.has_value()) << file;
        EXPECT_NE(message->find(file.string()), std::string::npos) << *message;
    }
    // Here the parent is fine but the path itself is a directory, so opening fails at a different
    // step.
    const std::filesystem::path directory = m_Dir / "is-a-directory";
    std::filesystem::create_directories(directory);
    const auto message = StorageErrorOf([&directory] { SettingsStore store(directory); });
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find(directory.string()), std::string::npos) << *message;
    EXPECT_EQ(ReadBytes(blocker), "x");
}

TEST_F(SettingsStoreTest, WriteBlockedByAnotherWriterThrows) {
    const std::filesystem::path file = m_Dir / "settings.db";
    SettingsStore store(file);
    store.SetInt("Coins", 10);

    sqlite3* other = nullptr;
    // A separate raw connection plays the second writer, since a lock taken by the store's own
    // connection would not block it.
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would wait until the first write and
    // block nothing here.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto message = StorageErrorOf([&store] { store.SetInt("Coins", 11); });
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find(file.string()), std::string::npos) << *message;
    EXPECT_NE(message->find("locked"), std::string::npos) << *message;
    // Deletions need the same lock as SetInt, so they must report the failure too instead of
    // returning as if the key were gone.
    EXPECT_TRUE(StorageErrorOf([&store] { store.DeleteKey("Coins"); }).has_value());
    EXPECT_TRUE(StorageErrorOf([&store] { store.DeleteAll(); }).has_value());
    // Reads still work under WAL, and the failed writes changed nothing.
    EXPECT_EQ(store.GetInt("Coins"), 10);

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Once the lock is released the same store writes again, so a failed write must not leave it
    // stuck in a transaction. The value 12 differs from both 10 and the rejected 11.
    store.SetInt("Coins", 12);
    EXPECT_EQ(store.GetInt("Coins"), 12);
}

TEST_F(SettingsStoreTest, WriteOnAFullDiskThrows) {
    const std::filesystem::path file = m_Dir / "settings.db";
    {
        // Closed before the fork, because an SQLite connection must not be carried into a child
        // process. The flush puts Coins into the database file first.
        SettingsStore store(file);
        store.SetInt("Coins", 10);
        store.Flush();
    }
    // In a child, so the file size limit (a full disk, as far as SQLite can tell) stays there.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 3;
        try {
            SettingsStore store(file);
            // By default SIGXFSZ kills the process when a write passes the limit. Ignored, the
            // write fails with an error that SQLite can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // The loop tries to store 100 values of 64 KiB, 6400 KiB in all, against 256 KiB per
            // file, so it cannot finish.
            constexpr rlim_t LIMIT = rlim_t{256} * 1024;
            const rlimit limit{LIMIT, LIMIT};
            setrlimit(RLIMIT_FSIZE, &limit);
            // Stays 1 if the loop ends without an exception, which the parent reports as a missed
            // error.
            code = 1;
            for (int i = 0; i < 100; ++i) {
                store.SetString("Big" + std::to_string(i), std::string(std::size_t{64} * 1024, 'b'));
            }
        } catch (const StorageError& error) {
            code = std::string(error.what()).find(file.string()) != std::string::npos ? 0 : 2;
        } catch (...) {
            code = 4;
        }
        // _exit ends the child without returning into GoogleTest, whose TearDown would delete the
        // directory the parent still needs.
        _exit(code);
    }
    int status = 0;
    // The parent must wait before opening the file again, otherwise it could meet the child's
    // unfinished writes.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: no error, 2: error without the file name, 3: open failed, 4: other";

    // A write that ran out of room must damage neither the earlier value nor the database
    // structure.
    SettingsStore store(file);
    EXPECT_EQ(store.GetInt("Coins"), 10);
    EXPECT_TRUE(store.IntegrityOk());
}

// Environment variables belong to the whole process, so they are saved before the test and put
// back afterwards. TearDown also runs when an assertion ends the test early.
class SettingsStoreDataDir : public testing::Test {
protected:
    void SetUp() override {
        m_Xdg = Save("XDG_DATA_HOME");
        m_Home = Save("HOME");
    }
    void TearDown() override {
        Restore("XDG_DATA_HOME", m_Xdg);
        Restore("HOME", m_Home);
    }

    // Copies the text, since the pointer from getenv may not survive a later setenv. Unset becomes
    // nullopt and stays distinct from a variable set to an empty string.
    static std::optional<std::string> Save(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    // Removes a variable that was unset before instead of leaving it empty, so later code sees the
    // original state.
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    std::optional<std::string> m_Xdg;
    std::optional<std::string> m_Home;
};

TEST_F(SettingsStoreDataDir, FollowsXdgThenHome) {
    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(SettingsStore::DefaultDataDir(), std::filesystem::path("/data/xdg/tarnwick"));
    // Empty, relative and unset values of XDG_DATA_HOME all fall back to HOME. Following the
    // relative one would make the location depend on the working directory.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(SettingsStore::DefaultDataDir(), std::filesystem::path("/home/player/.local/share/tarnwick"));
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(SettingsStore::DefaultDataDir(), std::filesystem::path("/home/player/.local/share/tarnwick"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(SettingsStore::DefaultDataDir(), std::filesystem::path("/home/player/.local/share/tarnwick"));
    // With neither variable usable there is no directory to return, and the function throws
    // instead of inventing one.
    unsetenv("HOME");
    EXPECT_THROW(SettingsStore::DefaultDataDir(), StorageError);
}

} // namespace
} // namespace tw
