#pragma once
// One version of the game's updatable content, read from a JSON manifest:
// version texts, where the newer version file and manifest are, the asset
// files with their checksums and download states, and the folders to put in
// front of the search paths. Download states are recorded in the document
// that was read, and the document is written back with them.
#include <rapidjson/document.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"
#include "network/Downloader.h"

namespace ge::extension {

class Manifest : public Ref {
public:
    enum class DownloadState : int32_t { NOT_STARTED = 0, IN_PROGRESS = 1, DONE = 2 };
    enum class DiffType : int32_t { NEW_ASSET = 0, REMOVED_ASSET = 1, CHANGED_ASSET = 2 };

    struct AssetEntry {
        std::string md5;
        std::string path;
        bool compressed = false;
        DownloadState downloadState = DownloadState::NOT_STARTED;
    };
    struct AssetChange {
        AssetEntry entry;
        DiffType kind = DiffType::NEW_ASSET;
    };

    explicit Manifest(const std::string& manifestUrl = "");

    void parseManifestFile(const std::string& manifestUrl);
    void parseVersionFile(const std::string& versionUrl);

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }

    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string& getVersion() const { return _version; }
    const std::string& getEngineVersion() const { return _engineVersion; }
    const std::string& getManifestRoot() const { return _manifestRoot; }
    const std::vector<std::string>& getGroups() const { return _groups; }
    const std::unordered_map<std::string, std::string>& getGroupVersions() const { return _groupVersions; }
    const std::unordered_map<std::string, AssetEntry>& getAssets() const { return _assets; }
    // The search paths the manifest adds, each once, at most kMaxSearchPaths
    // (every lookup of a file not found walks them all).
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }
    static constexpr size_t kMaxSearchPaths = 64;

    bool sameVersionAs(const Manifest* other) const;
    std::unordered_map<std::string, AssetChange> diffAssets(const Manifest* other) const;
    void collectUnfinishedDownloads(Downloader::DownloadUnits& units) const;
    void prependToSearchPaths();
    void setAssetDownloadState(const std::string& key, DownloadState state);
    // Written whole to a temporary file, then moved over `path`, so a crash
    // never leaves a cut manifest behind. False (logged) when it failed.
    bool saveToFile(const std::string& path);

    // A relative path of plain components ("a/b.png"): no leading '/', no
    // '\\', no empty, "." or ".." component. Asset paths and search paths
    // of a manifest must be such paths, so that none leaves the storage folder.
    static bool isContainedPath(const std::string& path);

private:
    bool loadJsonFile(const std::string& path);
    void loadVersion(const rapidjson::Value& root);
    bool loadManifest(const rapidjson::Value& root);
    void reset();

    bool _versionLoaded = false;
    bool _loaded = false;
    std::string _manifestRoot;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::vector<std::string> _groups;
    std::unordered_map<std::string, std::string> _groupVersions;
    std::string _engineVersion;
    std::unordered_map<std::string, AssetEntry> _assets;
    std::vector<std::string> _searchPaths;
    rapidjson::Document _document;
};

}  // namespace ge::extension
