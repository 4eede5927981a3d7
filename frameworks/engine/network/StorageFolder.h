#pragma once
// The storage folder of an asset manager: a folder the manager fills and
// empties, so it must lie inside the writable folder.
#include <string>

namespace ge {
class FileUtils;
}

namespace ge::network {

// One update of a storage folder at a time, across managers of either kind
// and processes: an exclusive lock (flock) on "<folder>.ge-update-lock"
// beside the folder, a file that emptying or removing the folder (as an
// update does) leaves alone. The lock is named from the folder's identity
// (core/FileIdentity.h: links, "." and ".." resolved), so every spelling of
// the folder and every link to it takes the same lock. The lock ends with
// its holder, also when the process is killed.
class StorageLock {
public:
    enum class Outcome {
        Held,         // this holder has it
        Busy,         // another holder has it
        CannotWrite,  // the lock file cannot be made: the storage cannot be written
    };

    // `storagePath`: the folder, with or without its trailing '/'.
    explicit StorageLock(const std::string& storagePath);
    ~StorageLock();
    StorageLock(StorageLock&& other) noexcept;
    StorageLock& operator=(StorageLock&& other) noexcept;

    // Held when this holder has the lock, already or now; nothing waits.
    Outcome tryLock();
    // Waits until this holder has the lock; CannotWrite when the lock file
    // cannot be made. Worker threads only.
    Outcome lock();
    void unlock();
    bool held() const { return _fd >= 0; }

private:
    // The lock file's descriptor, or -1 (logged) when it cannot be made.
    int openLockFile();

    std::string _storagePath;
    int _fd = -1;
};

// The folder a script named, as a full path ending in "/": inside the
// writable folder (a relative path is taken from there) and not that folder
// itself. "" when refused, with one log line naming `owner`.
std::string checkedStorageFolder(const FileUtils& files, const std::string& requested, const char* owner);

}  // namespace ge::network
