#pragma once
// Store files that several processes write: two windows of one game share
// the writable folder, hence the settings store, the keychain items and the
// legacy settings file. Each writer rewrites a store from what the file
// holds now plus its own changes, never from the copy it read at start, so
// nothing another process wrote in between is lost:
//
//   1. lock the store against the other writers (StoreLock),
//   2. read the file as it is now,
//   3. apply this writer's own changes (the caller's merge),
//   4. replace the file whole (core/AtomicFile.h), remove the files the
//      merge took in from elsewhere (the settings store's waiting changes),
//      then let the lock go.
//
// A writer killed at any step leaves the old file (or the new one) whole and
// its lock gone with it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ge {

// An exclusive lock (flock) on the folder that holds a store. It is keyed by
// the folder's inode, not by a name: every spelling of the folder and every
// link to it takes the same lock, and it leaves no file behind. It ends with
// its holder, also when the process is killed. Writers hold it for one
// read-merge-write and never take a second one while holding it (another
// holder in the same process would wait for itself).
class StoreLock {
public:
    // Waits for the lock up to `waitSeconds` (a holder is a write of a few
    // milliseconds; a holder stopped for longer makes this fail, not hang;
    // 0 only tries). errno is EBUSY when another holder kept it.
    explicit StoreLock(const std::string& storePath, double waitSeconds = 3.0);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

// What becomes of a store after a merge.
struct MergedStore {
    enum class Edit { Keep, Write, Remove };
    Edit edit = Edit::Keep;
    std::string bytes;  // for Write
    // Files the merge took in from elsewhere: removed once the edit
    // succeeded, still under the lock, so no later merge takes them again.
    std::vector<std::string> takenIn;
};

// Rewrites the store `path` under its lock: `merge` gets the file's bytes
// now (nullopt when there is no file) and says what becomes of it. False,
// with the file left as it was and errno telling why, when the lock could
// not be had within `waitSeconds` (EBUSY), the file exists but cannot be
// read, or the write failed.
bool rewriteSharedStore(const std::string& path,
                        const std::function<MergedStore(const std::optional<std::string>& current)>& merge,
                        unsigned permissions = 0600, double waitSeconds = 3.0);

// The file's bytes; nullopt with errno ENOENT when there is none, nullopt
// with another errno when it cannot be read.
std::optional<std::string> readStoreFile(const std::string& path);

// A stamp of a file's identity and last change ("" when it is absent): two
// equal stamps mean nobody replaced or changed the file in between.
std::string fileChangeStamp(const std::string& path);

}  // namespace ge
