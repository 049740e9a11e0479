#include "platform/storage/SettingsStore.h"

#include "platform/log/Log.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tw {

namespace {

constexpr std::string_view KIND_INT = "int";
constexpr std::string_view KIND_STRING = "string";

// Resets and unbinds a shared statement however the step ends, so it is ready for the next call.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : m_Statement(statement) {}
    ~StatementUse() {
        sqlite3_reset(m_Statement);
        sqlite3_clear_bindings(m_Statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* m_Statement;
};

// SQLite reads a null text pointer as SQL NULL, so an empty view must still point somewhere.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return SQLITE_TOOBIG;
    }
    const char* data = text.data() != nullptr ? text.data() : "";
    return sqlite3_bind_text(statement, index, data, static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    const int bytes = sqlite3_column_bytes(statement, column);
    if (text == nullptr) {
        return {};
    }
    return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

std::string Describe(const std::filesystem::path& file, std::string_view what, std::string_view reason) {
    std::string message = "settings store ";
    message += file.string();
    message += ": ";
    message += what;
    message += ": ";
    message += reason;
    return message;
}

} // namespace

void SettingsStore::DatabaseCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

void SettingsStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

std::filesystem::path SettingsStore::DefaultDataDir() {
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "tarnwick";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "tarnwick";
    }
    throw StorageError("no data directory: neither XDG_DATA_HOME nor HOME is set");
}

SettingsStore::SettingsStore(std::filesystem::path dbFile) : m_File(std::move(dbFile)) {
    const std::filesystem::path parent = m_File.parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) {
            throw StorageError(Describe(m_File, "cannot create its directory", error.message()));
        }
    }

    sqlite3* db = nullptr;
    // NOMUTEX: the store is used from one thread at a time, so SQLite's own locking is wasted work.
    const int openCode = sqlite3_open_v2(
        m_File.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    m_Db.reset(db);
    if (openCode != SQLITE_OK) {
        Fail("cannot open", openCode);
    }
    sqlite3_extended_result_codes(m_Db.get(), 1);

    // Read before anything can write: a file that is not a database fails here and stays untouched.
    Execute("SELECT count(*) FROM sqlite_schema");
    {
        const StatementPtr check = Prepare("PRAGMA quick_check");
        const StatementUse use(check.get());
        const int code = sqlite3_step(check.get());
        if (code != SQLITE_ROW) {
            Fail("cannot check", code);
        }
        const std::string_view verdict = ColumnText(check.get(), 0);
        if (verdict != "ok") {
            throw StorageError(Describe(m_File, "database is corrupt", verdict));
        }
    }

    {
        const StatementPtr journal = Prepare("PRAGMA journal_mode=WAL");
        const StatementUse use(journal.get());
        const int code = sqlite3_step(journal.get());
        if (code != SQLITE_ROW) {
            Fail("cannot set the journal mode", code);
        }
        // Some file systems (network mounts) cannot do WAL; the rollback journal is still crash safe.
        if (ColumnText(journal.get(), 0) != "wal") {
            LogWarning(Describe(m_File, "journal mode", "WAL is not available, using the rollback journal"));
        }
    }
    Execute("PRAGMA synchronous=NORMAL");
    Execute("CREATE TABLE IF NOT EXISTS settings ("
            "key TEXT PRIMARY KEY NOT NULL, "
            "kind TEXT NOT NULL CHECK (kind IN ('int', 'string')), "
            "value NOT NULL) WITHOUT ROWID");

    m_Get = Prepare("SELECT kind, value FROM settings WHERE key = ?1", true);
    m_Put = Prepare("INSERT OR REPLACE INTO settings (key, kind, value) VALUES (?1, ?2, ?3)", true);
    m_Has = Prepare("SELECT 1 FROM settings WHERE key = ?1", true);
    m_Delete = Prepare("DELETE FROM settings WHERE key = ?1", true);
    m_DeleteAll = Prepare("DELETE FROM settings", true);
    m_Keys = Prepare("SELECT key FROM settings ORDER BY key", true);
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::Fail(std::string_view what, int code) const {
    std::string reason = m_Db ? sqlite3_errmsg(m_Db.get()) : sqlite3_errstr(code);
    reason += " (SQLite code ";
    reason += std::to_string(code);
    reason += ")";
    throw StorageError(Describe(m_File, what, reason));
}

SettingsStore::StatementPtr SettingsStore::Prepare(std::string_view sql, bool keep) {
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v3(m_Db.get(), sql.data(), static_cast<int>(sql.size()),
                                        keep ? SQLITE_PREPARE_PERSISTENT : 0U, &statement, nullptr);
    StatementPtr owned(statement);
    if (code != SQLITE_OK) {
        Fail("cannot read", code);
    }
    return owned;
}

void SettingsStore::Execute(std::string_view sql) {
    const StatementPtr statement = Prepare(sql);
    int code = SQLITE_ROW;
    while (code == SQLITE_ROW) {
        code = sqlite3_step(statement.get());
    }
    if (code != SQLITE_DONE) {
        Fail("cannot read or write", code);
    }
}

template <typename BindValues>
void SettingsStore::Run(sqlite3_stmt* statement, std::string_view key, BindValues bindValues) {
    const StatementUse use(statement);
    int code = BindText(statement, 1, key);
    if (code == SQLITE_OK) {
        code = bindValues(statement);
    }
    if (code != SQLITE_OK) {
        Fail("cannot bind a value", code);
    }
    code = sqlite3_step(statement);
    if (code != SQLITE_DONE) {
        Fail("cannot write", code);
    }
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) {
    const StatementUse use(m_Get.get());
    if (const int code = BindText(m_Get.get(), 1, key); code != SQLITE_OK) {
        Fail("cannot bind a key", code);
    }
    const int code = sqlite3_step(m_Get.get());
    if (code == SQLITE_DONE) {
        return defaultValue;
    }
    if (code != SQLITE_ROW) {
        Fail("cannot read", code);
    }
    if (ColumnText(m_Get.get(), 0) != KIND_INT || sqlite3_column_type(m_Get.get(), 1) != SQLITE_INTEGER) {
        return defaultValue;
    }
    const sqlite3_int64 value = sqlite3_column_int64(m_Get.get(), 1);
    if (value < INT_MIN || value > INT_MAX) {
        return defaultValue;
    }
    return static_cast<int>(value);
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) {
    const StatementUse use(m_Get.get());
    if (const int code = BindText(m_Get.get(), 1, key); code != SQLITE_OK) {
        Fail("cannot bind a key", code);
    }
    const int code = sqlite3_step(m_Get.get());
    if (code == SQLITE_DONE) {
        return std::string(defaultValue);
    }
    if (code != SQLITE_ROW) {
        Fail("cannot read", code);
    }
    if (ColumnText(m_Get.get(), 0) != KIND_STRING || sqlite3_column_type(m_Get.get(), 1) != SQLITE_TEXT) {
        return std::string(defaultValue);
    }
    return std::string(ColumnText(m_Get.get(), 1));
}

std::optional<std::variant<int, std::string>> SettingsStore::Get(std::string_view key) {
    const StatementUse use(m_Get.get());
    if (const int code = BindText(m_Get.get(), 1, key); code != SQLITE_OK) {
        Fail("cannot bind a key", code);
    }
    const int code = sqlite3_step(m_Get.get());
    if (code == SQLITE_DONE) {
        return std::nullopt;
    }
    if (code != SQLITE_ROW) {
        Fail("cannot read", code);
    }
    if (ColumnText(m_Get.get(), 0) == KIND_INT && sqlite3_column_type(m_Get.get(), 1) == SQLITE_INTEGER) {
        const sqlite3_int64 value = sqlite3_column_int64(m_Get.get(), 1);
        if (value >= INT_MIN && value <= INT_MAX) {
            return static_cast<int>(value);
        }
        return std::nullopt;
    }
    return std::string(ColumnText(m_Get.get(), 1));
}

void SettingsStore::SetInt(std::string_view key, int value) {
    Run(m_Put.get(), key, [value](sqlite3_stmt* statement) {
        const int code = BindText(statement, 2, KIND_INT);
        return code != SQLITE_OK ? code : sqlite3_bind_int64(statement, 3, value);
    });
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    Run(m_Put.get(), key, [value](sqlite3_stmt* statement) {
        const int code = BindText(statement, 2, KIND_STRING);
        return code != SQLITE_OK ? code : BindText(statement, 3, value);
    });
}

bool SettingsStore::HasKey(std::string_view key) {
    const StatementUse use(m_Has.get());
    if (const int code = BindText(m_Has.get(), 1, key); code != SQLITE_OK) {
        Fail("cannot bind a key", code);
    }
    const int code = sqlite3_step(m_Has.get());
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
        Fail("cannot read", code);
    }
    return code == SQLITE_ROW;
}

void SettingsStore::DeleteKey(std::string_view key) {
    Run(m_Delete.get(), key, [](sqlite3_stmt*) { return SQLITE_OK; });
}

void SettingsStore::DeleteAll() {
    const StatementUse use(m_DeleteAll.get());
    const int code = sqlite3_step(m_DeleteAll.get());
    if (code != SQLITE_DONE) {
        Fail("cannot write", code);
    }
}

std::vector<std::string> SettingsStore::Keys() {
    const StatementUse use(m_Keys.get());
    std::vector<std::string> keys;
    int code = sqlite3_step(m_Keys.get());
    while (code == SQLITE_ROW) {
        keys.emplace_back(ColumnText(m_Keys.get(), 0));
        code = sqlite3_step(m_Keys.get());
    }
    if (code != SQLITE_DONE) {
        Fail("cannot read", code);
    }
    return keys;
}

void SettingsStore::Flush() {
    Execute("PRAGMA synchronous=FULL");
    int logFrames = 0;
    int checkpointedFrames = 0;
    const int code = sqlite3_wal_checkpoint_v2(m_Db.get(), nullptr, SQLITE_CHECKPOINT_FULL, &logFrames,
                                               &checkpointedFrames);
    const int restoreCode = sqlite3_exec(m_Db.get(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        Fail("cannot make durable", code);
    }
    if (restoreCode != SQLITE_OK) {
        Fail("cannot restore synchronous=NORMAL", restoreCode);
    }
    if (!m_DirectorySynced) {
        const std::filesystem::path directory = m_File.has_parent_path() ? m_File.parent_path() : ".";
        const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            const std::string reason = std::strerror(errno);
            if (fd >= 0) {
                ::close(fd);
            }
            throw StorageError(Describe(m_File, "cannot sync its directory", reason));
        }
        ::close(fd);
        m_DirectorySynced = true;
    }
}

bool SettingsStore::IntegrityOk() {
    const StatementPtr check = Prepare("PRAGMA integrity_check");
    const StatementUse use(check.get());
    const int code = sqlite3_step(check.get());
    if (code != SQLITE_ROW) {
        Fail("cannot check", code);
    }
    return ColumnText(check.get(), 0) == "ok";
}

} // namespace tw
