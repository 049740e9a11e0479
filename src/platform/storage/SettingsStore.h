#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tw {

// A store that cannot be opened, read or written. The message names the file and SQLite's reason.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The persistent key-value settings: ints and strings in one SQLite file (WAL, synchronous=NORMAL).
// Every Set/Delete is committed when it returns, so it survives a crash of the program; Flush() makes
// everything so far survive a power loss too. One thread at a time; one store object per file.
class SettingsStore {
public:
    // $XDG_DATA_HOME/tarnwick, else $HOME/.local/share/tarnwick. Throws StorageError when neither is set.
    static std::filesystem::path DefaultDataDir();

    // Creates the directories and the file when missing. Never empties or recreates an existing file:
    // one that is not a database, is corrupt or cannot be read throws StorageError and is left as it was.
    explicit SettingsStore(std::filesystem::path dbFile);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A key stored with the other kind reads as the default, as with the usual engine preferences.
    int GetInt(std::string_view key, int defaultValue = 0);
    std::string GetString(std::string_view key, std::string_view defaultValue = "");
    // The value as stored, whichever kind it is; nothing when the key is absent (dumps and tools).
    std::optional<std::variant<int, std::string>> Get(std::string_view key);
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Sorted bytewise, for dumps.
    std::vector<std::string> Keys();

    // Durable against power loss: a full WAL checkpoint under synchronous=FULL (the WAL is fsynced,
    // copied into the database file, which is fsynced), then back to NORMAL. The first call also fsyncs
    // the directory, because SQLite does not sync the directory entry of a newly created database file.
    // Throws StorageError when another connection keeps the checkpoint from completing.
    void Flush();

    // PRAGMA integrity_check says "ok".
    bool IntegrityOk();

    const std::filesystem::path& File() const { return m_File; }

private:
    struct DatabaseCloser {
        void operator()(sqlite3* db) const;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    [[noreturn]] void Fail(std::string_view what, int code) const;
    // keep: the statement lives as long as the store and is reused for every call.
    StatementPtr Prepare(std::string_view sql, bool keep = false);
    void Execute(std::string_view sql);
    // Binds ?1 = key and runs the statement once, then resets it; bindValues binds the rest.
    template <typename BindValues>
    void Run(sqlite3_stmt* statement, std::string_view key, BindValues bindValues);

    std::filesystem::path m_File;
    std::unique_ptr<sqlite3, DatabaseCloser> m_Db;
    StatementPtr m_Get;
    StatementPtr m_Put;
    StatementPtr m_Has;
    StatementPtr m_Delete;
    StatementPtr m_DeleteAll;
    StatementPtr m_Keys;
    bool m_DirectorySynced = false;
};

} // namespace tw
