/*
 * Finds files for the engine under two folders: a resource root that relative paths are joined to,
 * and a writable folder. The default constructor settles both from process-wide settings, the
 * environment or the user's data home, and the setters replace them later. Both names are stored
 * absolute and ending with '/', so a look-up only has to append the relative part. Code that needs
 * a folder takes a copy through the locked getters, because another thread may be swapping the
 * name.
 */
#include "platform-linux/FileUtilsLinux.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileIdentity.h"
#include "core/GameFolder.h"
#include "core/Log.h"

namespace ge {
namespace {

// An empty path stays empty; adding the slash would turn it into "/", the root of the file system.
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Joins text only and folds nothing: from "/opt/game", "data" gives "/opt/game/data" and "" gives
// "/opt/game".
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    std::string base = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
    return path.empty() ? base : base + "/" + path;
}

// getenv returns null for an unset variable, which std::string cannot be built from. Unset and
// empty therefore look the same to callers.
std::string environment(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

std::string defaultWritablePath() {
    std::string dataHome = environment("XDG_DATA_HOME");
    if (dataHome.empty()) {
        std::string home = environment("HOME");
        if (home.empty()) return absolute("ge-client");
        dataHome = home + "/.local/share";
    }
    return dataHome + "/ge-client";
}

// The writable folder set for the whole process; "" where unset. The
// resource root is the game's folder (core/GameFolder.h).
std::mutex g_defaultsMutex;
std::string g_defaultWritablePath;

// The reference is bound before the lock is taken, but the copy that is returned is made while it
// is held.
std::string defaultFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    return folder;
}

void setDefaultFolder(std::string* folder, const std::string& path) {
    // Resolved now, so a later change of the current folder does not move the stored path.
    std::string absolutePath = path.empty() ? "" : absolute(path);
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    *folder = absolutePath;
}

// stat follows links, so a link to a regular file counts, while a folder or a dangling link does
// not.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// mkdir -p; true when the folder exists afterwards.
bool makeFolders(const std::string& path) {
    // The search starts at 1 to pass over the leading '/'. For "/a/b/" the loop makes "/a" and
    // then "/a/b". The results of mkdir are ignored because it also fails on folders that exist;
    // the final stat gives the answer.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0777);
    }
    mkdir(path.c_str(), 0777);
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

FileUtilsLinux::FileUtilsLinux() {
    const std::string root = gameFolder();
    std::string writable = defaultFolder(g_defaultWritablePath);
    if (writable.empty()) writable = environment("GE_WRITABLE_PATH");
    _resourceRoot = withTrailingSlash(absolute(root));
    _writablePath = writableFolderName(writable.empty() ? defaultWritablePath() : writable);
}

FileUtilsLinux::FileUtilsLinux(const std::string& resourceRoot, const std::string& writablePath)
    : _resourceRoot(withTrailingSlash(absolute(resourceRoot))), _writablePath(writableFolderName(writablePath)) {}

FileUtilsLinux::~FileUtilsLinux() = default;

void FileUtilsLinux::setDefaultResourceRoot(const std::string& path) {
    // Also where the engine's settings file is read from.
    setGameFolder(path.empty() ? "" : absolute(path));
}

std::string FileUtilsLinux::defaultWritablePathFor(const std::string& gameName) {
    constexpr size_t kMaxNameLength = 64;
    std::string folder;
    // The limit and the replacement work on bytes, so a two-byte UTF-8 letter becomes "__".
    for (char c : gameName.substr(0, kMaxNameLength)) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                          c == '.' || c == '-' || c == '_';
        folder += kept ? c : '_';
    }
    // Also true for an empty name. Without this, ".." would lead out of the "ge-client" folder.
    if (folder.find_first_not_of('.') == std::string::npos) folder = "game";
    return defaultWritablePath() + "/" + folder + "/";
}

void FileUtilsLinux::setDefaultWritablePath(const std::string& path) {
    // An empty path is passed on as it is, because writableFolderName would turn it into the
    // current folder instead of clearing the setting.
    setDefaultFolder(&g_defaultWritablePath, path.empty() ? path : writableFolderName(path));
}

std::string FileUtilsLinux::writableFolderName(const std::string& path) {
    // From "/home/u", "saves/./a" ends up as "/home/u/saves/a/".
    std::string name = absolute(path);
    if (hasParentComponent(name)) {
        // The system's answer: "link/.." is the parent of the link's target.
        const std::string resolved = resolvedPath(name);
        if (!resolved.empty()) name = resolved;
    }
    // What is left is "." and repeated slashes, which text folds exactly.
    return withTrailingSlash(std::filesystem::path(name).lexically_normal().string());
}

bool FileUtilsLinux::init() {
    const std::string writable = getWritablePath();
    // A folder that cannot be made is only logged, and start-up goes on.
    if (!makeFolders(writable)) log("ge: FileUtils: cannot create the writable folder %s", writable.c_str());
    return FileUtils::init();
}

void FileUtilsLinux::setResourceRoot(const std::string& path) {
    std::string root = withTrailingSlash(absolute(path));
    {
        std::lock_guard<std::mutex> lock(_foldersMutex);
        // After the swap `root` holds the old name. The purge follows the change, so entries found
        // under the old root are dropped, and runs outside the lock, which is not recursive and
        // which the getters take.
        _resourceRoot.swap(root);
    }
    purgeCachedEntries();
}

void FileUtilsLinux::setWritablePath(const std::string& path) {
    std::string writable = writableFolderName(path);
    // Created before the name is published, so readers are not handed the new folder before the
    // attempt to make it.
    if (!makeFolders(writable)) log("ge: FileUtils: cannot create the writable folder %s", writable.c_str());
    {
        std::lock_guard<std::mutex> lock(_foldersMutex);
        _writablePath.swap(writable);
    }
    purgeCachedEntries();
}

std::string FileUtilsLinux::getResourceRoot() const {
    std::lock_guard<std::mutex> lock(_foldersMutex);
    return _resourceRoot;
}

std::string FileUtilsLinux::getWritablePath() const {
    std::lock_guard<std::mutex> lock(_foldersMutex);
    return _writablePath;
}

bool FileUtilsLinux::isFileExistInternal(const std::string& filePath) const {
    // An empty path would otherwise stand for the resource root itself.
    if (filePath.empty()) return false;
    return isRegularFile(isAbsolutePath(filePath) ? filePath : getResourceRoot() + filePath);
}

bool FileUtilsLinux::isDirectoryExistInternal(const std::string& dirPath) const {
    return FileUtils::isDirectoryExistInternal(isAbsolutePath(dirPath) ? dirPath : getResourceRoot() + dirPath);
}

// No separator is added between the two parts, so a non-empty directory must end with '/': under
// "/opt/game/", "img/" and "a.png" give "/opt/game/img/a.png". An empty result means no such
// regular file.
std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    // Absolute folders: joined as they are. Relative ones: inside the resource root.
    std::string candidate = (isAbsolutePath(directory) ? directory : getResourceRoot() + directory) + filename;
    return isRegularFile(candidate) ? candidate : "";
}

}  // namespace ge
