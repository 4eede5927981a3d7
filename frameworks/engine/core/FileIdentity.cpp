/*
 * Turns the spellings of a path into one comparable name. The system's `realpath` decides wherever
 * the path exists, and folding by text is used only for what does not exist.
 */
#include "core/FileIdentity.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "core/FileUtils.h"

namespace ge {

std::string fileIdentity(const std::string& name) {
    if (name.empty()) return "";
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files ? files->fullPathForFilename(name) : name;
    // `realpath` takes a C string and would stop at the zero byte, resolving a different, shorter
    // path.
    if (full.find('\0') != std::string::npos) return full;
    // The system's answer follows links, which folding ".." by text would get
    // wrong ("link/.." is the link target's parent).
    if (char* real = realpath(full.c_str(), nullptr)) {
        std::string resolved(real);
        free(real);
        return resolved;
    }
    std::string folded = std::filesystem::path(full).lexically_normal().string();
    // Normalising keeps a final slash, so "/a/b/" is cut to "/a/b"; "/" itself stays.
    if (folded.size() > 1 && folded.back() == '/') folded.pop_back();
    return folded.empty() ? full : folded;
}

// Compares whole components: "a/../b" matches, while "a..b" and "..." do not.
bool hasParentComponent(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

std::string resolvedPath(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return "";
    std::string path = name;
    if (path[0] != '/') {
        std::error_code error;
        const std::string base = std::filesystem::current_path(error).string();
        if (error || base.empty()) return "";
        path = base + "/" + path;
    }
    std::string missing;
    // Moves components from the end of `path` to `missing` until the rest exists. If only "/a"
    // exists, "/a/new/../f" collects "f", "../f", then "new/../f", and folds to "/a/f".
    for (;;) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        if (char* real = realpath(path.c_str(), nullptr)) {
            std::string resolved = real;
            free(real);
            if (missing.empty()) return resolved;
            // Nothing past the real part exists, so no link is among the
            // missing components: their "." and ".." fold by text.
            std::string folded = std::filesystem::path(resolved + "/" + missing).lexically_normal().string();
            if (folded.size() > 1 && folded.back() == '/') folded.pop_back();
            return folded;
        }
        struct stat st;
        // `errno` is tested before `lstat` can change it. If `lstat` finds an entry that
        // `realpath` could not resolve, it is a link leading nowhere.
        if (errno != ENOENT || lstat(path.c_str(), &st) == 0) return "";
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || path == "/") return "";
        const std::string last = path.substr(slash + 1);
        missing = missing.empty() ? last : last + "/" + missing;
        // Keeps the leading slash, so "/x" is shortened to "/" and not to an empty path.
        path.erase(slash == 0 ? 1 : slash);
    }
}

}  // namespace ge
