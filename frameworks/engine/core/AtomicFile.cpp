#include "core/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace ge {

namespace {

// Temporary files are named `<target>.ge-tmp` (the commit's link) or
// `<target>.ge-tmp-XXXXXXXX` (where the file system has no unnamed files, or
// another writer holds the first name); no other program's file is taken
// for one of ours.
constexpr char kTemporaryMark[] = ".ge-tmp";
constexpr size_t kSuffixLength = 8;

// How deep the start's sweep goes below the folder it is given.
constexpr int kSweepDepth = 16;

// Set by tests only: writers take named temporaries, as on a file system
// without unnamed files.
std::atomic<bool> g_namedTemporariesOnly{false};

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a folder entry carries one of our temporary names:
// `<target>.ge-tmp` or `<target>.ge-tmp-XXXXXXXX`.
bool isTemporaryName(const char* name) {
    const size_t length = std::strlen(name);
    const size_t mark = sizeof kTemporaryMark - 1;
    const char* plain = length > mark ? name + length - mark : nullptr;
    if (plain && std::strcmp(plain, kTemporaryMark) == 0) return true;
    if (length <= mark + 1 + kSuffixLength) return false;
    const char* suffix = name + length - kSuffixLength;
    if (std::strncmp(suffix - 1 - mark, kTemporaryMark, mark) != 0 || suffix[-1] != '-') return false;
    for (size_t i = 0; i < kSuffixLength; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(suffix[i]))) return false;
    }
    return true;
}

// Removes a temporary left by a writer that died before its rename: a
// regular file of this user whose lock can be taken (a live writer holds its
// temporary locked from before the file carries a name until the rename).
// Opened without blocking, never through a link, and removed only while it
// is still the file that was checked, with the lock held, so that a writer
// that locks it after that sees it has no name any more.
void removeIfAbandoned(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
        ::unlinkat(folder, name, 0);
    }
    ::close(fd);
}

// Whether `path` (no trailing slash) is swept for the first time in this
// process; marks it swept.
bool firstSweepOf(const std::string& path) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    std::lock_guard<std::mutex> lock(mutex);
    return swept.insert(path).second;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Sweeps the open folder `folder` (named `path`); with `depth` left, the
// folders below it too, entered without following links.
void sweepFolder(int folder, const std::string& path, int depth) {
    const int listing = ::dup(folder);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries && listing >= 0) ::close(listing);
    std::vector<std::string> below;
    while (entries) {
        const dirent* entry = ::readdir(entries);
        if (!entry) break;
        if (isTemporaryName(entry->d_name)) {
            removeIfAbandoned(folder, entry->d_name);
        } else if (depth > 0 && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) &&
                   std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            below.emplace_back(entry->d_name);
        }
    }
    if (entries) ::closedir(entries);
    for (const std::string& name : below) {
        const int child = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (child < 0) continue;  // not a folder, or a link
        const std::string childPath = path == "/" ? "/" + name : path + "/" + name;
        firstSweepOf(childPath);
        sweepFolder(child, childPath, depth - 1);
        ::close(child);
    }
}

}  // namespace

// The first writer into a folder in this process removes what killed
// writers left there (so the next start after a kill cleans up).
void removeAbandonedTemporaries(const std::string& folderPath) {
    const std::string path = withoutTrailingSlashes(folderPath);
    if (path.empty() || !firstSweepOf(path)) return;
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (folder < 0) return;
    sweepFolder(folder, path, 0);
    ::close(folder);
}

void removeAbandonedTemporariesBelow(const std::string& folderPath) {
    const std::string path = withoutTrailingSlashes(folderPath);
    if (path.empty()) return;
    firstSweepOf(path);
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (folder < 0) return;
    sweepFolder(folder, path, kSweepDepth);
    ::close(folder);
}

void useNamedTemporariesOnlyForTesting(bool namedOnly) { g_namedTemporariesOnly = namedOnly; }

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
    if (!g_namedTemporariesOnly) {
        _fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            _error = errno;
            return;
        }
        // Held until the rename (through a second descriptor once the first
        // is closed): a locked temporary is a live writer's, never removed.
        if (_fd >= 0) ::flock(_fd, LOCK_EX | LOCK_NB);
    }
    for (int attempt = 0; attempt < 100 && _fd < 0; ++attempt) {
        _namedTemporary = uniqueTemporaryName(_path);
        _fd = ::open(_namedTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (_fd < 0) {
            if (errno != EEXIST) break;
            continue;
        }
        // A named file is unlocked for a moment after its creation: a sweep
        // may take its lock first and remove it. The sweep removes it with
        // the lock held, so once the writer has the lock, a file that still
        // has its name is the writer's for good; one without, a new name.
        struct stat opened {};
        int locked = -1;
        while ((locked = ::flock(_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked == 0 && ::fstat(_fd, &opened) == 0 && opened.st_nlink > 0) break;
        ::close(_fd);
        _fd = -1;
        errno = EEXIST;
    }
    if (_fd < 0) {
        _error = errno;
        _namedTemporary.clear();
        return;
    }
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
                removeIfAbandoned(folderFd, candidate.c_str() + candidate.rfind('/') + 1);
                ::close(folderFd);
                if (::access(candidate.c_str(), F_OK) != 0) continue;
            }
        }
        candidate = uniqueTemporaryName(_path);
    }
    return false;
}

bool AtomicFileWriter::prepareToName(std::string* temporary) {
    if (_fd < 0) {
        errno = _error ? _error : EBADF;
        return false;
    }
    if (_stream && !_error && (std::fflush(_stream) != 0 || std::ferror(_stream))) _error = errno ? errno : EIO;
    if (!_error && ::fsync(_fd) != 0) _error = errno;
    if (!_error && !linkUnderTemporaryName(temporary)) _error = errno;
    // The lock stays on the file until it has its name, through a second descriptor.
    if (!_error) _lockFd = ::fcntl(_fd, F_DUPFD_CLOEXEC, 0);
    // The close reports what a delayed write could not store.
    const int closed = _stream ? std::fclose(_stream) : ::close(_fd);
    if (closed != 0 && !_error) _error = errno;
    _stream = nullptr;
    _fd = -1;
    return _error == 0 || failCommit();
}

// Always false: the writer is discarded and errno tells why.
bool AtomicFileWriter::failCommit() {
    const int error = _error;
    discard();
    errno = error;
    return false;
}

// The new name itself is durable once the folder is synced.
void AtomicFileWriter::syncFolder() {
    _namedTemporary.clear();
    releaseLock();
    const int folder = ::open(folderOf(_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

bool AtomicFileWriter::commit() {
    std::string temporary;
    if (!prepareToName(&temporary)) return false;
    if (::rename(temporary.c_str(), _path.c_str()) != 0) {
        _error = errno;
        return failCommit();
    }
    syncFolder();
    return true;
}

bool AtomicFileWriter::commitUnderFreeName(const std::function<std::string(unsigned)>& candidate, unsigned attempts,
                                           std::string* taken) {
    std::string temporary;
    if (!prepareToName(&temporary)) return false;
    errno = EEXIST;
    for (unsigned attempt = 0; attempt < attempts; ++attempt) {
        const std::string name = candidate(attempt);
        // Neither step follows a link at `name` or replaces what is there.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            *taken = name;
            syncFolder();
            return true;
        }
        if (errno == EEXIST) continue;
        // A file system without the exclusive rename: a link is exclusive too.
        if (errno != EINVAL && errno != ENOSYS) break;
        if (::link(temporary.c_str(), name.c_str()) == 0) {
            ::unlink(temporary.c_str());
            *taken = name;
            syncFolder();
            return true;
        }
        if (errno != EEXIST) break;
    }
    _error = errno;
    return failCommit();
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, unsigned permissions) {
    AtomicFileWriter writer(path, permissions);
    writer.write(bytes.data(), bytes.size());
    return writer.commit();  // fails, with errno set, after a failed write too
}

}  // namespace ge
