/*
 * Takes and drops an exclusive flock that keeps two updates off one storage folder, and vets the
 * folder a caller asks for. The holder's whole state is one descriptor: 0 or more means locked, -1
 * means not. Both ways of locking open the lock file first and store the descriptor only once
 * flock has succeeded, so a failed attempt leaves the holder unlocked.
 */
#include "network/StorageFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "core/FileIdentity.h"
#include "core/FileUtils.h"
#include "core/Log.h"

#include <cerrno>
#include <cstring>

namespace ge::network {

StorageLock::StorageLock(const std::string& storagePath) : _storagePath(storagePath) {}

StorageLock::~StorageLock() { unlock(); }

StorageLock::StorageLock(StorageLock&& other) noexcept
    : _storagePath(std::move(other._storagePath)), _fd(other._fd) {
    // Leaves the source unlocked, so its destructor cannot close the descriptor that now belongs
    // here.
    other._fd = -1;
}

StorageLock& StorageLock::operator=(StorageLock&& other) noexcept {
    if (this != &other) {
        // A lock held so far is given up first; overwriting the descriptor would leave that folder
        // locked with nobody to free it.
        unlock();
        _storagePath = std::move(other._storagePath);
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

int StorageLock::openLockFile() {
    // Named at each attempt from what the folder is now: a folder made or
    // linked since is resolved too.
    std::string folder = _storagePath;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // "/data/dl/" is trimmed to "/data/dl", so the name is built beside the folder and not inside
    // it.
    const std::string path = fileIdentity(folder) + ".ge-update-lock";
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A lock file made earlier can be locked on a folder that has since
    // become read-only.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // No O_CREAT here, so this succeeds only where the file already exists.
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) ge::log("ge: cannot open the update lock %s: %s", path.c_str(), std::strerror(errno));
    return fd;
}

StorageLock::Outcome StorageLock::tryLock() {
    if (_fd >= 0) return Outcome::Held;
    const int fd = openLockFile();
    if (fd < 0) return Outcome::CannotWrite;
    // Another open file description, even in this process, holds it apart.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Outcome::Busy;
    }
    _fd = fd;
    return Outcome::Held;
}

StorageLock::Outcome StorageLock::lock() {
    if (_fd >= 0) return Outcome::Held;
    const int fd = openLockFile();
    if (fd < 0) return Outcome::CannotWrite;
    int status = 0;
    // A signal can interrupt the wait; that is no failure, so it waits again.
    while ((status = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (status != 0) {
        ge::log("ge: cannot take the update lock of %s: %s", _storagePath.c_str(), std::strerror(errno));
        ::close(fd);
        return Outcome::CannotWrite;
    }
    _fd = fd;
    return Outcome::Held;
}

void StorageLock::unlock() {
    if (_fd < 0) return;
    ::close(_fd);  // ends the lock
    _fd = -1;
}

std::string checkedStorageFolder(const FileUtils& files, const std::string& requested, const char* owner) {
    const std::string full = files.checkedWritablePath(requested);  // logs a path outside
    if (full.empty()) return "";
    std::error_code ec;
    // Compares the folders themselves, not their spelling, so a link to the writable folder is
    // refused too. A folder not made yet yields false and passes.
    if (std::filesystem::equivalent(full, files.getWritablePath(), ec)) {
        ge::log("%s : refused the storage folder %s: it is the writable folder itself\n", owner, requested.c_str());
        return "";
    }
    return full.back() == '/' ? full : full + '/';
}

}  // namespace ge::network
