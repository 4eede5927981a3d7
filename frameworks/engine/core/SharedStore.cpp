/*
 * Rewrites a store as one locked cycle: rewriteSharedStore takes a StoreLock on the folder, reads
 * the current bytes, lets the merge decide, applies the edit and then removes the files taken in.
 * Failures travel through errno, which is why it is saved around calls that could overwrite it.
 * The lock lasts until the function returns, so the merge callback runs under it and must not
 * rewrite a store in the same folder.
 */
#include "core/SharedStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/AtomicFile.h"
#include "core/Log.h"

namespace ge {

namespace {

// "a/b.db" gives "a", "/b.db" gives "/", and a bare "b.db" gives ".".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

StoreLock::StoreLock(const std::string& storePath, double waitSeconds) {
    const std::string folder = folderOf(storePath);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    auto pause = std::chrono::microseconds(200);
    // The deadline is checked only after a failed try, so a wait of 0 still makes one attempt. The
    // pause doubles from 200 microseconds and settles at 12.8 milliseconds, since 6.4 is still
    // under the limit of 10.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            const int error = errno == EWOULDBLOCK ? EBUSY : errno;
            ::close(fd);
            errno = error;
            return;
        }
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(10)) pause *= 2;
    }
    _fd = fd;
}

StoreLock::~StoreLock() {
    if (_fd >= 0) ::close(_fd);  // ends the lock
}

bool rewriteSharedStore(const std::string& path,
                        const std::function<MergedStore(const std::optional<std::string>& current)>& merge,
                        unsigned permissions, double waitSeconds) {
    StoreLock lock(path, waitSeconds);
    if (!lock.held()) {
        const int error = errno;
        // A caller that only tries says itself what it does instead.
        if (waitSeconds > 0 || error != EBUSY) {
            log("ge: cannot lock the store %s against other writers: %s", path.c_str(), std::strerror(error));
        }
        errno = error;
        return false;
    }
    std::optional<std::string> current = readStoreFile(path);
    // Only a missing file may reach the merge as nullopt.
    if (!current && errno != ENOENT) return false;  // what it holds would be lost
    const MergedStore merged = merge(current);
    bool done = false;
    switch (merged.edit) {
        case MergedStore::Edit::Keep:
            done = true;
            break;
        case MergedStore::Edit::Remove:
            // A file that is already gone counts as removed.
            done = ::unlink(path.c_str()) == 0 || errno == ENOENT;
            break;
        case MergedStore::Edit::Write:
            done = writeFileAtomically(path, merged.bytes, permissions);
            break;
    }
    if (done) {
        // Runs after Keep too; after a failed edit these files stay, so their changes can be
        // merged later.
        for (const std::string& taken : merged.takenIn) ::unlink(taken.c_str());
    }
    return done;
}

std::optional<std::string> readStoreFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        if (n == 0) break;
        // A read may return fewer bytes than asked; only 0 marks the end.
        bytes.append(buffer, static_cast<size_t>(n));
    }
    // Every step of a store's rewrite is checked, this one too.
    if (::close(fd) != 0) return std::nullopt;
    return bytes;
}

// Joins device, inode, size and modification time. Nanoseconds are not zero-padded: 100 s and 5 ns
// end in "100.5", so compare stamps for equality only, not as times. A failed stat for whatever
// reason also gives "".
std::string fileChangeStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace ge
