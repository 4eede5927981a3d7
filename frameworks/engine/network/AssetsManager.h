#pragma once
// The version-file hot update: the server offers a plain-text version file
// and one zip package holding the whole update. The manager fetches the
// version file, compares it with the version recorded on the device and,
// when they differ, downloads the package, unpacks it into the storage
// folder, records the new version and puts the storage folder in front of
// the search paths. Every report reaches the delegate on the main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scene/Node.h"

typedef void CURL;

namespace ge {
class MainThreadQueue;
}
namespace ge::network {
class StorageLock;
}

namespace ge::extension {

class AssetsManagerDelegateProtocol;

class AssetsManager : public Node {
public:
    enum class ErrorCode : int32_t {
        CANNOT_CREATE_FILE = 0,  // no usable storage folder, or the package file cannot be written
        NETWORK_ERROR = 1,       // the version file or the package could not be fetched
        ALREADY_NEWEST = 2,      // the version file equals the recorded version
        UNZIP_FAILED = 3,        // the package cannot be unpacked
    };

    using ErrorCallback = std::function<void(int code)>;
    using ProgressCallback = std::function<void(int percent)>;
    using SuccessCallback = std::function<void()>;

    // The package's file in the storage folder while it is downloaded.
    static constexpr const char* kTempPackageName = "ge-update-temp-package.zip";
    // Key prefixes in ge::UserDefault, followed by the package URL's hash.
    static constexpr const char* kCurrentVersionKey = "current-version-code";
    static constexpr const char* kDownloadedVersionKey = "downloaded-version-code";
    // Where a package is unpacked before it is moved into the storage folder.
    static constexpr const char* kStagingFolderName = "ge-update-staging";
    // The record of a move into the storage folder under way (the version
    // it installs), network/UpdateJournal.h: a manager that opens the
    // storage and finds it finishes the move and records the version.
    static constexpr const char* kJournalName = "ge-update.journal";
    // How long a manager that finds another client's move under way waits
    // for it before it leaves the storage out.
    static constexpr int kMoveWaitMilliseconds = 2000;
    // The version request blocks the main thread: it ends after this many
    // seconds, however slowly its bytes come.
    static constexpr long kVersionRequestTimeout = 5;

    // Null URLs count as empty. The storage folder is taken from the
    // writable folder (a relative path) and must lie inside it, not be it;
    // it is kept as a full path ending in "/". A null, empty or refused one
    // (logged) leaves it "", and a check or update then reports
    // CANNOT_CREATE_FILE. Opening the storage (here, `setStoragePath` and
    // each check) finishes a move a stopped update left in it.
    explicit AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                           const char* storagePath = nullptr);
    ~AssetsManager() override;

    // An autoreleased manager whose delegate calls the three callbacks (an
    // empty one is skipped); the manager deletes that delegate.
    static AssetsManager* create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                 ErrorCallback errorCallback, ProgressCallback progressCallback,
                                 SuccessCallback successCallback);

    // True when the server has another version. Blocks the calling thread for
    // the version request; its reports arrive at a later update.
    virtual bool checkUpdate();
    // Checks, then downloads and installs on a worker thread. One update of
    // a storage folder at a time: while another manager (of either kind, in
    // this process or another) updates it, the worker waits for its end.
    virtual void update();

    // The recorded "current-version-code" of this package URL ("" if none).
    std::string getVersion();
    // Records an empty version for this package URL (not flushed).
    void deleteVersion();

    void setStoragePath(const char* storagePath);
    const char* getStoragePath() const { return _storagePath.c_str(); }
    void setPackageUrl(const char* packageUrl) { _packageUrl = packageUrl ? packageUrl : ""; }
    const char* getPackageUrl() const { return _packageUrl.c_str(); }
    void setVersionFileUrl(const char* versionFileUrl) { _versionFileUrl = versionFileUrl ? versionFileUrl : ""; }
    const char* getVersionFileUrl() const { return _versionFileUrl.c_str(); }
    void setConnectionTimeout(unsigned int timeout) { _connectionTimeout = timeout; }
    unsigned int getConnectionTimeout() const { return _connectionTimeout; }

    // Stores the pointer without taking ownership. A delegate made by
    // `create` is deleted when another one replaces it.
    void setDelegate(AssetsManagerDelegateProtocol* delegate);
    AssetsManagerDelegateProtocol* getDelegate() const { return _delegate; }

    // The user-defaults key of `prefix` for a package URL.
    static std::string keyWithHash(const char* prefix, const std::string& packageUrl);

protected:
    // What one update's worker works on, copied on the main thread.
    struct Job {
        CURL* curl = nullptr;
        std::string version;
        std::string downloadedVersion;
        std::string packageUrl;
        std::string storagePath;
        std::shared_ptr<MainThreadQueue> mainThread;
        // The storage's update lock (network/StorageFolder.h), shared with
        // every other manager of either kind and other processes: the worker
        // waits for it before touching the storage and lets it go after the
        // new version is recorded, on the main thread.
        std::shared_ptr<network::StorageLock> storage;
        // Another manager's move was finished for a version other than this
        // one: the update runs again once the lock is let go.
        bool runAgain = false;
    };

    void downloadAndUncompress(Job job);
    bool downLoad(Job& job);
    bool unzipPackage(const Job& job);
    static int assetsManagerProgressFunc(void* transfer, int64_t totalToDownload, int64_t nowDownloaded,
                                         int64_t totalToUpload, int64_t nowUploaded);

private:
    // Main thread: runs `report` on the delegate at a later update, with the
    // manager kept alive until then.
    void postFromMainThread(std::function<void(AssetsManager*)> report);
    void reportError(ErrorCode code);
    void prependStoragePath(const std::string& storagePath);
    void releaseHandle();
    // Main thread: finishes a move a stopped update left in the storage,
    // when no other manager holds it. A move another client holds (one
    // stopped in it) is waited for briefly; past that the storage is left
    // out of this process's look-ups (withheld, said in one line) until an
    // update of this manager finds the move ended or ends it.
    void finishInterruptedMove();
    void withholdStorage(const std::string& version);
    void releaseStorage();
    // Records `version` as installed, and no package as downloaded (flushed).
    static void recordInstalled(const std::string& packageUrl, const std::string& version);

    std::string _storagePath;
    std::string _version;
    std::string _packageUrl;
    std::string _versionFileUrl;
    std::string _downloadedVersion;
    CURL* _curl = nullptr;
    unsigned int _connectionTimeout = 0;
    AssetsManagerDelegateProtocol* _delegate = nullptr;
    std::atomic<bool> _isDownloading{false};
    bool _ownsDelegate = false;
    // The storage folder withheld from look-ups (main thread).
    std::string _withheldStorage;
};

class AssetsManagerDelegateProtocol {
public:
    virtual ~AssetsManagerDelegateProtocol() = default;
    virtual void onUpdateError(AssetsManager::ErrorCode errorCode) = 0;
    virtual void onUpdateProgress(int percent) = 0;
    virtual void onUpdateSuccess() = 0;
};

}  // namespace ge::extension
