#pragma once
// Brings the game's scripts and resources up to date from manifests: compares
// the manifest in force with the newest one on the server, downloads every
// new or changed asset, checks each file against its manifest's MD5, unpacks
// the compressed ones, and puts the new version in force in one step. An
// interrupted update resumes in a later run. Every step reaches scripts as an
// EventAssetsManagerEx dispatched to the listeners made for this manager.
//
// Storage folder S: "version.manifest" (the newest version file),
// "project.manifest.temp" (the newest manifest, with the download states of
// an unfinished update), "project.manifest" (the manifest in force) and the
// assets. Downloads land first in S + "update.staging/"; only a complete,
// verified update is moved into S, under the journal S + "update.journal",
// which a later run finishes if the process stopped while moving.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "network/Downloader.h"
#include "network/EventAssetsManagerEx.h"
#include "network/Manifest.h"
#include "network/StorageFolder.h"
#include "network/UpdateJournal.h"

namespace ge {
class EventDispatcher;
}  // namespace ge

namespace ge::extension {

class AssetsManagerEx : public Ref {
public:
    enum class State : int32_t {
        IDLE = 0,
        VERSION_PENDING = 1,
        VERSION_DOWNLOADING = 2,
        VERSION_DOWNLOADED = 3,
        MANIFEST_PENDING = 4,
        MANIFEST_DOWNLOADING = 5,
        MANIFEST_DOWNLOADED = 6,
        UPDATE_AVAILABLE = 7,
        UPDATING = 8,
        UP_TO_DATE = 9,
        UPDATE_FAILED = 10,
    };

    static const std::string VERSION_ID;   // "@version"
    static const std::string MANIFEST_ID;  // "@manifest"
    static const std::string BATCH_UPDATE_ID;  // "@batch_update"

    // `manifestUrl`: the app's initial manifest, found through the search
    // paths; `storagePath`: the folder S, inside the writable folder (a
    // relative path is taken from there). Any other S (outside it, with a
    // ".." component, the writable folder itself) is refused with a log
    // line: the manager is then UPDATE_FAILED, with an empty storage path
    // and no manifests, and touches no file.
    static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);

    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
    ~AssetsManagerEx() override;

    // A listener may let the manager's last reference go while it hears an
    // event: each of these (and each downloader callback) holds the manager
    // until it returns.
    void checkUpdate();
    void update();
    void downloadFailedAssets();

    State getState() const { return _state; }
    const std::string& getStoragePath() const { return _storagePath; }
    Manifest* getLocalManifest() const { return _localManifest.get(); }
    Manifest* getRemoteManifest() const { return _remoteManifest.get(); }

protected:
    virtual void onDownloadError(const Downloader::Error& error);
    virtual void onDownloadProgress(double total, double downloaded, const std::string& url,
                                    const std::string& customId);
    virtual void onDownloadSuccess(const std::string& srcUrl, const std::string& storagePath,
                                   const std::string& customId);

private:
    using EventCode = EventAssetsManagerEx::EventCode;

    void sendEvent(EventCode code, const std::string& assetId = "", const std::string& message = "",
                   int curleCode = 0, int curlmCode = 0);
    void createManifests();
    void chooseLocalManifest();
    // Finishes a journal left by a stopped update and reads the manifests;
    // only with the storage's update lock held.
    void openStorage();
    // Takes the storage's update lock for an operation. Refused, with one
    // log line and the event `refusal`, while another manager or process
    // updates the storage; a storage changed by another since this manager
    // last held it is read again (the manager starts over from IDLE).
    bool takeStorage(EventCode refusal);
    // Lets the lock go when nothing of this manager's is under way: up to
    // date, idle, failed, or a new version found by a check alone.
    void releaseStorageIfResting();
    // What another writer of the storage would have changed.
    std::string storageStamp() const;
    bool guardReady();
    void fetchVersionFile();
    void fetchRemoteManifest();
    void readVersionFile();
    void readRemoteManifest();
    void beginUpdate();
    void startBatch(const char* messageFormat);
    void downloadAssets(const Downloader::DownloadUnits& units);
    // The end of a batch with nothing failed: checks, unpacks and applies.
    void finishUpdate();
    void failUpdate();
    void markFailed(const std::string& key);
    // Download states are saved as they change (at most once a frame), so
    // that an update resumed after a kill fetches only what is missing.
    void downloadStatesChanged();
    void saveDownloadStates();

    // Where an asset is downloaded to before it is applied.
    std::string stagedPathOf(const std::string& path) const;
    // The asset's file matches its manifest's MD5; false (logged) otherwise.
    bool verifyStaged(const std::string& key, const Manifest::AssetEntry& entry) const;
    // Whether an earlier attempt left the asset whole in the staging folder,
    // matching its manifest's MD5: under its name (its group was stopped
    // after it arrived) or as its partial file (the process ended before the
    // rename), which then gets its name. Such a file needs no request; a
    // continuation of it would be refused.
    bool takeArrivedStaged(const Manifest::AssetEntry& entry) const;
    bool unzipArchive(const std::string& zipPath);
    // Moves the planned files into S, removes the listed assets, puts the new
    // manifest in force, then ends the journal. Every step can be run again,
    // so a run that finds the journal finishes it.
    bool applyStaged(const std::vector<network::UpdateJournal::Move>& moves,
                     const std::vector<std::string>& removedPaths);
    void finishJournal();

    std::string _eventName;
    EventDispatcher* _eventDispatcher = nullptr;
    State _state = State::IDLE;
    std::shared_ptr<Downloader> _downloader;
    std::string _storagePath;
    std::string _versionFilePath;
    std::string _cachedManifestPath;
    std::string _tempManifestPath;
    std::string _stagingPath;
    std::string _journalPath;
    // The move of the staged files into S (network/UpdateJournal.h).
    network::UpdateJournal _journal{"", "", "", "AssetsManagerEx"};
    std::string _initialManifestPath;
    RefPtr<Manifest> _localManifest;
    RefPtr<Manifest> _tempManifest;
    RefPtr<Manifest> _remoteManifest;
    bool _updateRequested = false;
    Downloader::DownloadUnits _downloadUnits;
    Downloader::DownloadUnits _failedUnits;
    float _percent = 0;
    float _percentByFile = 0;
    bool _sizesComplete = false;
    int32_t _sizesCollected = 0;
    double _totalSize = 0;
    std::unordered_map<std::string, double> _downloadedSizes;
    double _downloadedSum = 0;  // of _downloadedSizes
    int32_t _totalToDownload = 0;
    int32_t _remainingToDownload = 0;
    bool _ready = false;
    bool _statesSavePending = false;
    network::StorageLock _storageLock{""};
    bool _storageOpened = false;
    bool _openingStorage = false;
    std::string _stampWhenReleased;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // read by a pending save
};

}  // namespace ge::extension
