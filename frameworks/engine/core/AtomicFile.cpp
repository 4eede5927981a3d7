#include "core/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

namespace ge {

namespace {

// A leftover temporary name older than this is no live writer's: a writer
// holds its name for one system call.
constexpr time_t kStaleTemporarySeconds = 10;

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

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

bool isStaleLeftover(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           time(nullptr) - info.st_ctime > kStaleTemporarySeconds;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path, unsigned permissions) : _path(std::move(path)) {
    const mode_t mode = static_cast<mode_t>(permissions);
    _fd = ::open(folderOf(_path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (_fd >= 0) return;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        _error = errno;
        return;
    }
    for (int attempt = 0; attempt < 100 && _fd < 0; ++attempt) {
        _namedTemporary = _path + ".tmp-" + randomSuffix();
        _fd = ::open(_namedTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (_fd < 0 && errno != EEXIST) break;
    }
    if (_fd < 0) {
        _error = errno;
        _namedTemporary.clear();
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

// An unnamed file is linked as `<target>.tmp` (or, while another writer
// of the same target holds that name, a unique one).
bool AtomicFileWriter::linkUnderTemporaryName(std::string* temporary) {
    if (!_namedTemporary.empty()) {
        *temporary = _namedTemporary;
        return true;
    }
    const std::string procPath = "/proc/self/fd/" + std::to_string(_fd);
    std::string candidate = _path + ".tmp";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Without /proc, a process with the capability can link the descriptor itself.
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && ::linkat(_fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0)) {
            *temporary = candidate;
            _namedTemporary = candidate;  // removed if a later step fails
            return true;
        }
        if (errno != EEXIST) return false;
        if (attempt == 0 && isStaleLeftover(candidate) && ::unlink(candidate.c_str()) == 0) continue;
        candidate = _path + ".tmp-" + randomSuffix();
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
