#include "core/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <utility>

namespace ge {

namespace {

// Temporary files are named `<target>.ge-tmp` (the commit's link) or
// `<target>.ge-tmp-XXXXXXXX` (where the file system has no unnamed files, or
// another writer holds the first name); no other program's file is taken
// for one of ours.
constexpr char kTemporaryMark[] = ".ge-tmp";
constexpr size_t kSuffixLength = 8;

// A uniquely named temporary younger than this may be a writer's that has
// not locked it yet (it is created, then locked).
constexpr time_t kFreshTemporarySeconds = 10;

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a folder entry carries one of our temporary names; `unique` tells
// the `-XXXXXXXX` form.
bool isTemporaryName(const char* name, bool* unique) {
    const size_t length = std::strlen(name);
    const size_t mark = sizeof kTemporaryMark - 1;
    const char* plain = length > mark ? name + length - mark : nullptr;
    if (plain && std::strcmp(plain, kTemporaryMark) == 0) {
        *unique = false;
        return true;
    }
    if (length <= mark + 1 + kSuffixLength) return false;
    const char* suffix = name + length - kSuffixLength;
    if (std::strncmp(suffix - 1 - mark, kTemporaryMark, mark) != 0 || suffix[-1] != '-') return false;
    for (size_t i = 0; i < kSuffixLength; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(suffix[i]))) return false;
    }
    *unique = true;
    return true;
}

// Removes a temporary left by a writer that died before its rename: a
// regular file of this user that no live writer holds (a writer keeps its
// temporary locked until the rename). Opened without blocking, never through
// a link, and removed only while it is still the file that was checked.
void removeIfAbandoned(int folder, const char* name, bool unique) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        (!unique || time(nullptr) - opened.st_mtime > kFreshTemporarySeconds) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
        ::unlinkat(folder, name, 0);
    }
    ::close(fd);
}

}  // namespace

// The first writer into a folder in this process removes what killed
// writers left there (so the next start after a kill cleans up).
void removeAbandonedTemporaries(const std::string& folderPath) {
    std::string path = folderPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return;
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!swept.insert(path).second) return;
    }
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (folder < 0) return;
    const int listing = ::dup(folder);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries && listing >= 0) ::close(listing);
    while (entries) {
        const dirent* entry = ::readdir(entries);
        if (!entry) break;
        bool unique = false;
        if (isTemporaryName(entry->d_name, &unique)) removeIfAbandoned(folder, entry->d_name, unique);
    }
    if (entries) ::closedir(entries);
    ::close(folder);
}

namespace {

std::string randomSuffix() {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[8] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        const unsigned long mix = static_cast<unsigned long>(getpid()) * 2654435761u + ++counter + time(nullptr);
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (i * 5));
    }
    std::string suffix;
    for (unsigned char byte : bytes) suffix += kAlphabet[byte % (sizeof kAlphabet - 1)];
    return suffix;
}

std::string uniqueTemporaryName(const std::string& target) {
    return target + kTemporaryMark + "-" + randomSuffix();
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path, unsigned permissions) : _path(std::move(path)) {
    const mode_t mode = static_cast<mode_t>(permissions);
    const std::string folder = folderOf(_path);
    removeAbandonedTemporaries(folder);
    _fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        _error = errno;
        return;
    }
    for (int attempt = 0; attempt < 100 && _fd < 0; ++attempt) {
        _namedTemporary = uniqueTemporaryName(_path);
        _fd = ::open(_namedTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (_fd < 0 && errno != EEXIST) break;
    }
    if (_fd < 0) {
        _error = errno;
        _namedTemporary.clear();
        return;
    }
    // Held until the rename (through a second descriptor once the first is
    // closed): a locked temporary is a live writer's, never removed.
    ::flock(_fd, LOCK_EX | LOCK_NB);
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard() {
    if (_stream) {
        std::fclose(_stream);
    } else if (_fd >= 0) {
        ::close(_fd);
    }
    _stream = nullptr;
    _fd = -1;
    if (!_namedTemporary.empty()) ::unlink(_namedTemporary.c_str());
    _namedTemporary.clear();
    releaseLock();
}

void AtomicFileWriter::releaseLock() {
    if (_lockFd >= 0) ::close(_lockFd);
    _lockFd = -1;
}

bool AtomicFileWriter::write(const void* bytes, size_t size) {
    if (_fd < 0) return false;
    if (_error) return false;
    if (_stream) {
        if (std::fwrite(bytes, 1, size, _stream) != size) _error = errno ? errno : EIO;
        return _error == 0;
    }
    const char* data = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(_fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            _error = errno;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

FILE* AtomicFileWriter::stream() {
    if (_fd < 0) return nullptr;
    if (!_stream) {
        _stream = ::fdopen(_fd, "wb");
        if (!_stream) _error = errno;
    }
    return _stream;
}

// An unnamed file is linked as `<target>.ge-tmp`; one a killed writer left
// there is removed first, and while a live writer of the same target holds
// that name a unique one is taken.
bool AtomicFileWriter::linkUnderTemporaryName(std::string* temporary) {
    if (!_namedTemporary.empty()) {
        *temporary = _namedTemporary;
        return true;
    }
    const std::string procPath = "/proc/self/fd/" + std::to_string(_fd);
    std::string candidate = _path + kTemporaryMark;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Without /proc, a process with the capability can link the descriptor itself.
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && ::linkat(_fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0)) {
            *temporary = candidate;
            _namedTemporary = candidate;  // removed if a later step fails
            return true;
        }
        if (errno != EEXIST) return false;
        if (attempt == 0) {
            const std::string folder = folderOf(_path);
            const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
            if (folderFd >= 0) {
                removeIfAbandoned(folderFd, candidate.c_str() + candidate.rfind('/') + 1, false);
                ::close(folderFd);
                if (::access(candidate.c_str(), F_OK) != 0) continue;
            }
        }
        candidate = uniqueTemporaryName(_path);
    }
    return false;
}

bool AtomicFileWriter::commit() {
    if (_fd < 0) {
        errno = _error ? _error : EBADF;
        return false;
    }
    if (_stream && !_error && (std::fflush(_stream) != 0 || std::ferror(_stream))) _error = errno ? errno : EIO;
    if (!_error && ::fsync(_fd) != 0) _error = errno;
    std::string temporary;
    if (!_error && !linkUnderTemporaryName(&temporary)) _error = errno;
    // The lock stays on the file until the rename, through a second descriptor.
    if (!_error) _lockFd = ::fcntl(_fd, F_DUPFD_CLOEXEC, 0);
    // The close reports what a delayed write could not store.
    const int closed = _stream ? std::fclose(_stream) : ::close(_fd);
    if (closed != 0 && !_error) _error = errno;
    _stream = nullptr;
    _fd = -1;
    if (!_error && ::rename(temporary.c_str(), _path.c_str()) != 0) _error = errno;
    if (_error) {
        const int error = _error;
        discard();
        errno = error;
        return false;
    }
    _namedTemporary.clear();
    releaseLock();
    // The rename itself is durable once the folder is synced.
    int folder = ::open(folderOf(_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned permissions) {
    AtomicFileWriter writer(path, permissions);
    writer.write(bytes.data(), bytes.size());
    return writer.commit();  // fails, with errno set, after a failed write too
}

}  // namespace ge
