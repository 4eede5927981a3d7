#pragma once
// File access on Linux: a read-only resource root stands for the application
// bundle (relative search paths address it) and a writable folder for the
// documents folder. Both come from the environment (GE_RESOURCE_ROOT,
// GE_WRITABLE_PATH) when the singleton is created, and the client's main can
// set them from its command line.
#include <string>

#include "core/FileUtils.h"

namespace ge {

class FileUtilsLinux : public FileUtils {
public:
    // Defaults: the current folder as the resource root; the writable folder
    // under $XDG_DATA_HOME (or ~/.local/share) in "ge-client".
    FileUtilsLinux();
    // Explicit folders, for embedding and tests.
    FileUtilsLinux(const std::string& resourceRoot, const std::string& writablePath);
    ~FileUtilsLinux() override;

    bool init() override;

    // Both clear the path cache. The writable folder is created when missing.
    void setResourceRoot(const std::string& path);
    void setWritablePath(const std::string& path);
    // The resource root, ending with '/'.
    const std::string& getResourceRoot() const { return _resourceRoot; }

    std::string getWritablePath() const override;

protected:
    // Relative paths are looked up under the resource root, absolute ones in
    // the file system; only regular files count.
    bool isFileExistInternal(const std::string& filePath) const override;
    bool isDirectoryExistInternal(const std::string& dirPath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    std::string _resourceRoot;
    std::string _writablePath;
};

}  // namespace ge
