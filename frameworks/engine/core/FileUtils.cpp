/*
 * Finds and reads the engine's files. A relative name goes through an optional renaming table,
 * then through each search path and resolution folder in order, and the first match is cached. The
 * search configuration is an unchanging snapshot that setters copy, alter and swap under
 * `_searchMutex`, so a look-up works through one consistent state without holding the lock. A
 * generation number, raised by each purge, keeps late answers out of a cleared cache. Whole-file
 * reads pass through `getData`, and `checkedPath` decides whether a name stays inside a folder.
 */
#include "core/NamedFile.h"
#include "core/FileUtils.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/FileIdentity.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/LogLevel.h"
#include "core/ResourceCipher.h"
#include "core/ScriptEngine.h"
#include "core/ZipUtils.h"

namespace ge {
namespace {

// Shared by all instances, and atomic so that a look-up on one thread can read it while another
// sets it.
std::atomic<bool> g_popupNotify{false};

// An empty path stays empty: turned into "/" it would name the file-system root, and the empty
// resolution folder would no longer mean "no folder".
void appendSlashIfMissing(std::string* path) {
    if (!path->empty() && path->back() != '/') *path += '/';
}

// Whether `path` is `folder` or lies under it (both real paths).
bool isWithin(const std::string& path, const std::string& folder) {
    // The root needs its own case, since in "/a" the character after the prefix "/" is "a", which
    // the test below would refuse.
    if (folder == "/") return true;
    // The prefix must end at a component boundary: "/w/a" lies in "/w", but "/wx/a" does not.
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Callback for `nftw`: a nonzero result stops the walk and becomes the result of `nftw`. Entries
// removed before that stay removed.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    if (remove(path) != 0) {
        log("Fail to remove: %s ", path);
        return -1;
    }
    return 0;
}

}  // namespace

FileUtils* FileUtils::s_sharedFileUtils = nullptr;
// Owns the instance that `s_sharedFileUtils` points to. The two are set and cleared together.
std::shared_ptr<FileUtils> FileUtils::s_instanceOwner;

namespace {
FileUtils::Creator g_creator = nullptr;
// The instance a worker thread holds (FileUtils::ThreadHold), if any.
thread_local FileUtils* t_heldInstance = nullptr;
}  // namespace

// A thread's held instance comes first, so a worker keeps using the one it was given even after
// `destroyInstance`. Otherwise the instance is created on first use, without a lock. Null comes
// back when no creator is installed or `init` fails, and the next call tries again.
FileUtils* FileUtils::getInstance() {
    if (t_heldInstance) return t_heldInstance;
    if (s_sharedFileUtils == nullptr) {
        if (!g_creator) {
            log("ge: FileUtils::getInstance: no FileUtils creator is installed (link the director library's "
                "registrar)");
            return nullptr;
        }
        FileUtils* utils = g_creator();
        if (!utils || !utils->init()) {
            delete utils;
            log("ERROR: Could not init GEFileUtilsApple");
            return nullptr;
        }
        // Ownership is taken only after `init` succeeded; a failed instance was deleted above and
        // never published.
        s_instanceOwner.reset(utils);
        s_sharedFileUtils = utils;
    }
    return s_sharedFileUtils;
}

// Gives shared ownership of the current instance, creating it if needed, to be passed to a
// `ThreadHold` on a worker. The result is empty if the instance cannot be made.
std::shared_ptr<FileUtils> FileUtils::holdInstance() {
    if (t_heldInstance) {
        log("ge: FileUtils::holdInstance: asked on a worker thread; the main thread hands the hold over");
        return nullptr;
    }
    getInstance();
    return s_instanceOwner;
}

// Remembers what the thread held before, so holds can nest; they must end in reverse order on the
// thread that made them. An empty `held` leaves the thread's instance as it was.
FileUtils::ThreadHold::ThreadHold(std::shared_ptr<FileUtils> held)
    : _held(std::move(held)), _previous(t_heldInstance) {
    if (_held) t_heldInstance = _held.get();
}

FileUtils::ThreadHold::~ThreadHold() { t_heldInstance = _previous; }

void FileUtils::setCreator(Creator creator) { g_creator = creator; }

// The next `getInstance` builds a new instance through the creator, with the search configuration
// back at its defaults. The script engine is told first, while the pointer is still set.
void FileUtils::destroyInstance() {
    // Not reference counted: a script's value of it is emptied (core/ScriptEngine.h).
    ScriptEngineManager::uncountedObjectEnded(s_sharedFileUtils);
    // Freed here unless work on another thread still holds it (holdInstance).
    s_sharedFileUtils = nullptr;
    s_instanceOwner.reset();
}

FileUtils::FileUtils() : _search(std::make_shared<const SearchState>()) {}
FileUtils::~FileUtils() = default;

bool FileUtils::init() {
    // Copies `_defaultRootPath` into the state, so the root has to be set before this runs. The
    // single empty resolution folder means files are looked for directly in their own folder.
    changeSearch(true, [this](SearchState& state) {
        state.searchPaths = {_defaultRootPath};
        state.resolutionDirs = {""};
    });
    return true;
}

// --- search configuration ---------------------------------------------------

FileUtils::SearchView FileUtils::currentSearch() const {
    // Snapshot and generation are taken under one lock, so they belong together. The caller reads
    // the snapshot without the lock, and its shared pointer keeps it alive after a setter swaps in
    // another.
    std::lock_guard<std::mutex> lock(_searchMutex);
    return {_search, _cacheGeneration};
}

// Every change of the search configuration goes through here. `change` edits a private copy, so
// readers see either the old state or the complete new one. It runs with `_searchMutex` held,
// which is not recursive, so it must not call anything that takes that lock, such as
// `currentSearch`. Without `purge`, names already resolved keep their cached paths.
void FileUtils::changeSearch(bool purge, const std::function<void(SearchState&)>& change) {
    std::shared_ptr<const SearchState> replaced;  // freed after the lock, maybe by a reader
    std::lock_guard<std::mutex> lock(_searchMutex);
    auto changed = std::make_shared<SearchState>(*_search);
    change(*changed);
    // This list is derived: it is rebuilt from `searchPaths` and `withheldFolders` on each change,
    // so the callers edit only those two.
    changed->lookedUpPaths.clear();
    for (const std::string& path : changed->searchPaths) {
        // A plain prefix test: withholding "/p/dlc/" skips the search paths "/p/dlc/" and
        // "/p/dlc/en/". They stay in `searchPaths`, so `getSearchPaths` still lists them and
        // releasing the folder brings them back in their old position.
        const bool withheld = std::any_of(changed->withheldFolders.begin(), changed->withheldFolders.end(),
                                          [&](const std::string& folder) { return path.rfind(folder, 0) == 0; });
        if (!withheld) changed->lookedUpPaths.push_back(path);
    }
    replaced = std::exchange(_search, std::move(changed));
    if (purge) {
        _resolvedPaths.clear();
        ++_cacheGeneration;
    }
}

// Raising the generation matters as much as clearing: a look-up already under way could otherwise
// put an old answer back.
void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(_searchMutex);
    _resolvedPaths.clear();
    ++_cacheGeneration;
}

// On a hit only `path` is filled. On a miss `view` receives the snapshot to search and the
// generation to hand to `storeInCache`, both read under the same lock as the miss.
bool FileUtils::lookUpCache(const std::string& key, std::string* path, SearchView* view) const {
    std::lock_guard<std::mutex> lock(_searchMutex);
    auto it = _resolvedPaths.find(key);
    if (it != _resolvedPaths.end()) {
        *path = it->second;
        return true;
    }
    *view = {_search, _cacheGeneration};
    return false;
}

void FileUtils::storeInCache(const std::string& key, const std::string& path, const SearchView& view) const {
    std::lock_guard<std::mutex> lock(_searchMutex);
    // A look-up that began at generation 4 and ends after a purge raised it to 5 found its path in
    // an outdated state, so the path is not cached.
    if (view.generation != _cacheGeneration) return;
    _resolvedPaths.emplace(key, path);  // an entry already there stays
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    // A relative path is placed under the default root: with the root "/app/", "res" becomes
    // "/app/res/".
    std::string prefixed = isAbsolutePath(path) ? path : _defaultRootPath + path;
    appendSlashIfMissing(&prefixed);
    logDebug("addServerPath:%s", prefixed.c_str());
    changeSearch(false, [&](SearchState& state) {
        state.searchPaths.insert(front ? state.searchPaths.begin() : state.searchPaths.end(), prefixed);
    });
}

void FileUtils::withholdFolder(const std::string& folder) {
    if (folder.empty()) return;
    changeSearch(true, [&](SearchState& state) {
        // A folder is listed once however often it is withheld, so a single `releaseFolder` undoes
        // it.
        if (std::find(state.withheldFolders.begin(), state.withheldFolders.end(), folder) == state.withheldFolders.end()) {
            state.withheldFolders.push_back(folder);
        }
    });
}

// Matches the exact string given to `withholdFolder`; the purge lets names be found in the folder
// again.
void FileUtils::releaseFolder(const std::string& folder) {
    changeSearch(true, [&](SearchState& state) {
        state.withheldFolders.erase(std::remove(state.withheldFolders.begin(), state.withheldFolders.end(), folder),
                                    state.withheldFolders.end());
    });
}

// Replaces the whole list, keeping its order. With the default root "/app/", the paths "a" and
// "/b" give "/app/a/", "/b/" and then "/app/".
void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    std::vector<std::string> paths;
    bool hasDefaultRoot = false;
    for (const auto& path : searchPaths) {
        std::string prefixed = isAbsolutePath(path) ? path : _defaultRootPath + path;
        appendSlashIfMissing(&prefixed);
        if (prefixed == _defaultRootPath) hasDefaultRoot = true;
        paths.push_back(std::move(prefixed));
    }
    // The default root is added last if the list does not name it, so bundled files can be found
    // whatever the caller passes.
    if (!hasDefaultRoot) paths.push_back(_defaultRootPath);
    changeSearch(true, [&](SearchState& state) { state.searchPaths = std::move(paths); });
}

std::vector<std::string> FileUtils::getSearchPaths() const { return currentSearch().state->searchPaths; }

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    std::vector<std::string> dirs;
    bool hasEmpty = false;
    for (std::string dir : searchResolutionsOrder) {
        if (dir.empty()) hasEmpty = true;
        appendSlashIfMissing(&dir);
        dirs.push_back(std::move(dir));
    }
    // An empty folder ends the list unless given, so a file outside the resolution folders is
    // still found. "hd" alone gives "hd/" and then "".
    if (!hasEmpty) dirs.push_back("");
    changeSearch(true, [&](SearchState& state) { state.resolutionDirs = std::move(dirs); });
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::string dir = order;
    appendSlashIfMissing(&dir);
    changeSearch(false, [&](SearchState& state) {
        state.resolutionDirs.insert(front ? state.resolutionDirs.begin() : state.resolutionDirs.end(), dir);
    });
}

std::vector<std::string> FileUtils::getSearchResolutionsOrder() const { return currentSearch().state->resolutionDirs; }

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    // Held by shared pointer, so the snapshot copy in each `changeSearch` copies a pointer and not
    // the whole map.
    auto dictionary = std::make_shared<const ValueMap>(filenameLookupDict);
    changeSearch(true, [&](SearchState& state) { state.filenameLookup = std::move(dictionary); });
}

// Installs the table only when the file reads as a non-empty map, its version is 1 and "filenames"
// is a map. On failure the previous table stays in force.
void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty()) return;
    // Stays 0, and so is refused below, when the metadata or its version is absent.
    int version = 0;
    auto metadata = dict.find("metadata");
    if (metadata != dict.end()) {
        const ValueMap& fields = static_cast<const Value&>(metadata->second).asValueMap();
        auto found = fields.find("version");
        if (found != fields.end()) version = found->second.asInt();
    }
    if (version != 1) {
        log("ge: ERROR: Invalid filenameLookup dictionary version: %d. Filename: %s", version, filename.c_str());
        return;
    }
    auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) {
        log("ge: ERROR: filenameLookup dictionary without filenames: %s", filename.c_str());
        return;
    }
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

void FileUtils::setPopupNotify(bool notify) { g_popupNotify = notify; }
bool FileUtils::isPopupNotify() const { return g_popupNotify; }

// --- resolution --------------------------------------------------------------

std::string FileUtils::lookedUpName(const SearchState& state, const std::string& filename) {
    if (!state.filenameLookup) return filename;
    auto it = state.filenameLookup->find(filename);
    return it == state.filenameLookup->end() ? filename : it->second.asString();
}

std::string FileUtils::getNewFilename(const std::string& filename) const {
    return lookedUpName(*currentSearch().state, filename);
}

// The resolution folder goes between the name's own folder and the file: "img/a.png" with "hd/"
// and "/app/" is tried as "/app/img/hd/a.png". The result is empty if no such file exists.
std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    size_t slash = filename.rfind('/');
    std::string folder = slash == std::string::npos ? "" : filename.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? filename : filename.substr(slash + 1);
    return getFullPathForDirectoryAndFilename(searchPath + folder + resolutionDirectory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const {
    std::string path = directory;
    appendSlashIfMissing(&path);
    path += filename;
    return isFileExistInternal(path) ? path : "";
}

// Absolute names come back unchecked. A relative name that is found nowhere comes back unchanged,
// which `searchFullPathForFilename` uses to recognise a failure.
std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return "";
    if (isAbsolutePath(filename)) return filename;
    std::string cached;
    SearchView view;
    if (lookUpCache(filename, &cached, &view)) return cached;

    // The whole look-up goes through the one snapshot, whatever a setter
    // publishes meanwhile.
    const SearchState& search = *view.state;
    const std::string newName = lookedUpName(search, filename);
    // Search paths are the outer loop, so an earlier path wins with any of its resolution folders
    // before a later path is tried.
    for (const auto& searchPath : search.lookedUpPaths) {
        for (const auto& resolution : search.resolutionDirs) {
            std::string path = getPathForFilename(newName, resolution, searchPath);
            if (!path.empty()) {
                // Keyed by the name asked for, not the renamed one, since the cache is consulted
                // before the renaming. Failures are not cached, so a file created later can be
                // found.
                storeInCache(filename, path, view);
                return path;
            }
        }
    }
    if (isPopupNotify()) log("ge: fullPathForFilename: No file found at %s. Possible missing file.", filename.c_str());
    return filename;
}

// Unlike `fullPathForFilename`, reports a relative name that was not found as "". An absolute name
// is returned without a check that it exists.
std::string FileUtils::searchFullPathForFilename(const std::string& filename) const {
    if (isAbsolutePath(filename)) return filename;
    std::string path = fullPathForFilename(filename);
    return path == filename ? "" : path;
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const {
    return joinedToDocument(getNewFilename(filename), relativeFile);
}

bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const { return filenameUtf8; }

std::string FileUtils::getFileExtension(const std::string& filePath) const {
    size_t dot = filePath.rfind('.');
    if (dot == std::string::npos) return "";
    std::string extension = filePath.substr(dot);
    // The cast to `unsigned char` is needed because `tolower` is undefined for negative values,
    // which bytes of UTF-8 names can have. "a.PNG" gives ".png".
    for (char& c : extension) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return extension;
}

// --- existence and file-system operations -----------------------------------

bool FileUtils::isFileExist(const std::string& filename) const {
    if (isAbsolutePath(filename)) return isFileExistInternal(filename);
    return !searchFullPathForFilename(filename).empty();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat st;
    return stat(dirPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (isAbsolutePath(dirPath)) return isDirectoryExistInternal(dirPath);
    std::string cached;
    SearchView view;
    // The cache is shared with file look-ups, so a cached path is still checked to be a folder.
    if (lookUpCache(dirPath, &cached, &view)) return isDirectoryExistInternal(cached);
    for (const auto& searchPath : view.state->lookedUpPaths) {
        for (const auto& resolution : view.state->resolutionDirs) {
            std::string path = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(path)) {
                storeInCache(dirPath, path, view);
                return true;
            }
        }
    }
    return false;
}

// Makes each missing folder along the path, from the first component down. A failure part way
// returns false and leaves the folders made so far.
bool FileUtils::createDirectory(const std::string& dirPath) {
    if (dirPath.empty()) return false;
    if (isDirectoryExist(dirPath)) return true;

    // Each component keeps its separator; the text after the last one is the
    // last component, also when there is no separator at all.
    std::vector<std::string> components;
    // Both kinds of slash split: "/x/y" gives "/", "x/" and "y", and the loop below tries "/",
    // "/x/" and "/x/y".
    size_t start = 0;
    for (size_t i = 0; i < dirPath.size(); ++i) {
        if (dirPath[i] == '/' || dirPath[i] == '\\') {
            if (i + 1 > start) components.push_back(dirPath.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < dirPath.size()) components.push_back(dirPath.substr(start));

    std::string prefix;
    for (const auto& component : components) {
        prefix += component;
        if (DIR* dir = opendir(prefix.c_str())) {
            closedir(dir);
            continue;
        }
        // `EEXIST` is no failure: the folder may have appeared since `opendir`, or exist without
        // being readable.
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath) {
    // Only a path with a final slash is accepted, so an empty or file-like name removes nothing.
    if (dirPath.empty() || dirPath.back() != '/') return false;
    // `FTW_DEPTH` visits the contents before their folder, since a folder must be empty to be
    // removed. `FTW_PHYS` does not follow links, so a link met in the walk is removed and its
    // target is left alone.
    return nftw(dirPath.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtils::removeFile(const std::string& filepath) { return remove(filepath.c_str()) == 0; }

// The parts are joined as they stand, so `path` must end in a slash. An existing file called
// `name` is replaced, as `rename` does.
bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    std::string from = path + oldname;
    std::string to = path + name;
    return rename(from.c_str(), to.c_str()) == 0;
}

// Returns 0 when a relative name is not found and -1 when `stat` fails; an empty file also gives
// 0.
long FileUtils::getFileSize(const std::string& filepath) const {
    std::string path = isAbsolutePath(filepath) ? filepath : searchFullPathForFilename(filepath);
    if (path.empty()) return 0;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

std::string FileUtils::checkedWritablePath(const std::string& name) const {
    return checkedPath(getWritablePath(), name, "the writable folder");
}

std::string FileUtils::checkedPathInFolder(const std::string& folder, const std::string& name) {
    return checkedPath(folder, name, folder.c_str());
}

// Returns the joined path if it lies in `folder`, or "" after logging the refusal. `folderName`
// serves only the log. With the folder "/w", the name "s/a.txt" gives "/w/s/a.txt", and "../a.txt"
// is refused.
std::string FileUtils::checkedPath(const std::string& folder, const std::string& name, const char* folderName) {
    std::string root = folder;
    appendSlashIfMissing(&root);
    const bool absoluteName = !name.empty() && name[0] == '/';
    const std::string full = absoluteName ? name : root + name;
    // What the name says below the folder may hold no ".." component: a
    // relative name whole, an absolute one past the folder's own spelling
    // (which may hold one: "--writable ../saves" names a folder like any
    // other), or whole when it does not start with that spelling.
    const bool spelledUnderRoot = absoluteName && (full.compare(0, root.size(), root) == 0 ||
                                                   full.compare(0, std::string::npos, root, 0, root.size() - 1) == 0);
    // `min` covers the folder named without its final slash: root "/w/" has 3 characters and "/w"
    // has 2, so the part below is "" instead of a `substr` out of range.
    const std::string below = spelledUnderRoot ? full.substr(std::min(root.size(), full.size())) : name;
    // The size test refuses an empty folder and "/" as roots.
    bool inside = root.size() > 1 && !name.empty() && full.find('\0') == std::string::npos && !hasParentComponent(below);
    // Then the decision, on resolved names: the path as the system finds it
    // must lie in the folder as the system finds it, so that every spelling
    // of the folder (through "..", ".", a link) counts as the folder and a
    // link inside it cannot lead a write, a rename or a removal out of it.
    if (inside) {
        const std::string realRoot = resolvedPath(root);
        const std::string realFull = resolvedPath(full);
        // An empty resolved path means the system's view is unknown, which counts as outside.
        inside = !realRoot.empty() && !realFull.empty() && isWithin(realFull, realRoot);
    }
    if (!inside) {
        log("ge: FileUtils: refused a path outside %s: %s", folderName, name.c_str());
        return "";
    }
    // The path is returned as spelled, not resolved, so links in it are kept.
    return full;
}

// --- reading -------------------------------------------------------------------

Data FileUtils::getData(const std::string& filename, bool forString) const {
    // Every file a load of content reads is charged to it, here where all
    // reads pass.
    if (filename.empty() || !LoadBudget::charge(LoadBudget::Kind::File)) return Data();
    const std::string fullPath = fullPathForFilename(filename);

    unsigned char* buffer = nullptr;
    size_t length = 0;
    // The reason for the failure line, narrowed as the read gets further.
    const char* why = " (it cannot be opened)";
    if (FILE* fp = fopen(getSuitableFOpen(fullPath).c_str(), forString ? "rt" : "rb")) {
        struct stat st;
        why = " (not a file)";
        // Only regular files: a folder opens fine but has no bytes to read.
        if (fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode)) {
            why = st.st_size == 0 ? " (empty)" : " (it cannot be read)";
            size_t size = static_cast<size_t>(st.st_size);
            // The extra byte leaves room for the terminator of a text and keeps the allocation
            // non-zero for an empty file.
            buffer = static_cast<unsigned char*>(malloc(size + 1));
            if (buffer) length = fread(buffer, 1, size, fp);
        }
        fclose(fp);
    }

    // Decoding works in the buffer itself and may change `length`. A damaged file is given length
    // 0, so it takes the same failure path as an unreadable one and its bytes are never returned.
    if (buffer && decodeResourceBuffer(buffer, &length) == ResourceDecodeResult::Damaged) {
        why = " (a damaged encrypted resource)";
        length = 0;
    }
    if (buffer && length > 0) {
        if (forString) buffer[length] = 0;
        Data data;
        // Hands the buffer to `Data` without copying, so it must not be freed here. The size
        // leaves out the terminator.
        data.fastSet(buffer, static_cast<ssize_t>(length));
        return data;
    }
    // Reached with no buffer, an empty file or damaged content; `free` accepts null.
    free(buffer);
    // Within a load the line names the document that named the file too.
    const std::string namer = LoadBudget::unreadFile(filename);
    log("Get data from file(%s) failed!%s%s", filename.c_str(), why,
        namer.empty() ? "" : (" (named by " + namer + ")").c_str());
    return Data();
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    Data data = getData(filename, true);
    if (data.isNull()) return "";
    // Relies on the terminator that `getData` adds for texts. The string ends at the first zero
    // byte, so binary content needs `getDataFromFile`.
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::getDataFromFile(const std::string& filename) { return getData(filename, false); }

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
    if (size) *size = 0;
    // Only the exact mode "rb" reads raw bytes; any other mode, null included, reads as text.
    const bool raw = mode != nullptr && strcmp(mode, "rb") == 0;
    Data data = getData(filename, !raw);
    if (data.isNull()) return nullptr;
    // `data` goes away on return, so the caller gets a copy from `malloc` and must `free` it.
    // `size` stays 0 on failure, and the copy holds exactly `size` bytes, with no terminator.
    auto* copy = static_cast<unsigned char*>(malloc(static_cast<size_t>(data.getSize())));
    if (copy == nullptr) return nullptr;
    memcpy(copy, data.getBytes(), static_cast<size_t>(data.getSize()));
    if (size) *size = data.getSize();
    return copy;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    return ZipUtils::readZipMember(zipFilePath, filename, size);
}

}  // namespace ge
