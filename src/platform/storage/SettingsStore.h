#pragma once

#include "platform/memory/BlockAllocator.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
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
    enum class Kind {
        // Not a database, or a database with damaged pages.
        Damaged,
        // Another connection holds a lock for longer than the store waits.
        Locked,
        // The file or its directory cannot be written.
        ReadOnly,
        // The disk, a quota or the page limit is full.
        Full,
        // The file opened as an empty store though settings were stored here before (a file emptied or
        // lost by the file system, a sync tool or a hand).
        Emptied,
        Other,
    };
    StorageError(const std::string& message, Kind kind = Kind::Other)
        : std::runtime_error(message), m_Kind(kind) {}
    Kind GetKind() const { return m_Kind; }

private:
    Kind m_Kind;
};

// Another copy of the game holds the data directory.
class DataDirInUse : public StorageError {
public:
    using StorageError::StorageError;
};

// What the player should be told about the store, once each time it happens.
enum class StoreNotice {
    // A write failed; the values are kept in memory and written at the next save point.
    SaveFailed,
    // The file was damaged; it was moved aside whole and a fresh store started.
    DamagedReplaced,
    // The file cannot be written; this run's progress stays in memory.
    ReadOnly,
    // The file could not be opened at all and held no save; this run's progress stays in memory.
    Unavailable,
    // Settings were stored here before, but the file was empty or missing: what was found was moved aside
    // whole and a fresh store started.
    SaveMissing,
};

// One key to write, or to delete when value is empty.
struct StoreChange {
    std::string key;
    std::optional<std::variant<int, std::string>> value;
};

class SettingsStore;

// Who writes what the frame hands over to the store. The frame never waits for the disk: it stages its
// changes in memory (reads see them at once) and hands them over; a writer commits them to the file.
class StoreWriter {
public:
    virtual ~StoreWriter() = default;
    // Something was handed over.
    virtual void Wake() = 0;
    // Returns once everything handed over so far has been written, or has failed.
    virtual void Drain() = 0;
    // The main loop's turn, once a frame.
    virtual void Pump() {}
};

// Writes at once, inside the hand-over (tools, tests, and a store with no writer set).
class ImmediateStoreWriter final : public StoreWriter {
public:
    explicit ImmediateStoreWriter(SettingsStore& store) : m_Store(store) {}
    void Wake() override;
    void Drain() override;

private:
    SettingsStore& m_Store;
};

// Writes on the main loop, once a frame after the frame's work (a platform without threads).
class MainLoopStoreWriter final : public StoreWriter {
public:
    explicit MainLoopStoreWriter(SettingsStore& store) : m_Store(store) {}
    void Wake() override {}
    void Drain() override;
    void Pump() override;

private:
    SettingsStore& m_Store;
};

// Writes on a thread of its own: the frame only hands over.
class ThreadStoreWriter final : public StoreWriter {
public:
    explicit ThreadStoreWriter(SettingsStore& store);
    ~ThreadStoreWriter() override;
    ThreadStoreWriter(const ThreadStoreWriter&) = delete;
    ThreadStoreWriter& operator=(const ThreadStoreWriter&) = delete;
    void Wake() override;
    void Drain() override;

private:
    void Run();

    SettingsStore& m_Store;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::uint64_t m_Woken = 0;
    std::uint64_t m_Done = 0;
    bool m_Stop = false;
    // Last: starts once everything above is ready.
    std::unique_ptr<struct ThreadHolder> m_Thread;
};

// The persistent key-value settings: ints and strings in one SQLite file (WAL, synchronous=NORMAL).
//
// Every key is also held in memory, read from the file once at open: reads never touch the disk and never
// fail. Set/Delete write through and throw StorageError when the write fails (nothing changes then).
// Commit() is the game's way to write: several keys in one transaction, never throws, and when the write
// fails the values stay in memory (reads see them) and are written with the next Commit() or SavePoint().
//
// Commit() and the Stage functions hand the writes to a StoreWriter (SetWriter; writing at once until one
// is set): the frame never touches the file and, once a key has been written before, hands over without
// allocating. Checkpoints run at save points (Flush, SavePoint) and, on the writer, whenever the WAL has
// grown past WAL_BOUND_BYTES, so the log stays small however long the game runs between save points.
// The store's functions are called from one thread (the game's); only the writer's work runs elsewhere.
// One store object per file.
class SettingsStore {
public:
    // How long a write waits for another connection's lock before it fails.
    static constexpr int WRITE_BUSY_TIMEOUT_MS = 50;
    // Opening and save points may wait longer: no frame is running.
    static constexpr int OPEN_BUSY_TIMEOUT_MS = 1000;
    static constexpr int WAL_CHECKPOINT_PAGES = 10000;
    // The writer checkpoints (and truncates) the WAL once it holds more than this.
    static constexpr std::int64_t WAL_BOUND_BYTES = 1 << 20;

    // $XDG_DATA_HOME/tarnwick, else $HOME/.local/share/tarnwick. Throws StorageError when neither is set.
    static std::filesystem::path DefaultDataDir();

    // Creates the directories and the file when missing. Never empties or recreates an existing file:
    // one that is not a database, is corrupt or cannot be read throws StorageError and is left as it was.
    // readOnly opens the file without ever writing it (as a write-protected file is opened).
    explicit SettingsStore(std::filesystem::path dbFile, bool readOnly = false);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The store the game runs on, which always opens: a damaged file is moved aside whole (with its -wal
    // and -shm) under a name with the UTC time and a fresh store starts; a read-only file is read and then
    // kept in memory only. A file that exists (or once held settings, SAVED_MARKER_SUFFIX) but cannot be
    // opened now (a lock held by another program, a full disk, an I/O error) gives an unreachable store:
    // empty, in memory only, never written, to be opened again later (IsUnreachable); where no save was
    // ever stored, one that cannot be opened gives an empty store in memory only. A store that opens empty
    // where settings were stored before is moved aside whole and a fresh one starts. Each of these but the
    // unreachable one leaves a notice. Nothing is ever deleted. busyTimeoutMs: how long a lock held by
    // another connection is waited out. retry: a retry of an unreachable store, which logs only when the
    // outcome changes.
    static std::unique_ptr<SettingsStore> OpenForGame(const std::filesystem::path& dbFile,
                                                      int busyTimeoutMs = OPEN_BUSY_TIMEOUT_MS,
                                                      bool retry = false);
    // Beside a store of the game's that has held settings at a save point: a later store that opens empty
    // or is missing lost them. Written once, by the first save point with something stored.
    static constexpr std::string_view SAVED_MARKER_SUFFIX = ".saved";
    static std::filesystem::path SavedMarkerOf(const std::filesystem::path& dbFile);

    // A key stored with the other kind reads as the default, as with the usual engine preferences.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    // The same without a copy: the view holds until the key is next written or deleted.
    std::string_view GetStringView(std::string_view key, std::string_view defaultValue = "") const;
    // The value as stored, whichever kind it is; nothing when the key is absent or holds an integer
    // beyond 32 bits (dumps and tools).
    std::optional<std::variant<int, std::string>> Get(std::string_view key) const;
    // The value as stored with integers at full width; nothing when absent.
    std::optional<std::variant<std::int64_t, std::string>> GetWide(std::string_view key) const;
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Sorted bytewise, for dumps.
    std::vector<std::string> Keys() const;

    // Writes these changes together in one transaction, with every change still waiting from an earlier
    // failure. Never throws. The values are in memory at once; false when they could not be written (the
    // reason is logged and a SaveFailed notice left at the start of a run of failures). While writes are
    // failing, later commits only add to memory, so a held lock does not stall frame after frame; the
    // next SavePoint() tries again.
    bool Commit(std::span<const StoreChange> changes) noexcept;
    // The same without building changes: stage keys one by one, then hand them over together with
    // CommitStaged(), as one transaction. Staging a key written before allocates nothing.
    void StageInt(std::string_view key, int value) noexcept;
    void StageString(std::string_view key, std::string_view value) noexcept;
    void StageDelete(std::string_view key) noexcept;
    bool CommitStaged() noexcept;
    // Who writes from now on (the store keeps it; it is drained and dropped before the store closes).
    void SetWriter(std::unique_ptr<StoreWriter> writer);
    StoreWriter& Writer() { return *m_Writer; }
    // The writer's work: writes everything handed over and not yet written, in one transaction, and
    // checkpoints a WAL past its bound. False when something is still only in memory.
    bool WriteHandedOver() noexcept;
    // WAL checkpoints the writer ran because the WAL passed its bound (tests, measurements).
    int BoundCheckpoints() const;
    // The last write failed, and nothing has been written since.
    bool IsFailing() const;
    // A save point: writes whatever is still waiting, then makes the store durable against power loss.
    // Never throws; false when something is still only in memory.
    bool SavePoint() noexcept;
    // Keys written in memory but not yet in the file.
    bool HasUnsavedChanges() const;
    // True when this run can never write the file (read-only, or not opened); everything stays in memory.
    bool IsDetached() const { return m_Db == nullptr; }
    bool IsReadOnly() const { return m_ReadOnly; }
    // The file holds the player's settings but could not be opened (OpenForGame): nothing of it is in
    // memory, and this store must not stand in for it; open the file again later.
    bool IsUnreachable() const { return m_Unreachable.has_value(); }
    // Why, while IsUnreachable(): Locked, Full or Other.
    StorageError::Kind UnreachableKind() const { return m_Unreachable.value_or(StorageError::Kind::Other); }
    // How many transactions reached the file (a lone key is one), for telling what went in together.
    std::uint64_t TransactionsWritten() const {
        return m_TransactionsWritten.load(std::memory_order_relaxed);
    }
    // The notices left since the last call, oldest first.
    std::vector<StoreNotice> TakeNotices();
    // Where a damaged store, or an empty one where settings had been stored, was moved to when this one
    // was opened; empty otherwise.
    const std::filesystem::path& DamagedCopy() const { return m_DamagedCopy; }

    // Durable against power loss: a full WAL checkpoint under synchronous=FULL (the WAL is fsynced,
    // copied into the database file, which is fsynced), then back to NORMAL. The first call also fsyncs
    // the directory, because SQLite does not sync the directory entry of a newly created database file.
    // Throws StorageError when another connection keeps the checkpoint from completing.
    void Flush();

    // PRAGMA integrity_check says "ok".
    bool IntegrityOk();

    // Caps the file at this many pages, as a full disk would (tests; 0 restores SQLite's default).
    void LimitPages(int pages);

    const std::filesystem::path& File() const { return m_File; }

private:
    struct DatabaseCloser {
        void operator()(sqlite3* db) const;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    // One stored row as read: an int row, a string row, or a row whose value does not match its kind
    // (only Get() shows it, as text).
    struct Row {
        enum class Kind { Int, String, Mismatched } kind = Kind::String;
        std::int64_t number = 0;
        BlockString text;
    };
    // On the block lists, like the slots below: a key stored for the first time in play (a new plot's crops)
    // takes its room from there.
    using Rows = std::map<BlockString, Row, std::less<>, BlockAllocator<std::pair<const BlockString, Row>>>;

    struct DetachedTag {};
    SettingsStore(std::filesystem::path dbFile, DetachedTag);
    struct OpenOptions {
        bool readOnly = false;
        // Throw an Emptied StorageError, before anything is written, when the file holds no settings.
        bool refuseEmpty = false;
        int busyTimeoutMs = OPEN_BUSY_TIMEOUT_MS;
    };
    SettingsStore(std::filesystem::path dbFile, const OpenOptions& options);
    // The marker, once the store holds something at a save point (m_DbMutex held).
    void WriteSavedMarker() noexcept;

    [[noreturn]] void Fail(std::string_view what, int code) const;
    // keep: the statement lives as long as the store and is reused for every call.
    StatementPtr Prepare(std::string_view sql, bool keep = false);
    void Execute(std::string_view sql);
    void LoadRows();
    // Writes the changes in one transaction (a lone change without BEGIN/COMMIT); throws, rolls back.
    void WriteChanges(std::span<const StoreChange> changes);
    void WriteOne(const StoreChange& change);
    // One change written at once (SetInt, SetString, DeleteKey), and any older value of the key still
    // waiting for the writer dropped, so that it cannot come after it.
    void WriteNow(const StoreChange& change);
    static void Apply(Rows& rows, const StoreChange& change);
    void Notice(StoreNotice notice);
    bool WritePending(bool atSavePoint) noexcept;
    void ApplyInt(std::string_view key, int value);
    void ApplyString(std::string_view key, std::string_view value);
    void ApplyDelete(std::string_view key);
    // The slot of a key, made the first time the key is staged.
    std::size_t SlotOf(std::string_view key);
    void CheckpointPastBound();

    std::filesystem::path m_File;
    std::unique_ptr<sqlite3, DatabaseCloser> m_Db;
    StatementPtr m_Put;
    StatementPtr m_Delete;
    StatementPtr m_DeleteAll;
    StatementPtr m_Begin;
    StatementPtr m_Commit;
    std::atomic<std::uint64_t> m_TransactionsWritten{0};
    StatementPtr m_Rollback;
    Rows m_Rows;
    // One per key ever staged. The staged value is the game thread's own; CommitStaged() copies it to the
    // handed-over value, which the writer copies out under m_Mutex.
    struct Slot {
        BlockString key;
        bool staged = false;
        bool stagedErase = false;
        bool stagedIsInt = false;
        int stagedNumber = 0;
        BlockString stagedText;
        // Handed over, not yet written (under m_Mutex).
        bool dirty = false;
        bool erase = false;
        bool isInt = false;
        int number = 0;
        BlockString text;
    };
    // The key's slot, marked staged for the next CommitStaged(); the caller sets the staged value.
    Slot& StagedSlot(std::string_view key);
    // A deque: a new key's slot never moves the others.
    std::deque<Slot, BlockAllocator<Slot>> m_Slots;
    std::map<BlockString, std::size_t, std::less<>, BlockAllocator<std::pair<const BlockString, std::size_t>>>
        m_SlotOf;
    BlockVector<std::size_t> m_StagedSlots;
    // The writer's copy of one batch, reused (under m_DbMutex).
    std::vector<StoreChange> m_Batch;
    std::vector<std::size_t> m_BatchSlots;
    // m_Mutex guards the handed-over values, the notices and the failing state; m_DbMutex the connection.
    mutable std::mutex m_Mutex;
    std::mutex m_DbMutex;
    std::size_t m_Dirty = 0;
    bool m_Writing = false;
    int m_BoundCheckpoints = 0;
    std::unique_ptr<StoreWriter> m_Writer;
    std::vector<StoreNotice> m_Notices;
    std::filesystem::path m_DamagedCopy;
    bool m_Failing = false;
    bool m_ReadOnly = false;
    bool m_DirectorySynced = false;
    int m_SavePoints = 0;
    std::optional<StorageError::Kind> m_Unreachable;
    // The game's store writes SAVED_MARKER_SUFFIX beside itself; true once it is there.
    bool m_KeepsMarker = false;
    bool m_MarkerWritten = false;
};

} // namespace tw
