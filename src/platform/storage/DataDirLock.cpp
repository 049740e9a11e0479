#include "platform/storage/DataDirLock.h"

#include "platform/storage/SettingsStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace tw {

DataDirLock::DataDirLock(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / FILE_NAME;
    m_Fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_Fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        // A folder this run cannot write: the game plays on read-only, and no copy of it can change
        // anything there either. An existing lock file is still taken, read-only, so two copies still see
        // each other.
        m_ReadOnly = true;
        m_Fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_Fd < 0) {
            return;
        }
    } else if (m_Fd < 0) {
        throw StorageError("lock file " + file.string() + ": " + std::strerror(errno));
    }
    if (::flock(m_Fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_Fd);
        m_Fd = -1;
        if (error == EWOULDBLOCK) {
            throw DataDirInUse("another copy of the game is already running on " + dataDir.string());
        }
        throw StorageError("lock file " + file.string() + ": " + std::strerror(error));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (!m_ReadOnly && ::ftruncate(m_Fd, 0) == 0) {
        // Only a note for people; the lock is what counts.
        [[maybe_unused]] const ssize_t written = ::write(m_Fd, pid.data(), pid.size());
    }
}

DataDirLock::~DataDirLock() {
    if (m_Fd >= 0) {
        ::close(m_Fd);
    }
}

} // namespace tw
