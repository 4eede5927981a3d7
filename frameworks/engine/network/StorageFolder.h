#pragma once
// The storage folder of an asset manager: a folder the manager fills and
// empties, so it must lie inside the writable folder.
#include <string>

namespace ge {
class FileUtils;
}

namespace ge::network {

// One update of a storage folder at a time, across managers and processes:
// an exclusive lock (flock) on "<folder>.ge-update-lock" beside the folder,
// a file that emptying or removing the folder leaves alone. The lock ends
// with its holder, also when the process is killed.
class StorageLock {
public:
    // `storagePath`: the folder, with or without its trailing '/'.
    explicit StorageLock(const std::string& storagePath);
    ~StorageLock();
    StorageLock(StorageLock&& other) noexcept;
    StorageLock& operator=(StorageLock&& other) noexcept;

    // True when this holder has the lock, already or now; false (nothing
    // waits) when another holder has it or the lock file cannot be made.
    bool tryLock();
    void unlock();
    bool held() const { return _fd >= 0; }

private:
    std::string _path;
    int _fd = -1;
};

// A stamp of a file's identity and last change ("" when it is absent): two
// equal stamps mean nobody replaced the file in between.
std::string fileStamp(const std::string& path);

// The folder a script named, as a full path ending in "/": inside the
// writable folder (a relative path is taken from there) and not that folder
// itself. "" when refused, with one log line naming `owner`.
std::string checkedStorageFolder(const FileUtils& files, const std::string& requested, const char* owner);

}  // namespace ge::network
