#pragma once

#include <filesystem>

namespace tw {

// Keeps a second copy of the game off a data directory: an advisory lock on "tarnwick.lock" in it,
// held while this object lives and dropped by the system when the process ends in any way, a kill
// included. The file itself stays; it holds the owner's process id for whoever looks.
class DataDirLock {
public:
    static constexpr const char* FILE_NAME = "tarnwick.lock";

    // Throws DataDirInUse when another process holds the directory, StorageError when the lock file
    // cannot be made for another reason than a folder this run may not write (that one plays on
    // read-only, holding the lock file only when there is one).
    explicit DataDirLock(const std::filesystem::path& dataDir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // The folder could not be written: nothing this run does is stored there.
    bool ReadOnly() const { return m_ReadOnly; }

private:
    int m_Fd = -1;
    bool m_ReadOnly = false;
};

} // namespace tw
