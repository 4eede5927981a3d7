#include "network/StorageFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "core/FileUtils.h"
#include "core/Log.h"

#include <cerrno>
#include <cstring>

namespace ge::network {

StorageLock::StorageLock(const std::string& storagePath) : _path(storagePath) {
    while (_path.size() > 1 && _path.back() == '/') _path.pop_back();
    _path += ".ge-update-lock";
}

StorageLock::~StorageLock() { unlock(); }

StorageLock::StorageLock(StorageLock&& other) noexcept : _path(std::move(other._path)), _fd(other._fd) { other._fd = -1; }

StorageLock& StorageLock::operator=(StorageLock&& other) noexcept {
    if (this != &other) {
        unlock();
        _path = std::move(other._path);
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

bool StorageLock::tryLock() {
    if (_fd >= 0) return true;
    const int fd = ::open(_path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ge::log("ge: cannot open the update lock %s: %s", _path.c_str(), std::strerror(errno));
        return false;
    }
    // Another open file description, even in this process, holds it apart.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    _fd = fd;
    return true;
}

void StorageLock::unlock() {
    if (_fd < 0) return;
    ::close(_fd);  // ends the lock
    _fd = -1;
}

std::string fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::string checkedStorageFolder(const FileUtils& files, const std::string& requested, const char* owner) {
    const std::string full = files.checkedWritablePath(requested);  // logs a path outside
    if (full.empty()) return "";
    std::error_code ec;
    if (std::filesystem::equivalent(full, files.getWritablePath(), ec)) {
        ge::log("%s : refused the storage folder %s: it is the writable folder itself\n", owner, requested.c_str());
        return "";
    }
    return full.back() == '/' ? full : full + '/';
}

}  // namespace ge::network
