#include "network/AssetsManager.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <chrono>
#include <thread>
#include <vector>

#include "core/AtomicFile.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/UserDefault.h"
#include "network/CurlSupport.h"
#include "core/LoggableURL.h"
#include "core/MainThreadQueue.h"
#include "network/StorageFolder.h"
#include "network/UpdateJournal.h"
#include "network/ZipExtractor.h"

namespace ge::extension {
namespace {

constexpr long kLowSpeedLimit = 1;  // bytes per second ...
constexpr long kLowSpeedTime = 5;   // ... for this many seconds ends a transfer

// The delegate that `create` installs: it calls the callbacks it holds.
class DelegateProtocolImpl : public AssetsManagerDelegateProtocol {
public:
    DelegateProtocolImpl(AssetsManager::ErrorCallback error, AssetsManager::ProgressCallback progress,
                         AssetsManager::SuccessCallback success)
        : _error(std::move(error)), _progress(std::move(progress)), _success(std::move(success)) {}

    void onUpdateError(AssetsManager::ErrorCode code) override {
        if (_error) _error(static_cast<int>(code));
    }
    void onUpdateProgress(int percent) override {
        if (_progress) _progress(percent);
    }
    void onUpdateSuccess() override {
        if (_success) _success();
    }

private:
    AssetsManager::ErrorCallback _error;
    AssetsManager::ProgressCallback _progress;
    AssetsManager::SuccessCallback _success;
};

// The version file's body, kept in memory up to the response bound.
struct VersionSink {
    std::string* text;
    uint64_t limit;
};

size_t appendVersion(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<VersionSink*>(user);
    size_t length = size * count;
    if (sink->text->size() + length > sink->limit) return 0;
    sink->text->append(data, length);
    return length;
}

// The package's file, bounded by the download bound.
struct PackageSink {
    FILE* file;
    uint64_t written;
    uint64_t limit;
};

size_t writePackage(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<PackageSink*>(user);
    size_t length = size * count;
    if (sink->written + length > sink->limit) return 0;
    size_t written = fwrite(data, 1, length, sink->file);
    sink->written += written;
    return written;
}

// The progress of one package transfer: the last whole percent reported.
struct ProgressState {
    std::shared_ptr<MainThreadQueue> mainThread;
    AssetsManager* manager;
    int lastPercent;
};

// The storage folder from the path a script gave: null or "" leaves it
// unset; anything else must lie inside the writable folder, since the
// package is unpacked over it. "" when unset or refused (refused: one log
// line).
std::string storageFolder(const char* requested) {
    if (!requested || !*requested) return "";
    const FileUtils* files = FileUtils::getInstance();
    if (!files) return "";
    return network::checkedStorageFolder(*files, requested, "AssetsManager");
}

bool packageKept(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

network::UpdateJournal journalOf(const std::string& storagePath) {
    return network::UpdateJournal(storagePath, storagePath + AssetsManager::kStagingFolderName + "/",
                                  storagePath + AssetsManager::kJournalName, "AssetsManager");
}

// Moves what a stopped move left staged; the journal's version, or nullopt
// when the move cannot be finished (the journal stays for a later try).
std::optional<std::string> finishMove(const network::UpdateJournal& journal) {
    std::optional<std::string> version = journal.record();
    if (!version) return std::nullopt;
    log("finishing the update to %s that was being installed", version->c_str());
    std::vector<network::UpdateJournal::Move> moves;
    if (!journal.plan(&moves) || !journal.move(moves)) return std::nullopt;
    return version;
}

}  // namespace

AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : _storagePath(storageFolder(storagePath)),
      _packageUrl(packageUrl ? packageUrl : ""),
      _versionFileUrl(versionFileUrl ? versionFileUrl : "") {
    finishInterruptedMove();
}

AssetsManager::~AssetsManager() {
    // The user object goes while the manager is whole, so a script delegate
    // held there can still clear the manager's pointer to it.
    setUserObject(nullptr);
    releaseHandle();
    if (_ownsDelegate) delete _delegate;
}

AssetsManager* AssetsManager::create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                     ErrorCallback errorCallback, ProgressCallback progressCallback,
                                     SuccessCallback successCallback) {
    auto* manager = new AssetsManager(packageUrl, versionFileUrl, storagePath);
    if (!manager->init()) {
        delete manager;
        return nullptr;
    }
    manager->_delegate = new DelegateProtocolImpl(std::move(errorCallback), std::move(progressCallback),
                                                  std::move(successCallback));
    manager->_ownsDelegate = true;
    manager->autorelease();
    return manager;
}

void AssetsManager::setStoragePath(const char* storagePath) {
    _storagePath = storageFolder(storagePath);
    finishInterruptedMove();
}

void AssetsManager::recordInstalled(const std::string& packageUrl, const std::string& version) {
    UserDefault::getInstance()->setStringForKey(keyWithHash(kCurrentVersionKey, packageUrl).c_str(), version);
    UserDefault::getInstance()->setStringForKey(keyWithHash(kDownloadedVersionKey, packageUrl).c_str(), "");
    UserDefault::getInstance()->flush();
}

void AssetsManager::finishInterruptedMove() {
    if (_storagePath.empty()) return;
    const network::UpdateJournal journal = journalOf(_storagePath);
    if (!journal.pending()) {
        releaseStorage();
        return;
    }
    // A manager updating the storage now finishes its own move, which takes
    // moments; a client stopped in its move (a debugger, Ctrl-Z, an app the
    // system suspended) holds the storage as long as it is stopped.
    network::StorageLock storage(_storagePath);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMoveWaitMilliseconds);
    network::StorageLock::Outcome taken = storage.tryLock();
    while (taken == network::StorageLock::Outcome::Busy && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        taken = storage.tryLock();
    }
    if (taken == network::StorageLock::Outcome::Busy) {
        withholdStorage(journal.record().value_or("?"));
        return;
    }
    if (taken != network::StorageLock::Outcome::Held) return;
    if (journal.pending()) {
        const std::optional<std::string> version = finishMove(journal);
        if (!version) return;
        recordInstalled(_packageUrl, *version);
        journal.end();
        remove((_storagePath + kTempPackageName).c_str());
    }
    releaseStorage();
}

void AssetsManager::withholdStorage(const std::string& version) {
    if (!_withheldStorage.empty()) return;
    FileUtils* files = FileUtils::getInstance();
    if (!files) return;
    _withheldStorage = _storagePath;
    files->withholdFolder(_withheldStorage);
    log("AssetsManager: %s is half way through another client's update to version %s, which holds it: this "
        "client starts without it (its files are left out of every look-up) until that update ends; update() "
        "waits for it",
        _storagePath.c_str(), version.c_str());
}

void AssetsManager::releaseStorage() {
    if (_withheldStorage.empty()) return;
    if (FileUtils* files = FileUtils::getInstance()) files->releaseFolder(_withheldStorage);
    log("AssetsManager: the update of %s ended; its files are read again", _withheldStorage.c_str());
    _withheldStorage.clear();
}

void AssetsManager::setDelegate(AssetsManagerDelegateProtocol* delegate) {
    // One owner for every delegate: the one `create` made goes when it is
    // replaced; any other belongs to whoever set it.
    if (_ownsDelegate && delegate != _delegate) {
        delete _delegate;
        _ownsDelegate = false;
    }
    _delegate = delegate;
}

std::string AssetsManager::keyWithHash(const char* prefix, const std::string& packageUrl) {
    char key[256];
    snprintf(key, sizeof key, "%s%" PRId64, prefix, static_cast<int64_t>(std::hash<std::string>{}(packageUrl)));
    return key;
}

std::string AssetsManager::getVersion() {
    return UserDefault::getInstance()->getStringForKey(keyWithHash(kCurrentVersionKey, _packageUrl).c_str());
}

void AssetsManager::deleteVersion() {
    UserDefault::getInstance()->setStringForKey(keyWithHash(kCurrentVersionKey, _packageUrl).c_str(), "");
}

void AssetsManager::releaseHandle() {
    if (_curl) curl_easy_cleanup(_curl);
    _curl = nullptr;
}

void AssetsManager::postFromMainThread(std::function<void(AssetsManager*)> report) {
    std::shared_ptr<MainThreadQueue> mainThread = MainThreadQueue::current();
    if (!mainThread) return;
    retain();
    mainThread->post([this, report] {
        report(this);
        release();
    });
}

void AssetsManager::reportError(ErrorCode code) {
    postFromMainThread([code](AssetsManager* manager) {
        if (manager->_delegate) manager->_delegate->onUpdateError(code);
    });
}

void AssetsManager::prependStoragePath(const std::string& storagePath) {
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) return;
    std::vector<std::string> searchPaths = fileUtils->getSearchPaths();
    searchPaths.insert(searchPaths.begin(), storagePath);
    fileUtils->setSearchPaths(searchPaths);
}

bool AssetsManager::checkUpdate() {
    if (_storagePath.empty()) {
        // No folder, or a refused one: nothing is fetched or written.
        reportError(ErrorCode::CANNOT_CREATE_FILE);
        return false;
    }
    if (_versionFileUrl.empty()) return false;
    // The version compared below is the one in force.
    finishInterruptedMove();

    // A handle left by an earlier check that no download took over.
    releaseHandle();
    network::ensureCurlInitialised();
    _curl = curl_easy_init();
    if (!_curl) {
        log("can not init curl");
        return false;
    }

    _version.clear();
    VersionSink sink{&_version, network::maxResponseBytes()};
    bool configured = network::configureSafeTransfer(_curl) &&
                      curl_easy_setopt(_curl, CURLOPT_URL, _versionFileUrl.c_str()) == CURLE_OK &&
                      curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, appendVersion) == CURLE_OK &&
                      curl_easy_setopt(_curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (_connectionTimeout) curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(_connectionTimeout));
    curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(_curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
    curl_easy_setopt(_curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTime);
    network::followDownloadRedirects(_curl, _versionFileUrl, network::kMaxDownloadRedirects);
    // An error status is a failed request, not a version text.
    curl_easy_setopt(_curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(_curl, CURLOPT_TIMEOUT, kVersionRequestTimeout);
    CURLcode result = configured ? curl_easy_perform(_curl) : CURLE_FAILED_INIT;
    curl_easy_setopt(_curl, CURLOPT_WRITEDATA, nullptr);

    if (result != CURLE_OK) {
        reportError(ErrorCode::NETWORK_ERROR);
        log("can not get version file content, error code is %d", static_cast<int>(result));
        releaseHandle();
        return false;
    }

    if (getVersion() == _version) {
        reportError(ErrorCode::ALREADY_NEWEST);
        log("there is not new version");
        prependStoragePath(_storagePath);
        releaseHandle();
        return false;
    }

    log("there is a new version: %s", _version.c_str());
    return true;
}

void AssetsManager::update() {
    if (_isDownloading) return;
    _isDownloading = true;

    if (_versionFileUrl.empty() || _packageUrl.empty() || _packageUrl.find(".zip") == std::string::npos) {
        log("no version file url, or no package url, or the package is not a zip file");
        _isDownloading = false;
        return;
    }
    if (!checkUpdate()) {
        _isDownloading = false;
        return;
    }

    _downloadedVersion =
        UserDefault::getInstance()->getStringForKey(keyWithHash(kDownloadedVersionKey, _packageUrl).c_str());
    Job job;
    job.mainThread = MainThreadQueue::current();
    if (!job.mainThread) {
        releaseHandle();
        _isDownloading = false;
        return;
    }
    // The worker takes the handle and copies of what it reads; the manager
    // stays alive until the worker's last report has run.
    job.curl = _curl;
    _curl = nullptr;
    job.version = _version;
    job.downloadedVersion = _downloadedVersion;
    job.packageUrl = _packageUrl;
    job.storagePath = _storagePath;
    job.storage = std::make_shared<network::StorageLock>(_storagePath);
    retain();
    std::thread([this, job = std::move(job)]() mutable { downloadAndUncompress(std::move(job)); }).detach();
}

void AssetsManager::downloadAndUncompress(Job job) {
    // The job's queue is the worker's only one: its last report takes it.
    const std::shared_ptr<MainThreadQueue>& mainThread = job.mainThread;
    auto post = [&](std::function<void(AssetsManager*)> task) { mainThread->post([this, task] { task(this); }); };
    const std::string version = job.version;
    const std::string downloadedKey = keyWithHash(kDownloadedVersionKey, job.packageUrl);
    const std::string zipPath = job.storagePath + kTempPackageName;

    // Nothing of the storage is touched before the lock is held.
    if (job.storage->tryLock() == network::StorageLock::Outcome::Busy) {
        log("AssetsManager: another update of %s is running, in this client or another; this update waits for it "
            "to end",
            job.storagePath.c_str());
    }
    bool ok = job.storage->lock() == network::StorageLock::Outcome::Held;
    if (ok && !journalOf(job.storagePath).pending()) {
        // The storage is whole: a move this process withheld it for ended.
        post([](AssetsManager* manager) { manager->releaseStorage(); });
    }
    if (!ok) {
        log("can not update %s: the storage cannot be written", job.storagePath.c_str());
        post([](AssetsManager* manager) {
            if (manager->_delegate) manager->_delegate->onUpdateError(ErrorCode::CANNOT_CREATE_FILE);
        });
        if (job.curl) curl_easy_cleanup(job.curl);
        job.curl = nullptr;
    } else if (const network::UpdateJournal journal = journalOf(job.storagePath); journal.pending()) {
        // Another manager's move stopped while this one waited: it is
        // finished first, and its version recorded on the main thread before
        // the journal goes.
        ok = false;
        if (job.curl) curl_easy_cleanup(job.curl);
        job.curl = nullptr;
        const std::optional<std::string> finished = finishMove(journal);
        if (finished) {
            const std::string packageUrl = job.packageUrl;
            const std::string installed = *finished;
            const bool wanted = installed == version;
            post([packageUrl, installed, journal, wanted, zipPath](AssetsManager* manager) {
                recordInstalled(packageUrl, installed);
                journal.end();
                manager->releaseStorage();
                remove(zipPath.c_str());
                if (wanted && manager->_delegate) manager->_delegate->onUpdateSuccess();
            });
            job.runAgain = !wanted;
        } else {
            post([](AssetsManager* manager) {
                if (manager->_delegate) manager->_delegate->onUpdateError(ErrorCode::UNZIP_FAILED);
            });
        }
    } else if (job.downloadedVersion != job.version || !packageKept(zipPath)) {
        // A package recorded as downloaded may be gone: another manager of
        // the storage installed it (and removed it) while this one waited.
        ok = downLoad(job);
        if (ok) {
            post([downloadedKey, version](AssetsManager*) {
                UserDefault::getInstance()->setStringForKey(downloadedKey.c_str(), version);
                UserDefault::getInstance()->flush();
            });
        }
    } else if (job.curl) {
        curl_easy_cleanup(job.curl);
        job.curl = nullptr;
    }

    if (ok && !unzipPackage(job)) {
        ok = false;
        remove(zipPath.c_str());
        post([downloadedKey](AssetsManager* manager) {
            UserDefault::getInstance()->setStringForKey(downloadedKey.c_str(), "");
            UserDefault::getInstance()->flush();
            if (manager->_delegate) manager->_delegate->onUpdateError(ErrorCode::UNZIP_FAILED);
        });
    }

    if (ok) {
        const std::string storagePath = job.storagePath;
        const std::string packageUrl = job.packageUrl;
        post([packageUrl, version, storagePath, zipPath](AssetsManager* manager) {
            // The version is recorded before the journal goes: a stop
            // between the two finishes nothing twice but the record.
            recordInstalled(packageUrl, version);
            journalOf(storagePath).end();
            manager->prependStoragePath(storagePath);
            if (remove(zipPath.c_str()) != 0) log("can not remove downloaded zip file %s", zipPath.c_str());
            if (manager->_delegate) manager->_delegate->onUpdateSuccess();
        });
    }

    _isDownloading = false;
    // The hold taken by update() and the storage's lock go after every
    // report above (the new version is recorded by then), and the queue with
    // them, on the main thread.
    MainThreadQueue::postLast(std::move(job.mainThread), [this, storage = std::move(job.storage),
                                                          runAgain = job.runAgain] {
        storage->unlock();
        if (runAgain) update();
        release();
    });
}

bool AssetsManager::downLoad(Job& job) {
    const std::string zipPath = job.storagePath + kTempPackageName;
    auto postError = [&](ErrorCode code) {
        job.mainThread->post([this, code] {
            if (_delegate) _delegate->onUpdateError(code);
        });
    };
    CURL* curl = job.curl;
    job.curl = nullptr;

    // Whole or not at all: a run stopped mid-download leaves no partial package.
    AtomicFileWriter package(zipPath, 0666);
    FILE* file = package.stream();
    if (!file) {
        postError(ErrorCode::CANNOT_CREATE_FILE);
        log("can not create file %s", zipPath.c_str());
        if (curl) curl_easy_cleanup(curl);
        return false;
    }

    PackageSink sink{file, 0, network::maxDownloadBytes()};
    ProgressState progress{job.mainThread, this, 0};
    CURLcode result = CURLE_FAILED_INIT;
    if (curl && curl_easy_setopt(curl, CURLOPT_URL, job.packageUrl.c_str()) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writePackage) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, assetsManagerProgressFunc);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTime);
        network::followDownloadRedirects(curl, job.packageUrl, network::kMaxDownloadRedirects);
        // The package may take long: only the version request has a limit.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
        result = curl_easy_perform(curl);
    }
    if (curl) curl_easy_cleanup(curl);
    // Nothing of a failed transfer stays behind: the writer drops it unnamed.
    if (result != CURLE_OK || !package.commit()) {
        postError(ErrorCode::NETWORK_ERROR);
        log("error when download package");
        return false;
    }
    log("succeed downloading package %s", loggableURL(job.packageUrl).c_str());
    return true;
}

int AssetsManager::assetsManagerProgressFunc(void* transfer, int64_t totalToDownload, int64_t nowDownloaded,
                                             int64_t, int64_t) {
    auto* state = static_cast<ProgressState*>(transfer);
    // No percentage before the size is known.
    if (totalToDownload <= 0 || nowDownloaded < 0) return 0;
    int percent = static_cast<int>(static_cast<double>(nowDownloaded) / static_cast<double>(totalToDownload) * 100);
    if (percent > 100) percent = 100;
    if (percent == state->lastPercent) return 0;
    state->lastPercent = percent;
    AssetsManager* manager = state->manager;
    state->mainThread->post([manager, percent] {
        if (manager->_delegate) manager->_delegate->onUpdateProgress(percent);
    });
    log("downloading... %d%%", percent);
    return 0;
}

bool AssetsManager::unzipPackage(const Job& job) {
    const std::string zipPath = job.storagePath + kTempPackageName;
    const std::string staging = job.storagePath + kStagingFolderName;
    log("start uncompressing");
    network::ZipExtractor::Options options = network::ZipExtractor::defaultOptions();
    const std::string& storage = job.storagePath;
    options.onFolderCreated = [&storage](const std::string& folder) {
        log("create directory %s", (storage + folder).c_str());
    };
    network::ZipExtractor::Result result = network::ZipExtractor::extract(zipPath, staging, options);
    using Status = network::ZipExtractor::Status;
    const std::string target = storage + result.entry;
    switch (result.status) {
        case Status::OK:
            break;
        case Status::CANNOT_OPEN:
            log("can not open downloaded zip file %s", zipPath.c_str());
            return false;
        case Status::CANNOT_READ_GLOBAL:
            log("can not read file global info of %s", zipPath.c_str());
            return false;
        case Status::CANNOT_READ_ENTRY:
            log("can not read file info");
            return false;
        case Status::UNSAFE_ENTRY:
            log("refused the entry %s: it would leave the storage folder", result.entry.c_str());
            return false;
        case Status::TOO_LARGE:
            log("refused %s: the package unpacks to more than its bound", zipPath.c_str());
            return false;
        case Status::CANNOT_CREATE_FOLDER:
            log("can not create directory %s", target.c_str());
            return false;
        case Status::CANNOT_OPEN_ENTRY:
            log("can not open file %s", result.entry.c_str());
            return false;
        case Status::CANNOT_CREATE_FILE:
            log("can not open destination file %s", target.c_str());
            return false;
        case Status::CANNOT_READ_DATA:
        case Status::CANNOT_WRITE:
            log("can not read zip file %s, error code is %d", result.entry.c_str(), result.code);
            return false;
        case Status::CANNOT_READ_NEXT:
            log("can not read next file");
            return false;
    }
    // Every staged file is checked, and the move recorded, before the first
    // file moves; a stop from here on is finished by the next manager.
    const network::UpdateJournal journal = journalOf(storage);
    std::vector<network::UpdateJournal::Move> moves;
    if (!journal.plan(&moves) || !journal.begin(job.version)) {
        journal.end();
        log("can not install the package");
        return false;
    }
    if (!journal.move(moves)) {
        log("can not install the package: the next manager of %s finishes it", storage.c_str());
        return false;
    }
    log("end uncompressing");
    return true;
}

}  // namespace ge::extension
