/*
 * Brings a storage folder up to the server's version by fetching only the assets that differ
 * between two manifests. Control runs as a state machine in `_state`: the public operations start
 * a step, the downloader callbacks carry it on, and listeners hear of it through `sendEvent`.
 * Files arrive in a staging folder, are checked against their MD5, and reach the storage folder
 * only in `finishUpdate`, under a journal that lets `openStorage` complete an interrupted move.
 * The storage lock is taken by `takeStorage` at the start of an operation and let go by
 * `releaseStorageIfResting` once the state needs no further work.
 */
#include "network/AssetsManagerEx.h"


#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/SharedStore.h"
#include "core/JsonReader.h"
#include "core/Log.h"
#include "core/LogLevel.h"
#include "core/Scheduler.h"
#include "network/AssetDigest.h"
#include "core/AtomicFile.h"
#include "network/EventListenerAssetsManagerEx.h"
#include "network/StorageFolder.h"
#include "network/ZipExtractor.h"
#include "scene/EventDispatcher.h"

namespace ge::extension {
namespace {

const char* const kVersionFile = "version.manifest";
const char* const kCachedManifest = "project.manifest";
// The new manifest together with the download state of its assets. Its presence at start-up is
// what makes an unfinished update resumable; `applyStaged` renames it to `kCachedManifest` once
// the files are in place.
const char* const kTempManifest = "project.manifest.temp";
const char* const kStagingFolder = "update.staging/";
const char* const kJournal = "update.journal";
// Kept apart from the staging folder, so a half-unpacked archive never mixes with the staged
// files.
const char* const kUnpackingFolder = "update.unpacking/";
const char* const kPartialSuffix = ".temp";

// One component of a version text: digits compare as numbers, anything else
// byte by byte.
int compareComponent(const std::string& a, const std::string& b) {
    // An empty component, as in "1..2", is not a number and falls through to the byte comparison.
    // The cast matters because `isdigit` is undefined for negative `char` values.
    auto digits = [](const std::string& s) {
        if (s.empty()) return false;
        for (char c : s) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        }
        return true;
    };
    if (digits(a) && digits(b)) {
        // Leading zeros are dropped: "007" becomes "7". For "000" the search finds nothing, and
        // `min` clamps the result to the length, which gives "", so "0" and "000" compare as
        // equal.
        std::string x = a.substr(std::min(a.find_first_not_of('0'), a.size()));
        std::string y = b.substr(std::min(b.find_first_not_of('0'), b.size()));
        // Without leading zeros the longer number is the larger one, so "10" beats "9" by length.
        // Nothing is converted to an integer, so a very long number cannot overflow.
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
    }
    // Reached when at least one side is not purely digits: "3" against "3b" gives -1, because a
    // prefix sorts first.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Gives back at least one part. Empty pieces are kept: "1.2." splits into "1", "2" and "", and an
// empty text into a single "".
std::vector<std::string> splitVersion(const std::string& version) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = version.find('.', start);
        parts.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

// The separator stays at the end, so a name can be appended directly: "a/b.zip" gives "a/". A path
// without a separator gives "".
std::string folderOf(const std::string& path) {
    size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// Dotted version texts compared component by component.
int compareVersionTexts(const std::string& a, const std::string& b) {
    std::vector<std::string> x = splitVersion(a);
    std::vector<std::string> y = splitVersion(b);
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        int c = compareComponent(x[i], y[i]);
        if (c != 0) return c;
    }
    // The shared components are equal here, so the text with more of them is newer: "1.2" against
    // "1.2.0" gives -1.
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

// What the manager does with files goes through the files' instance in force
// at that moment, never one kept from the manager's start: a script may
// destroy it (ge.FileUtils:destroyInstance()) while a download is under way,
// and the next getInstance makes another. Each fails when there is none.
bool fileExists(const std::string& path) {
    const FileUtils* files = FileUtils::getInstance();
    return files && files->isFileExist(path);
}

bool makeFolder(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    return files && files->createDirectory(path);
}

bool removeFolder(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    return files && files->removeDirectory(path);
}

bool removeFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    return files && files->removeFile(path);
}

bool renameInFolder(const std::string& folder, const std::string& from, const std::string& to) {
    FileUtils* files = FileUtils::getInstance();
    return files && files->renameFile(folder, from, to);
}

}  // namespace

// These ids travel with a download as its `customId`. The callbacks compare against them first and
// take any other id for an asset key of the manifest.
const std::string AssetsManagerEx::VERSION_ID = "@version";
const std::string AssetsManagerEx::MANIFEST_ID = "@manifest";
const std::string AssetsManagerEx::BATCH_UPDATE_ID = "@batch_update";

AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath) {
    // The nothrow form gives null when memory runs out, so callers have to check the result.
    auto* manager = new (std::nothrow) AssetsManagerEx(manifestUrl, storagePath);
    if (manager) manager->autorelease();
    return manager;
}

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _initialManifestPath(manifestUrl) {
    _eventName = EventListenerAssetsManagerEx::listenerIdOf(this);
    Director* director = Director::getInstance();
    _eventDispatcher = director ? director->getEventDispatcher() : nullptr;

    _downloader = std::make_shared<Downloader>();
    _downloader->setConnectionTimeout(8);
    // Each callback holds the manager while it runs: a listener may let the
    // last reference go.
    _downloader->_onError = [this](const Downloader::Error& error) {
        RefPtr<AssetsManagerEx> hold(this);
        onDownloadError(error);
        // The callback may have ended the operation, so the lock is let go here if the state has
        // come to rest. This happens inside the hold, while the manager is certain to exist.
        releaseStorageIfResting();
    };
    // `onDownloadProgress` itself does not move `_state`, so this callback needs no release of its
    // own.
    _downloader->_onProgress = [this](double total, double downloaded, const std::string& url,
                                      const std::string& customId) {
        RefPtr<AssetsManagerEx> hold(this);
        onDownloadProgress(total, downloaded, url, customId);
    };
    _downloader->_onSuccess = [this](const std::string& srcUrl, const std::string& path, const std::string& customId) {
        RefPtr<AssetsManagerEx> hold(this);
        onDownloadSuccess(srcUrl, path, customId);
        releaseStorageIfResting();
    };

    const FileUtils* files = FileUtils::getInstance();
    _storagePath = files ? network::checkedStorageFolder(*files, storagePath, "AssetsManagerEx") : "";
    if (_storagePath.empty()) {
        // Nothing is read, made or removed: every operation reports the
        // manager not ready.
        _state = State::UPDATE_FAILED;
        return;
    }
    makeFolder(_storagePath);
    _versionFilePath = _storagePath + kVersionFile;
    _cachedManifestPath = _storagePath + kCachedManifest;
    _tempManifestPath = _storagePath + kTempManifest;
    _stagingPath = _storagePath + kStagingFolder;
    _journalPath = _storagePath + kJournal;
    _journal = network::UpdateJournal(_storagePath, _stagingPath, _journalPath, "AssetsManagerEx");
    _storageLock = network::StorageLock(_storagePath);

    // While another manager or process updates S, nothing of it is read or
    // changed here: the first operation that gets the lock opens it. A
    // storage that cannot be written is read as it is: nothing can change it.
    switch (_storageLock.tryLock()) {
        case network::StorageLock::Outcome::Held:
            // Opening ends in IDLE, a resting state, so the release that follows gives the lock
            // back at once. A manager that merely exists does not keep others from updating the
            // same storage.
            openStorage();
            releaseStorageIfResting();
            break;
        case network::StorageLock::Outcome::Busy:
            ge::log("AssetsManagerEx : another update of %s is running; the manager reads it when it gets its turn\n",
                    _storagePath.c_str());
            break;
        case network::StorageLock::Outcome::CannotWrite:
            ge::log("AssetsManagerEx : the storage %s cannot be written; it is read but not updated\n",
                    _storagePath.c_str());
            openStorage();
            break;
    }
}

// Reads the storage folder from scratch. Besides the constructor, `takeStorage` calls it when the
// storage was never opened or has changed since the lock was let go. The state goes back to IDLE
// and the manifests are made anew, so what was learnt about the server's version is dropped.
void AssetsManagerEx::openStorage() {
    // `createManifests` can send an event, and `sendEvent` tries to let the lock go. This flag
    // stops that while the storage is only half read.
    _openingStorage = true;
    // An update that was being put in force when the process stopped is
    // finished before anything reads the storage folder.
    if (fileExists(_journalPath)) finishJournal();
    _state = State::IDLE;
    _updateRequested = false;
    createManifests();
    _storageOpened = true;
    _openingStorage = false;
}

// A fingerprint of the three files that an update by another manager would alter. It is taken when
// the lock is let go and compared when the lock is taken again.
std::string AssetsManagerEx::storageStamp() const {
    return fileChangeStamp(_cachedManifestPath) + "|" + fileChangeStamp(_tempManifestPath) + "|" +
           fileChangeStamp(_journalPath);
}

bool AssetsManagerEx::takeStorage(EventCode refusal) {
    // A refused storage path passes as well: `guardReady` then reports the problem, so the caller
    // gets an event in either case.
    if (_storagePath.empty() || _storageLock.held()) return true;
    switch (_storageLock.tryLock()) {
        case network::StorageLock::Outcome::Held:
            break;
        case network::StorageLock::Outcome::Busy:
            ge::log("AssetsManagerEx : another update of %s is running; try again when it ends\n",
                    _storagePath.c_str());
            // The caller picks the event code, so a refused check is reported as a failed manifest
            // download and a refused update as an incomplete one.
            sendEvent(refusal, "", "another update of this storage is running");
            return false;
        case network::StorageLock::Outcome::CannotWrite:
            // Every operation writes S; what it holds is still read.
            if (!_storageOpened) openStorage();
            ge::log("AssetsManagerEx : the storage %s cannot be written\n", _storagePath.c_str());
            sendEvent(refusal, "", "the storage cannot be written");
            return false;
    }
    // An unchanged stamp keeps the state between operations: after a check that ended in
    // UPDATE_AVAILABLE, `update` goes straight on to the manifest. A different stamp means the
    // files moved on in the meantime, and the manager starts again from IDLE.
    if (!_storageOpened || storageStamp() != _stampWhenReleased) openStorage();
    return true;
}

void AssetsManagerEx::releaseStorageIfResting() {
    // A pending save still has to write the temporary manifest, which needs the lock.
    // `saveDownloadStates` clears the flag and calls this method again afterwards.
    if (!_storageLock.held() || _openingStorage || _statesSavePending) return;
    // UPDATE_AVAILABLE is a resting state only when nobody asked for the update. With a request
    // pending, the next step follows right after the event and must not lose the lock.
    const bool resting = _state == State::IDLE || _state == State::UP_TO_DATE || _state == State::UPDATE_FAILED ||
                         (_state == State::UPDATE_AVAILABLE && !_updateRequested);
    if (!resting) return;
    // The stamp is taken before the unlock. Taken afterwards, it could already include another
    // manager's changes, and `takeStorage` would miss them.
    _stampWhenReleased = storageStamp();
    _storageLock.unlock();
}

AssetsManagerEx::~AssetsManagerEx() {
    *_alive = false;
    // Nothing of this manager's downloads may land in S once it is gone.
    _downloader->cancel();
    if (_statesSavePending) saveDownloadStates();
    _downloader->_onError = nullptr;
    _downloader->_onProgress = nullptr;
    _downloader->_onSuccess = nullptr;
}

void AssetsManagerEx::sendEvent(EventCode code, const std::string& assetId, const std::string& message,
                                int curleCode, int curlmCode) {
    // A listener may start another manager of S as it hears this one end.
    releaseStorageIfResting();
    // The event lives on the stack, so it is valid only during the dispatch. A listener may call
    // back into the manager from here, which is why the callers set `_state` before they send.
    if (!_eventDispatcher) return;
    EventAssetsManagerEx event(_eventName, this, code, assetId, message, curleCode, curlmCode, _percent,
                               _percentByFile);
    _eventDispatcher->dispatchEvent(&event);
}

// --- manifests ----------------------------------------------------------------------------

void AssetsManagerEx::createManifests() {
    _ready = FileUtils::getInstance() != nullptr;
    _localManifest = RefPtr<Manifest>::adopt(new (std::nothrow) Manifest());
    _tempManifest = RefPtr<Manifest>::adopt(new (std::nothrow) Manifest());
    _remoteManifest = RefPtr<Manifest>::adopt(new (std::nothrow) Manifest());
    // All or nothing: if one manifest cannot be made, the others are dropped too and `_ready`
    // stays false, so the operations stop at their guard instead of meeting a null manifest.
    if (!_ready || !_localManifest || !_tempManifest || !_remoteManifest) {
        _ready = false;
        _localManifest = nullptr;
        _tempManifest = nullptr;
        _remoteManifest = nullptr;
        return;
    }
    chooseLocalManifest();
    // The order matters: `chooseLocalManifest` may empty the whole storage folder, and then there
    // must be no unfinished update left to load here. A temporary manifest that cannot be parsed
    // is removed, since nothing could be resumed from it.
    _tempManifest->parseManifestFile(_tempManifestPath);
    if (!_tempManifest->isLoaded()) removeFile(_tempManifestPath);
}

// Picks the manifest in force from two candidates: the one given to the constructor and the one an
// earlier update left in the storage. The cached one wins unless the other is strictly newer, so
// equal versions keep the downloaded files in use.
void AssetsManagerEx::chooseLocalManifest() {
    RefPtr<Manifest> cached;
    if (fileExists(_cachedManifestPath)) {
        cached = RefPtr<Manifest>::adopt(new (std::nothrow) Manifest());
        if (cached) cached->parseManifestFile(_cachedManifestPath);
        if (!cached || !cached->isLoaded()) {
            removeFile(_cachedManifestPath);
            cached = nullptr;
        }
    }
    _localManifest->parseManifestFile(_initialManifestPath);
    if (_localManifest->isLoaded() && cached) {
        // Dotted versions compare by number, so the app's 1.10 is newer
        // than a cached 1.9.
        if (compareVersionTexts(_localManifest->getVersion(), cached->getVersion()) > 0) {
            // The whole folder goes, including staged files and the temporary manifest, because
            // they belong to an update of a version the app has already passed.
            removeFolder(_storagePath);
            makeFolder(_storagePath);
        } else {
            _localManifest = cached;
        }
    } else if (!_localManifest->isLoaded() && cached) {
        _localManifest = cached;
    }
    if (_localManifest->isLoaded()) {
        _localManifest->prependToSearchPaths();
    } else {
        ge::log("AssetsManagerEx : No local manifest file found error.\n");
        sendEvent(EventCode::LOCAL_MANIFEST_MISSING);
    }
}

// Has to run after `takeStorage`, which may be what opens the storage and creates the manifests in
// the first place. Both failures send the same event; only the log line tells them apart.
bool AssetsManagerEx::guardReady() {
    if (!_ready) {
        ge::log("AssetsManagerEx : Manifests uninited.\n");
        sendEvent(EventCode::LOCAL_MANIFEST_MISSING);
        return false;
    }
    if (!_localManifest->isLoaded()) {
        ge::log("AssetsManagerEx : No local manifest file found error.\n");
        sendEvent(EventCode::LOCAL_MANIFEST_MISSING);
        return false;
    }
    return true;
}

// --- the steps ----------------------------------------------------------------------------

void AssetsManagerEx::checkUpdate() {
    // A listener reached through `sendEvent` may drop the last outside reference. The hold keeps
    // the members valid until the method returns.
    RefPtr<AssetsManagerEx> hold(this);
    if (!takeStorage(EventCode::MANIFEST_DOWNLOAD_FAILED)) return;
    if (!guardReady()) return;
    switch (_state) {
    case State::IDLE:
    case State::VERSION_PENDING:
        fetchVersionFile();
        break;
    case State::UPDATE_AVAILABLE:
    case State::UPDATE_FAILED:
        sendEvent(EventCode::NEW_VERSION_AVAILABLE);
        break;
    // Answered from memory: once the manager is UP_TO_DATE, no request goes out again until the
    // storage is reopened.
    case State::UP_TO_DATE:
        sendEvent(EventCode::ALREADY_CURRENT);
        break;
    default:
        break;
    }
}

// Enters the sequence at whichever step the state names, so it can be called before, after or in
// the middle of a check.
void AssetsManagerEx::update() {
    RefPtr<AssetsManagerEx> hold(this);
    if (!takeStorage(EventCode::UPDATE_INCOMPLETE)) return;
    if (!guardReady()) return;
    // Set only after `takeStorage`, because opening the storage clears it. The reading steps look
    // at it to decide whether to go on by themselves after announcing a new version.
    _updateRequested = true;
    switch (_state) {
    case State::IDLE:
        _state = State::VERSION_PENDING;
        fetchVersionFile();
        break;
    case State::VERSION_PENDING:
        fetchVersionFile();
        break;
    case State::VERSION_DOWNLOADED:
        readVersionFile();
        break;
    case State::MANIFEST_PENDING:
        fetchRemoteManifest();
        break;
    case State::MANIFEST_DOWNLOADED:
        readRemoteManifest();
        break;
    case State::UPDATE_AVAILABLE:
    case State::UPDATE_FAILED:
        if (_remoteManifest->isLoaded()) {
            beginUpdate();
        } else {
            _state = State::MANIFEST_PENDING;
            fetchRemoteManifest();
        }
        break;
    case State::UPDATING:
    case State::UP_TO_DATE:
        _updateRequested = false;
        break;
    default:
        break;  // a download is running: the request is remembered
    }
}

void AssetsManagerEx::fetchVersionFile() {
    // The state changes as soon as a download starts, so a second call while it runs ends here and
    // does not fetch the file twice.
    if (_state != State::IDLE && _state != State::VERSION_PENDING) return;
    const std::string& url = _localManifest->getVersionFileUrl();
    if (!url.empty()) {
        _state = State::VERSION_DOWNLOADING;
        // Both files are JSON texts: one the reader would refuse is not fetched.
        _downloader->downloadAsync(url, _versionFilePath, VERSION_ID, json::kMaxTextBytes);
    } else {
        // A manifest without a version file is an ordinary set-up, not news.
        ge::logDebug("AssetsManagerEx : No version file found, step skipped");
        // The version file only spares the larger manifest download. Without one, the manifest
        // itself tells whether there is something new.
        _state = State::MANIFEST_PENDING;
        fetchRemoteManifest();
    }
}

void AssetsManagerEx::fetchRemoteManifest() {
    if (_state != State::MANIFEST_PENDING) return;
    const std::string& url = _localManifest->getManifestFileUrl();
    if (!url.empty()) {
        _state = State::MANIFEST_DOWNLOADING;
        _downloader->downloadAsync(url, _tempManifestPath, MANIFEST_ID, json::kMaxTextBytes);
    } else {
        ge::log("AssetsManagerEx : No manifest file found, check update failed\n");
        // Back to IDLE before the event, so a listener that checks again starts from the
        // beginning.
        _state = State::IDLE;
        sendEvent(EventCode::MANIFEST_DOWNLOAD_FAILED);
    }
}

// Decides from the small version file whether the full manifest is needed. A file that cannot be
// parsed is not an error for the caller: the manifest is fetched and decides instead.
void AssetsManagerEx::readVersionFile() {
    if (_state != State::VERSION_DOWNLOADED) return;
    _remoteManifest->parseVersionFile(_versionFilePath);
    if (!_remoteManifest->isVersionLoaded()) {
        ge::log("AssetsManagerEx : Fail to parse version file, step skipped\n");
        _state = State::MANIFEST_PENDING;
        fetchRemoteManifest();
    } else if (_localManifest->sameVersionAs(_remoteManifest.get())) {
        _state = State::UP_TO_DATE;
        sendEvent(EventCode::ALREADY_CURRENT);
    } else {
        _state = State::UPDATE_AVAILABLE;
        sendEvent(EventCode::NEW_VERSION_AVAILABLE);
        if (_updateRequested) {
            _state = State::MANIFEST_PENDING;
            fetchRemoteManifest();
        }
    }
}

// The same decision as in `readVersionFile`, now with the full asset list at hand, so a requested
// update can start at once. A failure returns to IDLE, from where the next check fetches
// everything again.
void AssetsManagerEx::readRemoteManifest() {
    if (_state != State::MANIFEST_DOWNLOADED) return;
    _remoteManifest->parseManifestFile(_tempManifestPath);
    if (!_remoteManifest->isLoaded()) {
        ge::log("AssetsManagerEx : Error parsing manifest file\n");
        // The download replaced the states of an unfinished earlier update:
        // they are written back, or the file goes.
        if (_tempManifest && _tempManifest->isLoaded()) {
            saveDownloadStates();
        } else {
            removeFile(_tempManifestPath);
        }
        _state = State::IDLE;
        sendEvent(EventCode::MANIFEST_PARSE_FAILED);
    } else if (_localManifest->sameVersionAs(_remoteManifest.get())) {
        _state = State::UP_TO_DATE;
        sendEvent(EventCode::ALREADY_CURRENT);
    } else {
        _state = State::UPDATE_AVAILABLE;
        sendEvent(EventCode::NEW_VERSION_AVAILABLE);
        if (_updateRequested) beginUpdate();
    }
}

std::string AssetsManagerEx::stagedPathOf(const std::string& path) const { return _stagingPath + path; }

// Works out which files are still to be fetched and starts the batch. The counters are cleared
// first because the callbacks only ever add to them. The state check lets an update begin only
// from UPDATE_AVAILABLE, so a call while one is running does nothing.
void AssetsManagerEx::beginUpdate() {
    if (_state != State::UPDATE_AVAILABLE) return;
    _state = State::UPDATING;
    _updateRequested = false;
    _failedUnits.clear();
    _downloadUnits.clear();
    _downloadedSizes.clear();
    _totalToDownload = 0;
    _remainingToDownload = 0;
    _percent = 0;
    _percentByFile = 0;
    _sizesCollected = 0;
    _totalSize = 0;
    _downloadedSum = 0;
    _sizesComplete = false;

    // Resuming is possible only when the saved states belong to the very version the server offers
    // now. Otherwise the staged files stem from another version, and the other branch throws them
    // away.
    if (_tempManifest->isLoaded() && _tempManifest->sameVersionAs(_remoteManifest.get())) {
        // Resume: the staged files of the earlier attempt stay. Files the
        // version in force already has are never fetched, even when the
        // process ended before their state was saved.
        auto diff = _localManifest->diffAssets(_remoteManifest.get());
        for (const auto& [key, entry] : _remoteManifest->getAssets()) {
            if (!diff.count(key)) _tempManifest->setAssetDownloadState(key, Manifest::DownloadState::DONE);
        }
        Downloader::DownloadUnits units;
        _tempManifest->collectUnfinishedDownloads(units);
        for (auto it = units.begin(); it != units.end();) {
            const Manifest::AssetEntry& entry = _tempManifest->getAssets().at(it->first);
            // The process may have stopped after a file arrived but before its state was saved. A
            // file whose bytes already match is marked done and not fetched again.
            if (takeArrivedStaged(entry)) {
                _tempManifest->setAssetDownloadState(it->first, Manifest::DownloadState::DONE);
                it = units.erase(it);
                continue;
            }
            it->second.storagePath = stagedPathOf(entry.path);
            makeFolder(folderOf(it->second.storagePath));
            ++it;
        }
        // The manifest just downloaded replaced the saved states on disk.
        saveDownloadStates();
        _downloadUnits = units;
        startBatch("Resuming from previous unfinished update, %d files remains to be finished.");
    } else {
        // From here on both pointers name one manifest, so a state set through `_tempManifest`
        // shows in `_remoteManifest` too. In the resume branch they are separate objects.
        _tempManifest = _remoteManifest;
        // Files staged for another version are never put in force.
        removeFolder(_stagingPath);
        makeFolder(_stagingPath);
        auto diff = _localManifest->diffAssets(_remoteManifest.get());
        // The versions differ but no asset does. Nothing is fetched, and `finishUpdate` puts the
        // manifest that was just downloaded in force.
        if (diff.empty()) {
            finishUpdate();
            return;
        }
        const std::string& packageUrl = _remoteManifest->getPackageUrl();
        for (const auto& [key, change] : diff) {
            if (change.kind == Manifest::DiffType::REMOVED_ASSET) continue;  // removed when applied
            Downloader::DownloadUnit unit;
            // The two parts are joined as they are; no separator is added here.
            unit.srcUrl = packageUrl + change.entry.path;
            unit.storagePath = stagedPathOf(change.entry.path);
            unit.customId = key;
            makeFolder(folderOf(unit.storagePath));
            _downloadUnits.emplace(key, unit);
        }
        for (const auto& [key, entry] : _remoteManifest->getAssets()) {
            if (!diff.count(key)) _tempManifest->setAssetDownloadState(key, Manifest::DownloadState::DONE);
        }
        // Written before the first transfer starts, so a process stopped during the batch finds
        // the unchanged assets marked done and resumes with the rest.
        saveDownloadStates();
        startBatch("Start to update %d files from remote package.");
    }
}

// The format must hold exactly one `%d`. The totals are set before the batch starts because the
// callbacks calculate with them. After a resume they count only the files still missing, so the
// percentage starts again from 0.
void AssetsManagerEx::startBatch(const char* messageFormat) {
    _totalToDownload = _remainingToDownload = static_cast<int32_t>(_downloadUnits.size());
    _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
    char message[160];
    std::snprintf(message, sizeof message, messageFormat, _totalToDownload);
    sendEvent(EventCode::PROGRESS, "", message);
}

void AssetsManagerEx::downloadFailedAssets() {
    RefPtr<AssetsManagerEx> hold(this);
    if (!takeStorage(EventCode::UPDATE_INCOMPLETE)) return;
    if (!_ready) {
        ge::log("AssetsManagerEx : Manifests uninited.\n");
        sendEvent(EventCode::LOCAL_MANIFEST_MISSING);
        return;
    }
    // Only a failed batch has anything to fetch again; elsewhere this would
    // put a manifest in force without its assets.
    if (_state != State::UPDATE_FAILED) return;
    ge::log("AssetsManagerEx : Start update %lu failed assets.\n", static_cast<unsigned long>(_failedUnits.size()));
    // As at a start: what a failed transfer left in its partial file is
    // continued where the server takes ranges (a damaged file left none).
    Downloader::DownloadUnits units = _failedUnits;
    for (auto& [key, unit] : units) unit.resumeDownload = true;
    downloadAssets(units);
}

void AssetsManagerEx::downloadAssets(const Downloader::DownloadUnits& units) {
    if (_state == State::UPDATING || !_localManifest || !_localManifest->isLoaded() || !_remoteManifest ||
        !_remoteManifest->isLoaded()) {
        return;
    }
    if (!units.empty()) {
        _state = State::UPDATING;
        _downloadUnits = units;
        _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
    } else if (_remainingToDownload <= 0) {
        finishUpdate();
    }
}

// --- downloader callbacks ------------------------------------------------------------------

void AssetsManagerEx::onDownloadError(const Downloader::Error& error) {
    // The three kinds of download fail differently: a lost version file only skips a step, a lost
    // manifest ends the check, and a lost asset is noted while the rest of the batch goes on.
    if (error.customId == VERSION_ID) {
        ge::log("AssetsManagerEx : Fail to download version file, step skipped\n");
        _state = State::MANIFEST_PENDING;
        fetchRemoteManifest();
    } else if (error.customId == MANIFEST_ID) {
        _state = State::IDLE;
        sendEvent(EventCode::MANIFEST_DOWNLOAD_FAILED, error.customId, error.message, error.curleCode,
                  error.curlmCode);
    } else {
        auto unit = _downloadUnits.find(error.customId);
        // The unit is kept for `downloadFailedAssets`. `_remainingToDownload` is not lowered, so
        // the batch's end cannot be mistaken for success.
        if (unit != _downloadUnits.end()) _failedUnits.emplace(unit->first, unit->second);
        sendEvent(EventCode::ASSET_FAILED, error.customId, error.message, error.curleCode, error.curlmCode);
    }
}

void AssetsManagerEx::onDownloadProgress(double total, double downloaded, const std::string&,
                                         const std::string& customId) {
    if (customId == VERSION_ID || customId == MANIFEST_ID) {
        // Before the size is announced the step counts as just begun.
        _percent = total > 0 ? static_cast<float>(100 * downloaded / total) : 0.0f;
        sendEvent(EventCode::PROGRESS, customId);
        return;
    }
    auto known = _downloadedSizes.find(customId);
    if (known != _downloadedSizes.end()) {
        // A report carries the bytes of the file so far, not those since the last report, so only
        // the difference is added: 300 known and 500 now adds 200. A transfer that starts over
        // lowers the sum accordingly.
        _downloadedSum += downloaded - known->second;
        known->second = downloaded;
    } else {
        // The first report of a file is also where its full size becomes known, so the state
        // change and the size are recorded once per file.
        if (_tempManifest) {
            _tempManifest->setAssetDownloadState(customId, Manifest::DownloadState::IN_PROGRESS);
            downloadStatesChanged();
        }
        _downloadedSizes.emplace(customId, downloaded);
        _downloadedSum += downloaded;
        _totalSize += total;
        ++_sizesCollected;
        // The overall percentage waits until as many sizes are known as there are files. Before
        // that, each new size would enlarge the total and make the percentage jump back.
        if (_sizesCollected >= _totalToDownload) _sizesComplete = true;
    }
    if (_sizesComplete && _state == State::UPDATING && _totalSize > 0) {
        double percent = 100 * _downloadedSum / _totalSize;
        // An event goes out only when the whole percent changes. `_percent` keeps the value last
        // sent: from 41.2 to 41.9 nothing is sent, at 42.0 one event is.
        if (std::floor(percent) != std::floor(static_cast<double>(_percent))) {
            _percent = static_cast<float>(percent);
            sendEvent(EventCode::PROGRESS);
        }
    }
}

void AssetsManagerEx::onDownloadSuccess(const std::string&, const std::string& storagePath,
                                        const std::string& customId) {
    if (customId == VERSION_ID) {
        _state = State::VERSION_DOWNLOADED;
        readVersionFile();
        return;
    }
    if (customId == MANIFEST_ID) {
        _state = State::MANIFEST_DOWNLOADED;
        readRemoteManifest();
        return;
    }
    if (customId == BATCH_UPDATE_ID) {
        // This id marks the end of the batch, not its success: files may have failed on the way.
        // Both conditions must hold before anything is put in force.
        if (_state != State::UPDATING) return;
        if (_failedUnits.empty() && _remainingToDownload <= 0) {
            finishUpdate();
        } else {
            failUpdate();
        }
        return;
    }
    // One asset. Its bytes count only once they match the manifest's MD5.
    static const std::unordered_map<std::string, Manifest::AssetEntry> kNone;
    const auto& assets = _remoteManifest ? _remoteManifest->getAssets() : kNone;
    auto asset = assets.find(customId);
    if (asset != assets.end() && !verifyStaged(customId, asset->second)) {
        // Damaged bytes are removed so that the next attempt does not build on them, and the unit
        // joins the failed ones. The counter stays as it is, since the file is still missing.
        removeFile(storagePath);
        auto unit = _downloadUnits.find(customId);
        if (unit != _downloadUnits.end()) _failedUnits.emplace(unit->first, unit->second);
        sendEvent(EventCode::ASSET_FAILED, customId, "The file does not match its MD5: " + asset->second.path);
        return;
    }
    if (asset != assets.end()) {
        _tempManifest->setAssetDownloadState(customId, Manifest::DownloadState::DONE);
        downloadStatesChanged();
    }
    if (_downloadUnits.count(customId)) {
        --_remainingToDownload;
        if (_totalToDownload > 0) {
            // With 8 files in the batch and 6 remaining, this gives 100 * 2 / 8 = 25. A retry
            // keeps the old total: if 2 of 10 failed, it goes on from 80 and reaches 90 with the
            // first one.
            _percentByFile = 100.0f * static_cast<float>(_totalToDownload - _remainingToDownload) /
                             static_cast<float>(_totalToDownload);
        }
        sendEvent(EventCode::PROGRESS);
    }
    sendEvent(EventCode::ASSET_DONE, customId);
    // A file that failed earlier and has arrived now must leave the list, or the end of the batch
    // would still count the update as failed.
    _failedUnits.erase(customId);
}

// --- putting an update in force ------------------------------------------------------------

bool AssetsManagerEx::verifyStaged(const std::string& key, const Manifest::AssetEntry& entry) const {
    // Used twice for a file: as it arrives and again in `finishUpdate`, because time and even a
    // restart may lie between the two. A file that cannot be read counts as missing.
    std::string digest;
    std::string path = stagedPathOf(entry.path);
    if (!md5OfFile(path, &digest)) {
        ge::log("AssetsManagerEx : the downloaded file of %s is missing: %s\n", key.c_str(), path.c_str());
        return false;
    }
    if (!sameDigest(digest, entry.md5)) {
        ge::log("AssetsManagerEx : the MD5 of %s is %s, its manifest says %s\n", key.c_str(), digest.c_str(),
                entry.md5.c_str());
        return false;
    }
    return true;
}

// Looks for a finished file first under its final name, then under the partial one, which covers a
// stop between the last byte and the rename. A partial file that does not match is left where it
// is, and the unit stays in the list to be fetched.
bool AssetsManagerEx::takeArrivedStaged(const Manifest::AssetEntry& entry) const {
    const std::string path = stagedPathOf(entry.path);
    const std::string partial = path + kPartialSuffix;
    auto matches = [&entry](const std::string& file) {
        std::string digest;
        return md5OfFile(file, &digest) && sameDigest(digest, entry.md5);
    };
    if (matches(path)) return true;
    if (!matches(partial)) return false;
    // One rename: the file has its name or is still the partial file.
    std::error_code ec;
    std::filesystem::rename(partial, path, ec);
    if (ec) ge::log("AssetsManagerEx : can not rename %s: %s\n", partial.c_str(), ec.message().c_str());
    return !ec;
}

// Takes back a success: the asset is no longer done, gets a fresh download unit, and raises the
// counter that its arrival had lowered. The retry can then bring the counter to zero again. `at`
// throws for an unknown key, so the key must come from the remote manifest.
void AssetsManagerEx::markFailed(const std::string& key) {
    _tempManifest->setAssetDownloadState(key, Manifest::DownloadState::NOT_STARTED);
    const Manifest::AssetEntry& entry = _remoteManifest->getAssets().at(key);
    Downloader::DownloadUnit unit;
    unit.srcUrl = _remoteManifest->getPackageUrl() + entry.path;
    unit.storagePath = stagedPathOf(entry.path);
    unit.customId = key;
    _failedUnits[key] = unit;
    ++_remainingToDownload;
}

// Gathers many state changes into one write. A batch can finish many small files close together,
// and each save writes the whole manifest. Without a scheduler the save happens at once.
void AssetsManagerEx::downloadStatesChanged() {
    if (_statesSavePending) return;
    Director* director = Director::getInstance();
    Scheduler* scheduler = director ? director->getScheduler() : nullptr;
    if (!scheduler) {
        saveDownloadStates();
        return;
    }
    _statesSavePending = true;
    // Without a hold: a manager let go before the frame saves in its destructor.
    scheduler->performFunctionInEngineThread([this, alive = _alive] {
        // `alive` is a shared flag captured by value, so it can be read after the manager is gone,
        // and it is tested before any member is touched. The second test skips a save that was
        // done or cancelled in the meantime.
        if (*alive && _statesSavePending) saveDownloadStates();
    });
}

void AssetsManagerEx::saveDownloadStates() {
    // Cleared first, because `releaseStorageIfResting` at the end refuses to let the lock go while
    // a save is pending.
    _statesSavePending = false;
    if (_tempManifest && _tempManifest->isLoaded()) _tempManifest->saveToFile(_tempManifestPath);
    releaseStorageIfResting();
}

void AssetsManagerEx::failUpdate() {
    // Written before the event, since `sendEvent` may let the lock go and the stamp taken there
    // has to include this write.
    saveDownloadStates();
    _state = State::UPDATE_FAILED;
    sendEvent(EventCode::UPDATE_INCOMPLETE);
}

// Puts the staged files in force in a fixed order: check them all, unpack the archives, plan the
// moves, write the journal, then move. Until the journal is written, a failure leaves the files in
// force untouched and only marks what must be fetched again.
void AssetsManagerEx::finishUpdate() {
    // The temporary manifest is put in force or saved below.
    _statesSavePending = false;
    auto diff = _localManifest->diffAssets(_remoteManifest.get());
    // Every new or changed file is checked once more: staged files of an
    // earlier run may be gone or damaged.
    bool failed = false;
    std::vector<std::string> removed;
    std::vector<std::string> archives;
    for (const auto& [key, change] : diff) {
        if (change.kind == Manifest::DiffType::REMOVED_ASSET) {
            removed.push_back(change.entry.path);
            continue;
        }
        // A leftover partial file must not be carried into the storage folder along with the
        // finished ones.
        removeFile(stagedPathOf(change.entry.path) + kPartialSuffix);
        if (!verifyStaged(key, change.entry)) {
            markFailed(key);
            sendEvent(EventCode::ASSET_FAILED, key, "The file does not match its MD5: " + change.entry.path);
            failed = true;
        } else if (change.entry.compressed) {
            archives.push_back(key);
        }
    }
    // Archives are unpacked only when all files passed, so a batch that has to be retried anyway
    // does no needless work.
    if (!failed) {
        for (const std::string& key : archives) {
            std::string path = stagedPathOf(_remoteManifest->getAssets().at(key).path);
            if (unzipArchive(path)) continue;
            sendEvent(EventCode::DECOMPRESS_FAILED, "", "Unable to decompress file " + path);
            // The archive matched its MD5 and still could not be unpacked. Removing it makes the
            // retry fetch it anew.
            removeFile(path);
            markFailed(key);
            failed = true;
        }
    }
    if (failed) {
        failUpdate();
        return;
    }
    // The contents now lie beside the archives in the staging folder, so the archives themselves
    // are dropped and do not reach the storage folder.
    for (const std::string& key : archives) {
        removeFile(stagedPathOf(_remoteManifest->getAssets().at(key).path));
    }

    // Every staged file is checked before the first one moves.
    std::vector<network::UpdateJournal::Move> moves;
    if (!_journal.plan(&moves)) {
        failUpdate();
        return;
    }
    // The moves can be planned again from the staging folder, but the removals are known only from
    // the diff, so the journal records them, one path a line: "a.png\nb/c.lua\n".
    std::string journal;
    for (const std::string& path : removed) journal += path + "\n";
    // The turning point: a process stopped before this leaves the old version in force, one
    // stopped after it has the move finished by `openStorage`.
    if (!_journal.begin(journal)) {
        failUpdate();
        return;
    }
    if (!applyStaged(moves, removed)) {
        // The journal stays: the next manager finishes the move.
        _state = State::UPDATE_FAILED;
        sendEvent(EventCode::UPDATE_INCOMPLETE);
        return;
    }
    // The new manifest becomes the one later checks compare with. `_remoteManifest` is null from
    // here until the storage is reopened, so code that may run afterwards has to test it.
    _localManifest = _remoteManifest;
    _remoteManifest = nullptr;
    _localManifest->prependToSearchPaths();
    _state = State::UP_TO_DATE;
    sendEvent(EventCode::UPDATE_DONE);
}

// Runs from `finishUpdate` and, after an interruption, from `finishJournal`, so each step must
// bear being repeated. The manifest is renamed only after the files are in place, and the journal
// ends last: a stop at any point before that leads back here.
bool AssetsManagerEx::applyStaged(const std::vector<network::UpdateJournal::Move>& moves,
                                  const std::vector<std::string>& removedPaths) {
    if (!_journal.move(moves)) return false;
    for (const std::string& path : removedPaths) {
        // The paths may come from a journal read from disk, so both checks must pass before a file
        // is deleted. The result of the removal is not looked at, since a repeated run may find
        // the file already gone.
        if (!Manifest::isContainedPath(path)) continue;
        const std::string checked = FileUtils::checkedPathInFolder(_storagePath, path);
        if (!checked.empty()) removeFile(checked);
    }
    // On a repeated run the rename may already have happened. A missing temporary manifest
    // therefore counts as done, not as a failure.
    if (fileExists(_tempManifestPath) &&
        !renameInFolder(_storagePath, kTempManifest, kCachedManifest)) {
        ge::log("AssetsManagerEx : can not put %s in force: errno %d\n", _tempManifestPath.c_str(), errno);
        return false;
    }
    _journal.end();
    return true;
}

void AssetsManagerEx::finishJournal() {
    // The journal was written whole, one path a line, each ending in '\n': a
    // line cut short or holding a nul byte is damage (it could name another
    // file), left out, and said in the one line below.
    std::vector<std::string> removed;
    // A record that cannot be read counts as empty: no file is removed, but the staged files are
    // still moved.
    const std::string text = _journal.record().value_or(std::string());
    std::string damage;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // For "a\nb" the entry "a" is used and "b" is left out, since the full name behind "b" is
        // unknown and could be that of another file.
        if (end == std::string::npos) {
            damage = "its last line is cut short";
            break;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.find('\0') != std::string::npos) {
            // Only the first damage found is kept for the log line; the reading goes on, so later
            // whole lines still count.
            if (damage.empty()) damage = "a line holds a nul byte";
        } else if (!line.empty()) {
            // Removals are confined to the storage all the same (applyStaged).
            if (damage.empty() && FileUtils::checkedPathInFolder(_storagePath, line).empty()) {
                damage = "a line names a file outside the storage";
            }
            removed.push_back(line);
        }
    }
    if (damage.empty()) {
        ge::log("AssetsManagerEx : finishing the update that was being put in force\n");
    } else {
        ge::log("AssetsManagerEx : finishing the update that was being put in force; its journal %s is damaged (%s): "
                "only its whole lines are used\n",
                _journalPath.c_str(), damage.c_str());
    }
    std::vector<network::UpdateJournal::Move> moves;
    // When the moves cannot be planned, nothing is touched and the journal is not ended, so the
    // next opening tries again.
    if (_journal.plan(&moves)) applyStaged(moves, removed);
}

// Unpacks a staged archive beside itself, through a folder of its own, so a
// refused or damaged archive leaves the staged files as they were.
bool AssetsManagerEx::unzipArchive(const std::string& zipPath) {
    std::string root = folderOf(zipPath);
    if (root.empty()) {
        ge::log("AssetsManagerEx : no root path specified for zip file %s\n", zipPath.c_str());
        return false;
    }
    const std::string unpacking = _storagePath + kUnpackingFolder;
    network::ZipExtractor::Result result = network::ZipExtractor::extract(zipPath, unpacking);
    using Status = network::ZipExtractor::Status;
    const char* name = result.entry.c_str();
    // There is no default case, so a compiler can warn when a status is added without an answer
    // here. Each failure returns before `moveInto`, with the staging folder unchanged.
    switch (result.status) {
    case Status::OK:
        break;
    case Status::CANNOT_OPEN:
        ge::log("AssetsManagerEx : can not open downloaded zip file %s\n", zipPath.c_str());
        return false;
    case Status::CANNOT_READ_GLOBAL:
        ge::log("AssetsManagerEx : can not read file global info of %s\n", zipPath.c_str());
        return false;
    case Status::CANNOT_READ_ENTRY:
        ge::log("AssetsManagerEx : can not read compressed file info\n");
        return false;
    case Status::CANNOT_CREATE_FOLDER:
        ge::log("AssetsManagerEx : can not create directory %s\n", (root + result.entry).c_str());
        return false;
    case Status::CANNOT_OPEN_ENTRY:
        ge::log("AssetsManagerEx : can not extract file %s\n", name);
        return false;
    case Status::CANNOT_CREATE_FILE:
        ge::log("AssetsManagerEx : can not create decompress destination file %s\n", (root + result.entry).c_str());
        return false;
    case Status::CANNOT_READ_DATA:
    case Status::CANNOT_WRITE:
        ge::log("AssetsManagerEx : can not read zip file %s, error code is %d\n", name, result.code);
        return false;
    case Status::CANNOT_READ_NEXT:
        ge::log("AssetsManagerEx : can not read next file for decompressing\n");
        return false;
    case Status::UNSAFE_ENTRY:
    case Status::TOO_LARGE:
        ge::log("AssetsManagerEx : refused the entry %s of %s\n", name, zipPath.c_str());
        return false;
    }
    std::string problem;
    // The contents go into the archive's own folder within the staging area. `finishUpdate` plans
    // the moves only after this, so the unpacked files are moved together with the others.
    if (!network::ZipExtractor::moveInto(unpacking, root, &problem)) {
        ge::log("AssetsManagerEx : can not unpack %s: %s\n", zipPath.c_str(), problem.c_str());
        return false;
    }
    return true;
}

}  // namespace ge::extension
