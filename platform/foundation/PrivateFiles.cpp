/*
 * Creates folders and reads, writes and removes files, reporting failure by return value; a failed
 * folder creation or file write is also logged. privateFolder() only builds a path, so the folder
 * itself has to be made with ensurePrivateFolder().
 */
#include "foundation/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/AtomicFile.h"
#include "core/FileUtils.h"
#include "core/Log.h"

namespace platform::files {

bool ensurePrivateFolder(const std::string& path) {
    if (path.empty()) return false;
    std::string partial;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        // Each prefix is made in turn, parents first: "/a/b" gives "", "/a" and "/a/b". The empty
        // one comes from the leading slash and is skipped.
        partial = path.substr(0, slash == std::string::npos ? path.size() : slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            ge::log("ge: cannot create the folder %s: %s", partial.c_str(), std::strerror(errno));
            return false;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    struct stat info {};
    // mkdir reports EEXIST for a plain file of that name too, so only this check tells that the
    // path is a folder. One that existed before keeps its mode.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writePrivateFile(const std::string& path, const std::string& bytes) {
    if (ge::writeFileAtomically(path, bytes, 0600)) return true;
    ge::log("ge: cannot write %s: %s", path.c_str(), std::strerror(errno));
    return false;
}

std::optional<std::string> readFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any byte arrived, so trying again loses nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string privateFolder(const std::string& name) {
    std::string root = ge::FileUtils::getInstance()->getWritablePath();
    if (!root.empty() && root.back() != '/') root.push_back('/');
    return root + name + "/";
}

}  // namespace platform::files
