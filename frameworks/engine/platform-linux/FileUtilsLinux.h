#pragma once
// File access on Linux: a read-only resource root stands for the application
// bundle (relative search paths address it) and a writable folder for the
// documents folder. A new instance takes them from the process-wide folders
// (which the client sets from its command line), else from the environment
// (GE_RESOURCE_ROOT, GE_WRITABLE_PATH), so an instance recreated after
// destroyInstance finds the same folders.
#include <mutex>
#include <string>

#include "core/FileUtils.h"

namespace ge {

class FileUtilsLinux : public FileUtils {
public:
    // The process-wide folders where set, else the environment's, else the
    // current folder as the resource root and the writable folder under
    // $XDG_DATA_HOME (or ~/.local/share) in "ge-client".
    FileUtilsLinux();
    // Explicit folders, for embedding and tests.
    FileUtilsLinux(const std::string& resourceRoot, const std::string& writablePath);
    ~FileUtilsLinux() override;

    bool init() override;

    // The process-wide folders every instance made by the default
    // constructor starts from, ahead of the environment; "" gives the choice
    // back to the environment. A relative path is taken from the current
    // folder at the time of the call. An instance that exists already keeps
    // its folders (its setters below change them).
    static void setDefaultResourceRoot(const std::string& path);
    static void setDefaultWritablePath(const std::string& path);
    // A game's own writable folder under the data home:
    // $XDG_DATA_HOME (or ~/.local/share) + "/ge-client/" + the game's name,
    // with every character of the name but letters, digits, ' ', '.', '-'
    // and '_' turned into '_' (a name of dots only, or none, is "game"), so
    // the name stays one folder inside the data home.
    static std::string defaultWritablePathFor(const std::string& gameName);
    // The one name every door above gives the writable folder, so that the
    // folder check compares it with the names inside it: absolute (from the
    // current folder), "." and repeated slashes folded, ending with '/'; a
    // ".." is what the system makes of it (the real parent of what precedes
    // it, links followed; what does not exist yet folded by its text). A
    // name without ".." keeps its spelling, links included.
    static std::string writableFolderName(const std::string& path);

    // Both clear the path cache. The writable folder is created when missing.
    // Loader threads read the folders while these run: they are read and
    // changed under a lock, and a look-up under way when the root changes
    // keeps its answer out of the cache.
    void setResourceRoot(const std::string& path);
    void setWritablePath(const std::string& path);
    // The resource root, ending with '/'.
    std::string getResourceRoot() const override;

    std::string getWritablePath() const override;

protected:
    // Relative paths are looked up under the resource root, absolute ones in
    // the file system; only regular files count.
    bool isFileExistInternal(const std::string& filePath) const override;
    bool isDirectoryExistInternal(const std::string& dirPath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    mutable std::mutex _foldersMutex;
    std::string _resourceRoot;
    std::string _writablePath;
};

}  // namespace ge
