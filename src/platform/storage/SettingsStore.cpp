#include "platform/storage/SettingsStore.h"

#include "platform/log/Log.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <span>
#include <sqlite3.h>
#include <string>
#include <system_error>
#include <thread>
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
        // A reset alone keeps the bindings, and these may point at text the caller is about to
        // free.
        sqlite3_clear_bindings(m_Statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* m_Statement;
};

// SQLite reads a null text pointer as SQL NULL, so an empty view must still point somewhere.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // The length is passed to SQLite as an int, so a longer text is refused here instead of being
    // cut by the cast.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return SQLITE_TOOBIG;
    }
    const char* data = text.data() != nullptr ? text.data() : "";
    // SQLITE_STATIC makes SQLite use the caller's bytes without a copy, so the text must stay
    // alive until the statement is reset and its bindings are cleared. WriteOne ensures this with
    // its StatementUse.
    return sqlite3_bind_text(statement, index, data, static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
    // The text is fetched before its size, because the fetch may convert the value and so change
    // the byte count. The returned view is valid only until the statement is stepped, reset or
    // finalized.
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

StorageError::Kind KindOf(int code) {
    // Extended codes carry the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xff gives 5, SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return StorageError::Kind::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StorageError::Kind::Locked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return StorageError::Kind::ReadOnly;
    case SQLITE_FULL:
        return StorageError::Kind::Full;
    default:
        return StorageError::Kind::Other;
    }
}

// The log is best effort here: a store that cannot write must not be turned into a crash by its logging.
void LogQuietly(bool warning, const std::string& message) noexcept {
    try {
        if (warning) {
            LogWarning(message);
        } else {
            LogInfo(message);
        }
    } catch (...) {
    }
}

// "20261223T221500Z": sorts by time and is safe in a file name.
std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The stamp takes 16 characters and the terminator, so 32 is ample.
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

} // namespace

void SettingsStore::DatabaseCloser::operator()(sqlite3* db) const {
    // The v2 form accepts statements that are not finalized yet and frees the connection after the
    // last of them, so the order in which the handles go does not matter.
    sqlite3_close_v2(db);
}

void SettingsStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

std::filesystem::path SettingsStore::DefaultDataDir() {
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME=/data gives /data/tarnwick. An empty or relative value falls through to HOME,
    // where /home/u gives /home/u/.local/share/tarnwick.
    if (xdg != nullptr && *xdg != '\0' && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "tarnwick";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "tarnwick";
    }
    throw StorageError("no data directory: neither XDG_DATA_HOME nor HOME is set");
}

SettingsStore::SettingsStore(std::filesystem::path dbFile, bool readOnly)
    : SettingsStore(std::move(dbFile), OpenOptions{readOnly}) {}

SettingsStore::SettingsStore(std::filesystem::path dbFile, const OpenOptions& options)
    : m_File(std::move(dbFile)), m_Writer(std::make_unique<ImmediateStoreWriter>(*this)) {
    const bool readOnly = options.readOnly;
    const std::filesystem::path parent = m_File.parent_path();
    if (!parent.empty() && !readOnly) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) {
            throw StorageError(Describe(m_File, "cannot create its directory", error.message()));
        }
    }

    sqlite3* db = nullptr;
    // NOMUTEX: the store is used from one thread at a time, so SQLite's own locking is wasted work.
    const int openFlags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    const int openCode = sqlite3_open_v2(m_File.c_str(), &db, openFlags, nullptr);
    m_Db.reset(db);
    if (openCode != SQLITE_OK) {
        Fail("cannot open", openCode);
    }
    sqlite3_extended_result_codes(m_Db.get(), 1);
    // A moment's lock by another process (a backup, a second look at the file) is waited out.
    sqlite3_busy_timeout(m_Db.get(), options.busyTimeoutMs);

    // Read before anything can write: a file that is not a database fails here and stays untouched.
    try {
        Execute("SELECT count(*) FROM sqlite_schema");
    } catch (const StorageError& e) {
        if (!readOnly || e.GetKind() != StorageError::Kind::ReadOnly) {
            throw;
        }
        // A WAL store in a folder that cannot be written (its shared-memory file cannot be made): read the
        // file as it stands, as an unchanging one. What the log held beyond the last save point is not
        // seen; the file is not touched.
        std::string uri = "file:";
        for (const char c : m_File.string()) {
            if (c == '%' || c == '?' || c == '#') {
                static constexpr char HEX[] = "0123456789abcdef";
                uri += '%';
                uri += HEX[(static_cast<unsigned char>(c) >> 4) & 0xf];
                uri += HEX[static_cast<unsigned char>(c) & 0xf];
            } else {
                uri += c;
            }
        }
        uri += "?immutable=1";
        m_Db.reset();
        sqlite3* again = nullptr;
        const int code = sqlite3_open_v2(
            uri.c_str(), &again, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        m_Db.reset(again);
        if (code != SQLITE_OK) {
            Fail("cannot open", code);
        }
        sqlite3_extended_result_codes(m_Db.get(), 1);
        Execute("SELECT count(*) FROM sqlite_schema");
    }
    {
        const StatementPtr check = Prepare("PRAGMA quick_check");
        const StatementUse use(check.get());
        const int code = sqlite3_step(check.get());
        if (code != SQLITE_ROW) {
            Fail("cannot check", code);
        }
        const std::string_view verdict = ColumnText(check.get(), 0);
        if (verdict != "ok") {
            throw StorageError(Describe(m_File, "database is corrupt", verdict), StorageError::Kind::Damaged);
        }
    }

    if (options.refuseEmpty) {
        // Asked before anything is written, so an empty file found is kept as it was found.
        bool hasRows = false;
        {
            const StatementPtr table =
                Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'settings'");
            const StatementUse use(table.get());
            hasRows = sqlite3_step(table.get()) == SQLITE_ROW;
        }
        if (hasRows) {
            const StatementPtr any = Prepare("SELECT 1 FROM settings LIMIT 1");
            const StatementUse use(any.get());
            const int code = sqlite3_step(any.get());
            if (code != SQLITE_ROW && code != SQLITE_DONE) {
                Fail("cannot read", code);
            }
            hasRows = code == SQLITE_ROW;
        }
        if (!hasRows) {
            throw StorageError(
                Describe(m_File, "holds no settings", "though settings were stored here before"),
                StorageError::Kind::Emptied);
        }
    }

    // A write-protected file opens read-only without a word from SQLite: ask.
    m_ReadOnly = readOnly || sqlite3_db_readonly(m_Db.get(), "main") == 1;
    if (m_ReadOnly) {
        bool hasTable = false;
        {
            const StatementPtr table =
                Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'settings'");
            hasTable = sqlite3_step(table.get()) == SQLITE_ROW;
        }
        if (hasTable) {
            LoadRows();
        }
        // Nothing will ever be written this run; the values live in memory.
        m_Db.reset();
        Notice(StoreNotice::ReadOnly);
        LogQuietly(true, Describe(m_File, "is read-only", "this run's progress is kept in memory only"));
        return;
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
    // Checkpoints belong to the save points; this only bounds a WAL that never meets one.
    Execute("PRAGMA wal_autocheckpoint=" + std::to_string(WAL_CHECKPOINT_PAGES));
    Execute("CREATE TABLE IF NOT EXISTS settings ("
            "key TEXT PRIMARY KEY NOT NULL, "
            "kind TEXT NOT NULL CHECK (kind IN ('int', 'string')), "
            "value NOT NULL) WITHOUT ROWID");
    LoadRows();

    m_Put = Prepare("INSERT OR REPLACE INTO settings (key, kind, value) VALUES (?1, ?2, ?3)", true);
    m_Delete = Prepare("DELETE FROM settings WHERE key = ?1", true);
    m_DeleteAll = Prepare("DELETE FROM settings", true);
    m_Begin = Prepare("BEGIN IMMEDIATE", true);
    m_Commit = Prepare("COMMIT", true);
    m_Rollback = Prepare("ROLLBACK", true);
    sqlite3_busy_timeout(m_Db.get(), WRITE_BUSY_TIMEOUT_MS);
}

SettingsStore::SettingsStore(std::filesystem::path dbFile, DetachedTag)
    : m_File(std::move(dbFile)), m_Writer(std::make_unique<ImmediateStoreWriter>(*this)) {}

SettingsStore::~SettingsStore() {
    // Whatever was handed over is written before the file closes; the writer goes first.
    if (m_Writer) {
        m_Writer->Drain();
        m_Writer.reset();
    }
}

void SettingsStore::SetWriter(std::unique_ptr<StoreWriter> writer) {
    if (m_Writer) {
        m_Writer->Drain();
    }
    m_Writer = std::move(writer);
    if (!m_Writer) {
        m_Writer = std::make_unique<ImmediateStoreWriter>(*this);
    }
}

std::filesystem::path SettingsStore::SavedMarkerOf(const std::filesystem::path& dbFile) {
    return dbFile.string() + std::string(SAVED_MARKER_SUFFIX);
}

namespace {

// Moves a store found at dbFile aside whole, with its -wal, -shm and -journal (they belong to that file
// and must not be replayed into a fresh one), under dbFile + "." + tag + "-" + the UTC time. Returns where
// it went; nothing when it could not be moved.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& dbFile, std::string_view tag) {
    const std::string stamp = UtcStamp();
    std::filesystem::path aside;
    for (int n = 1;; ++n) {
        aside =
            dbFile.string() + "." + std::string(tag) + "-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
        if (!std::filesystem::exists(aside)) {
            break;
        }
    }
    std::error_code error;
    std::filesystem::rename(dbFile, aside, error);
    if (error) {
        LogQuietly(true, Describe(dbFile, "cannot be moved aside", error.message()));
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::filesystem::path companion = dbFile.string() + suffix;
        std::error_code missing;
        if (std::filesystem::exists(companion, missing)) {
            std::filesystem::rename(companion, aside.string() + suffix, missing);
            if (missing) {
                LogQuietly(true, Describe(companion, "cannot be moved aside", missing.message()));
            }
        }
    }
    return aside;
}

} // namespace

std::unique_ptr<SettingsStore> SettingsStore::OpenForGame(const std::filesystem::path& dbFile,
                                                          int busyTimeoutMs, bool retry) {
    std::error_code probe;
    // Only a file can be a save: anything else in its place (a folder) is a store that cannot be made.
    const bool fileFound = std::filesystem::is_regular_file(dbFile, probe);
    // Settings were stored here at a save point: an empty or missing file now means they were lost.
    const bool saveExpected = std::filesystem::exists(SavedMarkerOf(dbFile), probe);
    OpenOptions options;
    options.refuseEmpty = saveExpected && fileFound;
    options.busyTimeoutMs = busyTimeoutMs;
    std::optional<StorageError::Kind> failure;
    std::string reason;
    // SQLite deletes the log beside a database file of no bytes when it opens one: a zero-length file
    // where settings were stored, or with a log beside it, is moved aside before SQLite sees it.
    const bool zeroLength = fileFound && std::filesystem::file_size(dbFile, probe) == 0 && !probe;
    const std::filesystem::path log = dbFile.string() + "-wal";
    const bool logFound = std::filesystem::exists(log, probe) && std::filesystem::file_size(log, probe) > 0;
    if (zeroLength && (saveExpected || logFound)) {
        LogQuietly(true,
                   Describe(dbFile, "is empty",
                            saveExpected ? "though settings were stored here" : "with a log beside it"));
        failure = StorageError::Kind::Emptied;
    }
    if (!failure) {
        try {
            std::unique_ptr<SettingsStore> store(new SettingsStore(dbFile, options));
            store->m_KeepsMarker = true;
            store->m_MarkerWritten = saveExpected;
            if (saveExpected && !fileFound) {
                LogQuietly(true, Describe(dbFile, "is missing",
                                          "though settings were stored here; a fresh store is started"));
                store->Notice(StoreNotice::SaveMissing);
            }
            return store;
        } catch (const StorageError& e) {
            failure = e.GetKind();
            reason = e.what();
        }
    }
    const bool stillUnreachable = retry && failure != StorageError::Kind::ReadOnly &&
                                  failure != StorageError::Kind::Damaged &&
                                  failure != StorageError::Kind::Emptied && (fileFound || saveExpected);
    if (!reason.empty() && !stillUnreachable) {
        LogQuietly(true, reason);
    }
    if (failure == StorageError::Kind::ReadOnly) {
        try {
            return std::make_unique<SettingsStore>(dbFile, true);
        } catch (const StorageError& again) {
            LogQuietly(true, again.what());
        }
    } else if (failure == StorageError::Kind::Damaged || failure == StorageError::Kind::Emptied) {
        const bool damaged = failure == StorageError::Kind::Damaged;
        if (const auto aside = MoveAside(dbFile, damaged ? "damaged" : "empty")) {
            LogQuietly(true, Describe(dbFile, damaged ? "was damaged" : "was empty",
                                      "kept as " + aside->string() + "; a fresh store is started"));
            try {
                std::unique_ptr<SettingsStore> fresh(
                    new SettingsStore(dbFile, OpenOptions{false, false, busyTimeoutMs}));
                fresh->m_KeepsMarker = true;
                fresh->m_MarkerWritten = saveExpected;
                fresh->m_DamagedCopy = *aside;
                fresh->Notice(damaged ? StoreNotice::DamagedReplaced : StoreNotice::SaveMissing);
                return fresh;
            } catch (const StorageError& again) {
                LogQuietly(true, again.what());
            }
        }
    } else if (fileFound || saveExpected) {
        // The player's settings are there but out of reach for now (a lock held by another program, a
        // full disk, an I/O error): nothing stands in for them and nothing is written; the caller opens
        // the file again later.
        std::unique_ptr<SettingsStore> unreachable(new SettingsStore(dbFile, DetachedTag{}));
        unreachable->m_Unreachable = *failure;
        if (!retry) {
            LogQuietly(true,
                       Describe(dbFile, "cannot be reached", "nothing is written until it opens again"));
        }
        return unreachable;
    }
    // Nothing is written over a file that could not be opened: this run keeps its progress in memory.
    std::unique_ptr<SettingsStore> detached(new SettingsStore(dbFile, DetachedTag{}));
    detached->Notice(StoreNotice::Unavailable);
    LogQuietly(true, Describe(dbFile, "cannot be used", "this run's progress is kept in memory only"));
    return detached;
}

// Never returns: it throws StorageError with a kind taken from the code, which callers rely on
// when they go on without a return.
void SettingsStore::Fail(std::string_view what, int code) const {
    // SQLite's message belongs to the last call on the connection; after another call it describes that.
    std::string reason = m_Db && sqlite3_extended_errcode(m_Db.get()) == code ? sqlite3_errmsg(m_Db.get())
                                                                              : sqlite3_errstr(code);
    reason += " (SQLite code ";
    reason += std::to_string(code);
    reason += ")";
    throw StorageError(Describe(m_File, what, reason), KindOf(code));
}

SettingsStore::StatementPtr SettingsStore::Prepare(std::string_view sql, bool keep) {
    sqlite3_stmt* statement = nullptr;
    // The length is passed along, so the SQL needs no terminating zero. The persistent flag tells
    // SQLite that the statement will be kept and reused for a long time.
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

void SettingsStore::LoadRows() {
    const StatementPtr select = Prepare("SELECT key, kind, value FROM settings");
    Rows rows;
    int code = sqlite3_step(select.get());
    while (code == SQLITE_ROW) {
        Row row;
        const std::string_view kind = ColumnText(select.get(), 1);
        const int type = sqlite3_column_type(select.get(), 2);
        if (kind == KIND_INT && type == SQLITE_INTEGER) {
            row.kind = Row::Kind::Int;
            row.number = sqlite3_column_int64(select.get(), 2);
        } else {
            row.kind = kind == KIND_STRING && type == SQLITE_TEXT ? Row::Kind::String : Row::Kind::Mismatched;
            row.text.assign(ColumnText(select.get(), 2));
        }
        rows.insert_or_assign(BlockString(ColumnText(select.get(), 0)), std::move(row));
        code = sqlite3_step(select.get());
    }
    if (code != SQLITE_DONE) {
        Fail("cannot read", code);
    }
    m_Rows = std::move(rows);
}

// A change without a value deletes its key, and deleting an absent key succeeds. It opens no
// transaction itself, so it is atomic alone and part of the group when WriteChanges has begun one.
void SettingsStore::WriteOne(const StoreChange& change) {
    sqlite3_stmt* statement = change.value ? m_Put.get() : m_Delete.get();
    const StatementUse use(statement);
    int code = BindText(statement, 1, change.key);
    if (code == SQLITE_OK && change.value) {
        if (const int* number = std::get_if<int>(&*change.value)) {
            code = BindText(statement, 2, KIND_INT);
            if (code == SQLITE_OK) {
                code = sqlite3_bind_int64(statement, 3, *number);
            }
        } else {
            code = BindText(statement, 2, KIND_STRING);
            if (code == SQLITE_OK) {
                code = BindText(statement, 3, std::get<std::string>(*change.value));
            }
        }
    }
    if (code != SQLITE_OK) {
        Fail("cannot bind a value", code);
    }
    code = sqlite3_step(statement);
    if (code != SQLITE_DONE) {
        // The message is built while the statement is still in its failed state; StatementUse
        // resets it only as the exception leaves.
        Fail("cannot write", code);
    }
}

void SettingsStore::WriteChanges(std::span<const StoreChange> changes) {
    if (!m_Db) {
        throw StorageError(Describe(m_File, "cannot write", "the store is not open for writing this run"),
                           m_ReadOnly ? StorageError::Kind::ReadOnly : StorageError::Kind::Other);
    }
    if (changes.size() == 1) {
        WriteOne(changes.front());
        m_TransactionsWritten.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    {
        const StatementUse use(m_Begin.get());
        if (const int code = sqlite3_step(m_Begin.get()); code != SQLITE_DONE) {
            Fail("cannot start writing", code);
        }
    }
    try {
        for (const StoreChange& change : changes) {
            WriteOne(change);
        }
        const StatementUse use(m_Commit.get());
        if (const int code = sqlite3_step(m_Commit.get()); code != SQLITE_DONE) {
            Fail("cannot commit", code);
        }
        m_TransactionsWritten.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
        // A failed COMMIT may leave the transaction open; none of it is kept.
        if (sqlite3_get_autocommit(m_Db.get()) == 0) {
            const StatementUse use(m_Rollback.get());
            sqlite3_step(m_Rollback.get());
        }
        throw;
    }
}

void SettingsStore::ApplyInt(std::string_view key, int value) {
    if (const auto it = m_Rows.find(key); it != m_Rows.end()) {
        it->second.kind = Row::Kind::Int;
        it->second.number = value;
        it->second.text.clear();
        return;
    }
    Row row;
    row.kind = Row::Kind::Int;
    row.number = value;
    m_Rows.emplace(BlockString(key), std::move(row));
}

void SettingsStore::ApplyString(std::string_view key, std::string_view value) {
    if (const auto it = m_Rows.find(key); it != m_Rows.end()) {
        it->second.kind = Row::Kind::String;
        it->second.number = 0;
        // Assigned in place: a value no longer than the one before reuses its memory.
        it->second.text.assign(value);
        return;
    }
    Row row;
    row.kind = Row::Kind::String;
    row.text.assign(value);
    m_Rows.emplace(BlockString(key), std::move(row));
}

void SettingsStore::ApplyDelete(std::string_view key) {
    if (const auto it = m_Rows.find(key); it != m_Rows.end()) {
        m_Rows.erase(it);
    }
}

void SettingsStore::Apply(Rows& rows, const StoreChange& change) {
    if (!change.value) {
        if (const auto it = rows.find(std::string_view(change.key)); it != rows.end()) {
            rows.erase(it);
        }
        return;
    }
    Row row;
    if (const int* number = std::get_if<int>(&*change.value)) {
        row.kind = Row::Kind::Int;
        row.number = *number;
    } else {
        row.kind = Row::Kind::String;
        row.text.assign(std::get<std::string>(*change.value));
    }
    if (const auto it = rows.find(std::string_view(change.key)); it != rows.end()) {
        it->second = std::move(row);
    } else {
        rows.emplace(BlockString(change.key), std::move(row));
    }
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    const auto it = m_Rows.find(key);
    // Rows hold 64-bit numbers, so a stored 3000000000 is outside int and gives the default
    // instead of a wrapped value.
    if (it == m_Rows.end() || it->second.kind != Row::Kind::Int || it->second.number < INT_MIN ||
        it->second.number > INT_MAX) {
        return defaultValue;
    }
    return static_cast<int>(it->second.number);
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = m_Rows.find(key);
    if (it == m_Rows.end() || it->second.kind != Row::Kind::String) {
        return std::string(defaultValue);
    }
    return std::string(std::string_view(it->second.text));
}

std::string_view SettingsStore::GetStringView(std::string_view key, std::string_view defaultValue) const {
    const auto it = m_Rows.find(key);
    if (it == m_Rows.end() || it->second.kind != Row::Kind::String) {
        return defaultValue;
    }
    return it->second.text;
}

// Narrows GetWide to int. A number outside the int range gives nullopt even though HasKey is true
// for it, and GetWide still returns it in full.
std::optional<std::variant<int, std::string>> SettingsStore::Get(std::string_view key) const {
    const auto wide = GetWide(key);
    if (!wide) {
        return std::nullopt;
    }
    if (const auto* number = std::get_if<std::int64_t>(&*wide)) {
        if (*number < INT_MIN || *number > INT_MAX) {
            return std::nullopt;
        }
        return static_cast<int>(*number);
    }
    return std::get<std::string>(*wide);
}

std::optional<std::variant<std::int64_t, std::string>> SettingsStore::GetWide(std::string_view key) const {
    const auto it = m_Rows.find(key);
    if (it == m_Rows.end()) {
        return std::nullopt;
    }
    if (it->second.kind == Row::Kind::Int) {
        return it->second.number;
    }
    return std::string(std::string_view(it->second.text));
}

void SettingsStore::WriteNow(const StoreChange& change) {
    {
        const std::lock_guard db(m_DbMutex);
        WriteChanges(std::span(&change, 1));
    }
    Apply(m_Rows, change);
    // Written now: an older value still waiting for the writer must not come after it.
    if (const auto it = m_SlotOf.find(std::string_view(change.key)); it != m_SlotOf.end()) {
        const std::lock_guard lock(m_Mutex);
        Slot& slot = m_Slots[it->second];
        if (slot.dirty) {
            slot.dirty = false;
            --m_Dirty;
        }
    }
}

void SettingsStore::SetInt(std::string_view key, int value) {
    WriteNow(StoreChange{std::string(key), value});
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    WriteNow(StoreChange{std::string(key), std::string(value)});
}

bool SettingsStore::HasKey(std::string_view key) const {
    return m_Rows.find(key) != m_Rows.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
    WriteNow(StoreChange{std::string(key), std::nullopt});
}

void SettingsStore::DeleteAll() {
    m_Writer->Drain();
    const std::lock_guard db(m_DbMutex);
    if (!m_Db) {
        WriteChanges({});
    }
    const StatementUse use(m_DeleteAll.get());
    const int code = sqlite3_step(m_DeleteAll.get());
    if (code != SQLITE_DONE) {
        Fail("cannot write", code);
    }
    m_Rows.clear();
    const std::lock_guard lock(m_Mutex);
    for (Slot& slot : m_Slots) {
        slot.dirty = false;
    }
    m_Dirty = 0;
}

std::vector<std::string> SettingsStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(m_Rows.size());
    for (const auto& [key, row] : m_Rows) {
        keys.emplace_back(key);
    }
    return keys;
}

void SettingsStore::Notice(StoreNotice notice) {
    const std::lock_guard lock(m_Mutex);
    m_Notices.push_back(notice);
}

std::vector<StoreNotice> SettingsStore::TakeNotices() {
    const std::lock_guard lock(m_Mutex);
    if (m_Notices.empty()) {
        return {};
    }
    return std::exchange(m_Notices, {});
}

bool SettingsStore::HasUnsavedChanges() const {
    const std::lock_guard lock(m_Mutex);
    return m_Dirty > 0 || m_Writing;
}

bool SettingsStore::IsFailing() const {
    const std::lock_guard lock(m_Mutex);
    return m_Failing;
}

int SettingsStore::BoundCheckpoints() const {
    const std::lock_guard lock(m_Mutex);
    return m_BoundCheckpoints;
}

std::size_t SettingsStore::SlotOf(std::string_view key) {
    if (const auto it = m_SlotOf.find(key); it != m_SlotOf.end()) {
        return it->second;
    }
    // A key never staged before: the only allocation of staging.
    const std::lock_guard lock(m_Mutex);
    m_Slots.emplace_back();
    m_Slots.back().key.assign(key);
    m_SlotOf.emplace(BlockString(key), m_Slots.size() - 1);
    // Room for every key staged at once, so staging never grows it; grown by doubling, not key by key.
    if (m_StagedSlots.capacity() < m_Slots.size()) {
        m_StagedSlots.reserve(2 * m_Slots.size());
    }
    return m_Slots.size() - 1;
}

SettingsStore::Slot& SettingsStore::StagedSlot(std::string_view key) {
    const std::size_t index = SlotOf(key);
    Slot& slot = m_Slots[index];
    if (!slot.staged) {
        slot.staged = true;
        m_StagedSlots.push_back(index);
    }
    return slot;
}

void SettingsStore::StageInt(std::string_view key, int value) noexcept {
    try {
        ApplyInt(key, value);
        Slot& slot = StagedSlot(key);
        slot.stagedErase = false;
        slot.stagedIsInt = true;
        slot.stagedNumber = value;
    } catch (...) {
    }
}

void SettingsStore::StageString(std::string_view key, std::string_view value) noexcept {
    try {
        ApplyString(key, value);
        Slot& slot = StagedSlot(key);
        slot.stagedErase = false;
        slot.stagedIsInt = false;
        slot.stagedText.assign(value);
    } catch (...) {
    }
}

void SettingsStore::StageDelete(std::string_view key) noexcept {
    try {
        ApplyDelete(key);
        Slot& slot = StagedSlot(key);
        slot.stagedErase = true;
    } catch (...) {
    }
}

bool SettingsStore::CommitStaged() noexcept {
    bool failing = false;
    {
        const std::lock_guard lock(m_Mutex);
        for (const std::size_t index : m_StagedSlots) {
            Slot& slot = m_Slots[index];
            slot.staged = false;
            slot.erase = slot.stagedErase;
            slot.isInt = slot.stagedIsInt;
            slot.number = slot.stagedNumber;
            if (!slot.erase && !slot.isInt) {
                slot.text.assign(slot.stagedText);
            }
            if (!slot.dirty) {
                slot.dirty = true;
                ++m_Dirty;
            }
        }
        m_StagedSlots.clear();
        failing = m_Failing;
    }
    if (!m_Db) {
        return false;
    }
    m_Writer->Wake();
    const std::lock_guard lock(m_Mutex);
    return !failing && !m_Failing;
}

bool SettingsStore::WriteHandedOver() noexcept {
    return WritePending(false);
}

void SettingsStore::CheckpointPastBound() {
    // Called with m_DbMutex held, after a write. The log's size on disk is all it takes to know; past the
    // bound it is copied into the database and truncated back to nothing (two syncs, here on the writer).
    std::error_code missing;
    const std::uintmax_t logBytes = std::filesystem::file_size(m_File.string() + "-wal", missing);
    if (missing || logBytes <= static_cast<std::uintmax_t>(WAL_BOUND_BYTES)) {
        return;
    }
    int logFrames = 0;
    int done = 0;
    if (sqlite3_wal_checkpoint_v2(m_Db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &done) ==
        SQLITE_OK) {
        const std::lock_guard lock(m_Mutex);
        ++m_BoundCheckpoints;
    } else {
        // Another connection reads: the next write past the bound tries again.
        LogQuietly(false, Describe(m_File, "the log could not be checkpointed", sqlite3_errmsg(m_Db.get())));
    }
}

bool SettingsStore::Commit(std::span<const StoreChange> changes) noexcept {
    for (const StoreChange& change : changes) {
        if (!change.value) {
            StageDelete(change.key);
        } else if (const int* number = std::get_if<int>(&*change.value)) {
            StageInt(change.key, *number);
        } else {
            StageString(change.key, std::get<std::string>(*change.value));
        }
    }
    return CommitStaged();
}

bool SettingsStore::WritePending(bool atSavePoint) noexcept {
    const std::lock_guard db(m_DbMutex);
    std::size_t count = 0;
    {
        const std::lock_guard lock(m_Mutex);
        if (m_Dirty == 0) {
            return true;
        }
        if (!m_Db) {
            return false;
        }
        // Everything handed over so far, copied out: the game thread hands over more meanwhile. The batch
        // is the writer's own (under m_DbMutex), kept from one write to the next.
        m_BatchSlots.clear();
        m_BatchSlots.reserve(m_Slots.size());
        for (std::size_t index = 0; index < m_Slots.size(); ++index) {
            Slot& slot = m_Slots[index];
            if (!slot.dirty) {
                continue;
            }
            if (m_Batch.size() <= count) {
                m_Batch.emplace_back();
            }
            StoreChange& change = m_Batch[count++];
            change.key.assign(slot.key);
            if (slot.erase) {
                change.value.reset();
            } else if (slot.isInt) {
                change.value = slot.number;
            } else if (change.value && std::holds_alternative<std::string>(*change.value)) {
                std::get<std::string>(*change.value).assign(slot.text);
            } else {
                change.value = std::string(std::string_view(slot.text));
            }
            slot.dirty = false;
            m_BatchSlots.push_back(index);
        }
        m_Dirty = 0;
        m_Writing = true;
    }
    bool written = false;
    std::string failure;
    try {
        if (atSavePoint) {
            sqlite3_busy_timeout(m_Db.get(), OPEN_BUSY_TIMEOUT_MS / 4);
        }
        try {
            WriteChanges(std::span<const StoreChange>(m_Batch.data(), count));
        } catch (...) {
            sqlite3_busy_timeout(m_Db.get(), WRITE_BUSY_TIMEOUT_MS);
            throw;
        }
        sqlite3_busy_timeout(m_Db.get(), WRITE_BUSY_TIMEOUT_MS);
        written = true;
        CheckpointPastBound();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "an unknown failure";
    }
    const std::lock_guard lock(m_Mutex);
    m_Writing = false;
    if (written) {
        if (m_Failing) {
            m_Failing = false;
            LogQuietly(false, Describe(m_File, "written again", "everything kept in memory is now stored"));
        }
        return m_Dirty == 0;
    }
    // Not written: handed over again, unless a newer value came meanwhile (it is dirty already).
    for (const std::size_t index : m_BatchSlots) {
        Slot& slot = m_Slots[index];
        if (!slot.dirty) {
            slot.dirty = true;
            ++m_Dirty;
        }
    }
    if (!m_Failing || atSavePoint) {
        LogQuietly(true, failure + "; " + std::to_string(m_Dirty) + " key(s) kept in memory until written");
        m_Notices.push_back(StoreNotice::SaveFailed);
    }
    m_Failing = true;
    return false;
}

// The result speaks for the pending changes only: a Flush that fails is logged and does not turn
// true into false. Flush runs even when the write failed, for the sake of earlier commits.
bool SettingsStore::SavePoint() noexcept {
    if (!m_Db) {
        return false;
    }
    // A write the writer has in hand finishes first (the connection is one at a time); whatever it could
    // not write is written here.
    const bool written = WritePending(true);
    try {
        Flush();
    } catch (const std::exception& e) {
        // What was committed survives a crash of the game already; only a power loss could take it now.
        LogQuietly(true, e.what());
    }
    return written;
}

void SettingsStore::Flush() {
    const std::lock_guard db(m_DbMutex);
    if (!m_Db) {
        WriteChanges({});
    }
    Execute("PRAGMA synchronous=FULL");
    int logFrames = 0;
    int checkpointedFrames = 0;
    const int code = sqlite3_wal_checkpoint_v2(m_Db.get(), nullptr, SQLITE_CHECKPOINT_FULL, &logFrames,
                                               &checkpointedFrames);
    // Read now: restoring the mode below replaces the connection's last error.
    const std::string checkpointError = code != SQLITE_OK ? sqlite3_errmsg(m_Db.get()) : "";
    const int restoreCode = sqlite3_exec(m_Db.get(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        throw StorageError(Describe(m_File, "cannot make durable",
                                    checkpointError + " (SQLite code " + std::to_string(code) + ")"),
                           KindOf(code));
    }
    if (restoreCode != SQLITE_OK) {
        Fail("cannot restore synchronous=NORMAL", restoreCode);
    }
    // The first write into an emptied WAL syncs the WAL's new header: a few milliseconds that belong to
    // the save point, not to the next frame's write. A one-page write starts the new WAL here.
    Execute("PRAGMA user_version=" + std::to_string(++m_SavePoints & 0x3fffffff));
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
    if (m_KeepsMarker && !m_MarkerWritten && !m_Rows.empty()) {
        WriteSavedMarker();
    }
}

void SettingsStore::WriteSavedMarker() noexcept {
    // Durable before it counts: a marker standing beside a store that was never synced would call a true
    // first launch a lost save.
    const std::filesystem::path marker = SavedMarkerOf(m_File);
    static constexpr std::string_view TEXT = "Settings were stored in the file beside this one. If that file "
                                             "is empty or missing, they were lost;\n"
                                             "the game then says so and keeps what it finds.\n";
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0 && ::write(fd, TEXT.data(), TEXT.size()) == static_cast<ssize_t>(TEXT.size()) &&
                   ::fsync(fd) == 0;
    const std::string reason = written ? std::string() : std::strerror(errno);
    if (fd >= 0) {
        ::close(fd);
    }
    if (written) {
        const std::filesystem::path directory = m_File.has_parent_path() ? m_File.parent_path() : ".";
        const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        written = dir >= 0 && ::fsync(dir) == 0;
        if (dir >= 0) {
            ::close(dir);
        }
    }
    if (written) {
        m_MarkerWritten = true;
    } else {
        // Tried again at the next save point.
        LogQuietly(true, Describe(marker, "cannot be written",
                                  reason.empty() ? "the directory cannot be synced" : reason));
    }
}

bool SettingsStore::IntegrityOk() {
    const std::lock_guard db(m_DbMutex);
    if (!m_Db) {
        return false;
    }
    const StatementPtr check = Prepare("PRAGMA integrity_check");
    const StatementUse use(check.get());
    const int code = sqlite3_step(check.get());
    if (code != SQLITE_ROW) {
        Fail("cannot check", code);
    }
    return ColumnText(check.get(), 0) == "ok";
}

void SettingsStore::LimitPages(int pages) {
    const std::lock_guard db(m_DbMutex);
    if (m_Db) {
        Execute("PRAGMA max_page_count=" + std::to_string(pages > 0 ? pages : 1073741823));
    }
}

void ImmediateStoreWriter::Wake() {
    // While writes fail (a held lock waits out its timeout), the frame does not retry each time: the next
    // save point does.
    if (!m_Store.IsFailing()) {
        (void)m_Store.WriteHandedOver();
    }
}

void ImmediateStoreWriter::Drain() {
    (void)m_Store.WriteHandedOver();
}

void MainLoopStoreWriter::Drain() {
    (void)m_Store.WriteHandedOver();
}

void MainLoopStoreWriter::Pump() {
    if (m_Store.HasUnsavedChanges()) {
        (void)m_Store.WriteHandedOver();
    }
}

struct ThreadHolder {
    std::thread thread;
};

ThreadStoreWriter::ThreadStoreWriter(SettingsStore& store) : m_Store(store) {
    m_Thread = std::make_unique<ThreadHolder>();
    m_Thread->thread = std::thread([this] { Run(); });
}

ThreadStoreWriter::~ThreadStoreWriter() {
    {
        const std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    m_Changed.notify_all();
    m_Thread->thread.join();
}

void ThreadStoreWriter::Wake() {
    {
        const std::lock_guard lock(m_Mutex);
        ++m_Woken;
    }
    m_Changed.notify_all();
}

void ThreadStoreWriter::Drain() {
    std::unique_lock lock(m_Mutex);
    const std::uint64_t target = ++m_Woken;
    m_Changed.notify_all();
    m_Changed.wait(lock, [&] { return m_Done >= target || m_Stop; });
}

void ThreadStoreWriter::Run() {
    std::unique_lock lock(m_Mutex);
    while (true) {
        m_Changed.wait(lock, [&] { return m_Stop || m_Woken > m_Done; });
        if (m_Woken == m_Done && m_Stop) {
            return;
        }
        const std::uint64_t seen = m_Woken;
        lock.unlock();
        (void)m_Store.WriteHandedOver();
        lock.lock();
        m_Done = seen;
        m_Changed.notify_all();
        if (m_Stop && m_Woken == m_Done) {
            return;
        }
    }
}

} // namespace tw
