#pragma once
// The one door to resource files. A relative name such as "ui/main.png" is
// turned into a full path by trying every search path and, inside each, every
// resolution folder (placed between the name's folder and its base name);
// the answer is cached. Every whole-file read goes through getData, which
// deciphers encrypted resource files on the way.
//
// Loader threads resolve names through the instance they hold while the
// script thread changes its search: what a look-up resolves through (search
// paths, resolution folders, the lookup dictionary) is one immutable
// snapshot that every setter replaces whole, so a look-up sees the state
// before a change or after it, never a half-changed one; a look-up that
// began before a change that empties the cache keeps its answer out of it.
//
// The platform subclass says where the read-only resources (the bundle) and
// the writable folder are, and how existence is tested; getInstance makes
// one through the creator the platform's registrar installs.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "core/Data.h"
#include "core/Value.h"

namespace ge {

class FileUtils {
public:
    // The singleton, created and initialised on first use; null when its
    // initialisation fails, or (with a log line) while no creator is
    // installed.
    static FileUtils* getInstance();
    static void destroyInstance();

    // Work handed to another thread (a loader's read) holds the instance it
    // was asked under: that instance stays whole until the last hold goes,
    // even when destroyInstance comes first (getInstance then makes a new
    // one). Main thread; null when there is no instance.
    static std::shared_ptr<FileUtils> holdInstance();

    // While one is open on a thread, getInstance there answers the held
    // instance, so whatever a worker's read calls reads through its hold
    // and never reaches the main thread's instance. Held by the worker.
    class ThreadHold {
    public:
        explicit ThreadHold(std::shared_ptr<FileUtils> held);
        ~ThreadHold();
        ThreadHold(const ThreadHold&) = delete;
        ThreadHold& operator=(const ThreadHold&) = delete;

    private:
        std::shared_ptr<FileUtils> _held;
        FileUtils* _previous;
    };

    // What getInstance calls to allocate the platform's FileUtils (getInstance
    // then calls init). The director library installs the platform's
    // (director/EngineRegistrar.cpp, linked into every executable).
    using Creator = FileUtils* (*)();
    static void setCreator(Creator creator);

    virtual ~FileUtils();

    // Forgets every resolved path.
    virtual void purgeCachedEntries();

    // The whole file as text, up to its first zero byte; "" when unreadable.
    virtual std::string getStringFromFile(const std::string& filename);
    // The whole file's bytes; empty when unreadable.
    virtual Data getDataFromFile(const std::string& filename);
    // A malloc'ed copy of the file (the caller frees it) and its size; raw
    // when `mode` is "rb", text for any other mode (no terminating zero is
    // copied either way). Null with *size 0 when unreadable.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // A malloc'ed copy of one member of a zip archive, or null with *size 0.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // The full path of `filename`: absolute names as they are, relative ones
    // through the search paths (cached); a name found nowhere comes back
    // unchanged. "" for "".
    virtual std::string fullPathForFilename(const std::string& filename) const;

    // Loads a property list of the shape {"metadata": {"version": 1},
    // "filenames": {requested name: replacement name}}.
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);

    // `filename` (through the lookup dictionary) in the folder of `relativeFile`,
    // folded by text: `ge::namedFileName` (core/NamedFile.h).
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const;

    // Resolution folders; an empty entry is always kept (appended when missing).
    // The getters answer a copy: the lists may change on another thread.
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual std::vector<std::string> getSearchResolutionsOrder() const;

    // Search paths; relative ones get the default root in front.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual std::vector<std::string> getSearchPaths() const;

    // The writable folder, ending with '/'.
    virtual std::string getWritablePath() const = 0;
    // The read-only resource root (the bundle) ending with '/', where the
    // platform has one; here the default root that relative search paths
    // are prefixed with. A copy, like the lists above.
    virtual std::string getResourceRoot() const { return _defaultRootPath; }

    // While set, a name found nowhere is logged. Shared by all instances.
    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists (the reader and writer live with the plist parser).
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual bool writeToFile(ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    // From the last '.' on, lower-cased; "" without a '.'.
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;

    // Creates every missing folder of the path.
    virtual bool createDirectory(const std::string& dirPath);
    // Removes a folder tree (the path must end with '/'); links are removed,
    // never followed.
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    // Renames path + oldname to path + name.
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    // Size in bytes; 0 for a relative name found nowhere, -1 when the file's
    // status cannot be read.
    virtual long getFileSize(const std::string& filepath) const;

    // The lookup dictionary's replacement for `filename`, else `filename`.
    virtual std::string getNewFilename(const std::string& filename) const;

    // `fullPathForFilename`, but "" when nothing was found.
    virtual std::string searchFullPathForFilename(const std::string& filename) const;

    // Adds one search path (prefixed with the default root unless absolute)
    // at the front or the back. The cache is kept.
    void addSearchPath(const std::string& path, bool front = false);

    // Leaves every search path inside `folder` (a full path ending in '/')
    // out of look-ups until `releaseFolder`, wherever the game puts it in its
    // list meanwhile: an asset manager's storage that another client's
    // update is half way through moving holds files of two versions.
    // getSearchPaths still answers the game's own list.
    void withholdFolder(const std::string& folder);
    void releaseFolder(const std::string& folder);

    // The whole file, deciphered when it is an encrypted resource file. With
    // `forString` the buffer holds one zero byte past the returned size.
    Data getData(const std::string& filename, bool forString) const;

    // For names that come from outside the engine (scripts, the debug
    // console, downloaded data) before they are written, renamed or removed:
    // the full path inside the writable folder (the folder itself counts), or
    // "" (logged) when the name is absolute outside that folder, has a ".."
    // component below the folder's own spelling, or leads out of it through
    // a link. The decision compares resolved names (ge::resolvedPath): what
    // the system makes of the name (links followed, also a link that is the
    // name itself) must lie in what it makes of the folder, so every
    // spelling of the folder is the folder. A link that leads nowhere is
    // refused too, and so is a name holding a zero byte (the system would
    // read only the part before it).
    std::string checkedWritablePath(const std::string& name) const;
    // The same check against any folder (a download's storage folder): the
    // full path of `name` (relative to `folder`, or absolute) when it lies in
    // the folder's real path, else "" (logged).
    static std::string checkedPathInFolder(const std::string& folder, const std::string& name);

protected:
    FileUtils();
    static std::string checkedPath(const std::string& folder, const std::string& name, const char* folderName);

    // Puts the default root as the first search path and "" as the first
    // resolution folder. A subclass sets _defaultRootPath before it calls
    // this; it stays as it is afterwards.
    virtual bool init();

    virtual bool isFileExistInternal(const std::string& filePath) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    // Splits `filename` at its last '/' and looks for its base name in
    // searchPath + folder part + resolutionDirectory.
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;

    static FileUtils* s_sharedFileUtils;
    // Owns s_sharedFileUtils; holdInstance hands out copies.
    static std::shared_ptr<FileUtils> s_instanceOwner;

    std::string _defaultRootPath;

private:
    // What a look-up resolves through. Never changed once published: a
    // setter publishes a changed copy.
    struct SearchState {
        std::vector<std::string> searchPaths;
        // What look-ups walk: `searchPaths` but for those inside a withheld
        // folder (made when either changes, so a look-up pays nothing).
        std::vector<std::string> lookedUpPaths;
        std::vector<std::string> withheldFolders;
        std::vector<std::string> resolutionDirs;
        // Shared between snapshots: the path setters copy no dictionary.
        std::shared_ptr<const ValueMap> filenameLookup;
    };
    // The current snapshot, and the cache's generation it was taken in.
    struct SearchView {
        std::shared_ptr<const SearchState> state;
        uint64_t generation = 0;
    };

    SearchView currentSearch() const;
    // The cached answer for `key`; else false, with the snapshot to resolve
    // it through in *view (one lock for both).
    bool lookUpCache(const std::string& key, std::string* path, SearchView* view) const;
    // Kept only while the cache is still of the view's generation: an answer
    // found through a snapshot a purge has replaced is not kept.
    void storeInCache(const std::string& key, const std::string& path, const SearchView& view) const;
    // Publishes `change` applied to a copy of the current snapshot (under
    // the lock, so two setters never lose each other's change); empties the
    // cache when `purge`.
    void changeSearch(bool purge, const std::function<void(SearchState&)>& change);
    static std::string lookedUpName(const SearchState& state, const std::string& filename);

    // One lock for the snapshot, the cache and its generation; held only to
    // read or swap them, never while the file system is asked.
    mutable std::mutex _searchMutex;
    std::shared_ptr<const SearchState> _search;
    uint64_t _cacheGeneration = 0;
    mutable std::unordered_map<std::string, std::string> _resolvedPaths;
};

}  // namespace ge
