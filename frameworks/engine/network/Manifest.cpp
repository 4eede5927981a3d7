/*
 * Reads a manifest or version file from JSON, compares two manifests, lists what is left to
 * download and writes the document back. Both parse methods go through loadJsonFile, which resets
 * the earlier state and fills _document; loadVersion, or loadManifest for a full manifest, then
 * copies values out of it. Fields and _document hold the same data twice: comparisons and download
 * lists use the fields, while saveToFile writes only the document. A change that must survive a
 * save therefore has to reach both, as in setAssetDownloadState.
 */
#include "network/Manifest.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/FileUtils.h"
#include "core/JsonReader.h"
#include "core/Log.h"
#include "core/AtomicFile.h"

namespace ge::extension {
namespace {

const char* const kRemoteManifestUrl = "remoteManifestUrl";
const char* const kRemoteVersionUrl = "remoteVersionUrl";
const char* const kVersion = "version";
const char* const kGroupVersions = "groupVersions";
const char* const kEngineVersion = "engineVersion";
const char* const kPackageUrl = "packageUrl";
const char* const kAssets = "assets";
const char* const kSearchPaths = "searchPaths";
const char* const kMd5 = "md5";
const char* const kPath = "path";
const char* const kCompressed = "compressed";
const char* const kDownloadState = "downloadState";

// Gives the fallback when the member is missing or not a string. The object must be a JSON object,
// as FindMember requires. Building the string with its length keeps embedded zero bytes, so
// isContainedPath gets to see them.
std::string stringMember(const rapidjson::Value& object, const char* name, const std::string& fallback) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return fallback;
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

std::string name(const rapidjson::Value& value) {
    return std::string(value.GetString(), value.GetStringLength());
}

}  // namespace

Manifest::Manifest(const std::string& manifestUrl) {
    if (!manifestUrl.empty()) parseManifestFile(manifestUrl);
}

// Tells whether a relative path stays below the folder it is joined to, judging the text alone.
// The explicit length 2 keeps the zero byte in the set of refused characters; a plain literal
// would end before it.
bool Manifest::isContainedPath(const std::string& path) {
    // A zero byte would end the name early for the system (".." + "\0x" is "..").
    if (path.empty() || path[0] == '/' || path.find_first_of(std::string("\\\0", 2)) != std::string::npos) {
        return false;
    }
    size_t start = 0;
    // The bound is <= so that the empty part after a trailing slash is visited too: "a/" yields
    // "a", then "" with end == size, and passes. "a//b" fails on its empty middle part, and
    // "a/../b" on "..".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        // A trailing '/' (a folder) leaves an empty last part, which is fine.
        if ((part.empty() && end != path.size()) || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

void Manifest::reset() {
    if (_versionLoaded || _loaded) {
        _groups.clear();
        _groupVersions.clear();
        _remoteManifestUrl.clear();
        _remoteVersionUrl.clear();
        _version.clear();
        _engineVersion.clear();
        _versionLoaded = false;
    }
    if (_loaded) {
        _assets.clear();
        _searchPaths.clear();
        _loaded = false;
    }
}

bool Manifest::loadJsonFile(const std::string& path) {
    reset();
    // A return before the parse leaves a null document, so setAssetDownloadState stops at its
    // IsObject test instead of searching the previous file's JSON.
    _document.SetNull();
    // The files' instance in force now: a script may have destroyed the one
    // there was when this manifest was made (getInstance then makes another).
    FileUtils* files = FileUtils::getInstance();
    if (!files || !files->isFileExist(path)) return false;
    // A text the JSON reader would refuse is not read into memory at all.
    long size = files->getFileSize(path);
    if (size < 0 || static_cast<unsigned long>(size) > json::kMaxTextBytes) {
        ge::log("Manifest file %s is larger than %lu bytes, or unreadable\n", path.c_str(),
                static_cast<unsigned long>(json::kMaxTextBytes));
        return false;
    }
    std::string content = files->getStringFromFile(path);
    if (content.empty()) {
        ge::log("Fail to retrieve local file content: %s\n", path.c_str());
        return false;
    }
    std::string error;
    if (!json::parseDocument(content.data(), content.size(), &_document, &error)) {
        // The reader's message carries the position of the error. The 9 skips the length of "(at
        // byte ", and the offset is taken as counting from 1: "(at byte 12)" gives from = 11 and
        // logs up to 10 bytes starting there. Without a position the excerpt starts at the
        // beginning of the file.
        size_t offset = 0;
        size_t at = error.rfind("(at byte ");
        if (at != std::string::npos) offset = std::strtoul(error.c_str() + at + 9, nullptr, 10);
        size_t from = offset > 0 ? offset - 1 : 0;
        std::string around = from < content.size() ? content.substr(from, 10) : "";
        ge::log("File parse error %s at <%s>\n", error.c_str(), around.c_str());
        return false;
    }
    return _document.IsObject();
}

// Copies the members a version file and a full manifest share. A missing or wrongly typed string
// keeps the field's present value. _groups records the order of the groups in the file, which
// sameVersionAs compares, and _groupVersions maps each group to its version.
void Manifest::loadVersion(const rapidjson::Value& root) {
    _remoteManifestUrl = stringMember(root, kRemoteManifestUrl, _remoteManifestUrl);
    _remoteVersionUrl = stringMember(root, kRemoteVersionUrl, _remoteVersionUrl);
    _version = stringMember(root, kVersion, _version);
    auto groups = root.FindMember(kGroupVersions);
    if (groups != root.MemberEnd() && groups->value.IsObject()) {
        for (const auto& member : groups->value.GetObject()) {
            std::string group = name(member.name);
            _groups.push_back(group);
            // A group whose version is not a string is kept and counts as version "0".
            std::string version = member.value.IsString() ? name(member.value) : "0";
            _groupVersions.emplace(group, version);
        }
    }
    _engineVersion = stringMember(root, kEngineVersion, _engineVersion);
    _versionLoaded = true;
}

// Takes the version members first, then the package address, assets and search paths. The first
// path that isContainedPath refuses ends the load with false, so one bad entry rejects the whole
// manifest.
bool Manifest::loadManifest(const rapidjson::Value& root) {
    loadVersion(root);
    auto package = root.FindMember(kPackageUrl);
    if (package != root.MemberEnd() && package->value.IsString()) {
        _packageUrl = name(package->value);
        // The closing slash lets collectUnfinishedDownloads append an asset path directly: "base"
        // becomes "base/", and "base/" stays as it is.
        if (!_packageUrl.empty() && _packageUrl.back() != '/') _packageUrl += '/';
    }
    auto assets = root.FindMember(kAssets);
    if (assets != root.MemberEnd() && assets->value.IsObject()) {
        for (const auto& member : assets->value.GetObject()) {
            std::string key = name(member.name);
            // When a key occurs twice, the first entry wins.
            if (_assets.count(key)) continue;
            AssetEntry entry;
            entry.path = key;
            if (member.value.IsObject()) {
                const rapidjson::Value& asset = member.value;
                entry.md5 = stringMember(asset, kMd5, "");
                // An asset without its own path is stored under its key, so the key then has to
                // pass the path check below.
                entry.path = stringMember(asset, kPath, key);
                auto compressed = asset.FindMember(kCompressed);
                entry.compressed = compressed != asset.MemberEnd() && compressed->value.IsTrue();
                auto state = asset.FindMember(kDownloadState);
                if (state != asset.MemberEnd() && state->value.IsInt()) {
                    int value = state->value.GetInt();
                    // The range is tested before the cast; a value such as 3 leaves the entry's
                    // default state.
                    if (value >= 0 && value <= 2) entry.downloadState = static_cast<DownloadState>(value);
                }
            }
            if (!isContainedPath(entry.path)) {
                ge::log("Manifest: the asset %s names a path outside the storage folder: %s", key.c_str(),
                        entry.path.c_str());
                return false;
            }
            _assets.emplace(key, entry);
        }
    }
    auto paths = root.FindMember(kSearchPaths);
    if (paths != root.MemberEnd() && paths->value.IsArray()) {
        bool dropped = false;
        for (const auto& value : paths->value.GetArray()) {
            if (!value.IsString()) continue;
            std::string path = name(value);
            // An empty search path is let through, although isContainedPath refuses it, because it
            // stands for the manifest's own folder in prependToSearchPaths.
            if (!path.empty() && !isContainedPath(path)) {
                ge::log("Manifest: a search path outside the storage folder: %s", path.c_str());
                return false;
            }
            if (std::find(_searchPaths.begin(), _searchPaths.end(), path) != _searchPaths.end()) continue;
            // Duplicates were skipped above, so they neither use up the limit nor cause the log
            // line.
            if (_searchPaths.size() == kMaxSearchPaths) {
                if (!dropped) ge::log("Manifest: more than %zu search paths; the rest are left out", kMaxSearchPaths);
                dropped = true;
                // Going on instead of breaking out keeps checking the remaining entries: a path
                // outside the folder still rejects the manifest, even past the limit.
                continue;
            }
            _searchPaths.push_back(path);
        }
    }
    _loaded = true;
    return true;
}

void Manifest::parseManifestFile(const std::string& manifestUrl) {
    if (!loadJsonFile(manifestUrl)) return;
    size_t separator = manifestUrl.find_last_of("/\\");
    // Keeps the separator, so "dir/a.json" gives "dir/" and asset paths can be appended directly.
    // A bare file name leaves the root unchanged.
    if (separator != std::string::npos) _manifestRoot = manifestUrl.substr(0, separator + 1);
    if (!loadManifest(_document)) reset();
}

// Reads only the version members. Assets of a manifest loaded earlier into this object are
// dropped, since loadJsonFile resets first.
void Manifest::parseVersionFile(const std::string& versionUrl) {
    if (loadJsonFile(versionUrl)) loadVersion(_document);
}

// Groups are compared by position, so the same groups in another order count as a different
// version. The engine version is not compared. The other manifest must not be null.
bool Manifest::sameVersionAs(const Manifest* other) const {
    if (_version != other->_version || _groups.size() != other->_groups.size()) return false;
    for (size_t i = 0; i < _groups.size(); ++i) {
        const std::string& group = _groups[i];
        if (group != other->_groups[i]) return false;
        auto mine = _groupVersions.find(group);
        auto theirs = other->_groupVersions.find(group);
        std::string a = mine == _groupVersions.end() ? "" : mine->second;
        std::string b = theirs == other->_groupVersions.end() ? "" : theirs->second;
        if (a != b) return false;
    }
    return true;
}

// Tells what has to change to get from this manifest to the other. With {a: 1, b: 1} here and {b:
// 2, c: 1} there, by md5, a is removed, b changed and c new. A removed asset carries this
// manifest's entry; changed and new ones carry the other's, which is the one to fetch. A
// difference in path or compression alone is not reported.
std::unordered_map<std::string, Manifest::AssetChange> Manifest::diffAssets(const Manifest* other) const {
    std::unordered_map<std::string, AssetChange> diff;
    for (const auto& [key, entry] : _assets) {
        auto found = other->_assets.find(key);
        if (found == other->_assets.end()) {
            diff.emplace(key, AssetChange{entry, DiffType::REMOVED_ASSET});
        } else if (found->second.md5 != entry.md5) {
            diff.emplace(key, AssetChange{found->second, DiffType::CHANGED_ASSET});
        }
    }
    for (const auto& [key, entry] : other->_assets) {
        if (!_assets.count(key)) diff.emplace(key, AssetChange{entry, DiffType::NEW_ASSET});
    }
    return diff;
}

// Adds a unit for each asset not yet done, and asks to resume only those marked in progress. A
// unit already in the map under the same key is kept.
void Manifest::collectUnfinishedDownloads(Downloader::DownloadUnits& units) const {
    for (const auto& [key, entry] : _assets) {
        if (entry.downloadState == DownloadState::DONE) continue;
        Downloader::DownloadUnit unit;
        unit.srcUrl = _packageUrl + entry.path;
        unit.storagePath = _manifestRoot + entry.path;
        unit.customId = key;
        unit.resumeDownload = entry.downloadState == DownloadState::IN_PROGRESS;
        units.emplace(key, unit);
    }
}

void Manifest::prependToSearchPaths() {
    // Into the instance the game reads through from now on.
    FileUtils* files = FileUtils::getInstance();
    if (!files) return;
    std::vector<std::string> paths = files->getSearchPaths();
    paths.insert(paths.begin(), _manifestRoot);
    // Each insertion goes to the front, so walking backwards preserves the manifest's order. With
    // root R/, search paths [a, b] and an existing [X], the result is [R/a/, R/b/, R/, X]: the
    // manifest's folders are searched before the earlier ones.
    for (auto it = _searchPaths.rbegin(); it != _searchPaths.rend(); ++it) {
        std::string path = *it;
        if (!path.empty() && path.back() != '/') path += '/';
        paths.insert(paths.begin(), _manifestRoot + path);
    }
    files->setSearchPaths(paths);
}

// Changes the entry, then mirrors the state into the JSON for the next saveToFile. An unknown key
// is ignored. Nothing is written to disk here.
void Manifest::setAssetDownloadState(const std::string& key, DownloadState state) {
    auto found = _assets.find(key);
    if (found == _assets.end()) return;
    found->second.downloadState = state;
    if (!_document.IsObject()) return;
    auto assets = _document.FindMember(kAssets);
    if (assets == _document.MemberEnd() || !assets->value.IsObject()) return;
    auto& allocator = _document.GetAllocator();
    for (auto& member : assets->value.GetObject()) {
        if (name(member.name) != key || !member.value.IsObject()) continue;
        auto current = member.value.FindMember(kDownloadState);
        if (current != member.value.MemberEnd() && current->value.IsInt()) {
            current->value.SetInt(static_cast<int>(state));
        } else {
            // StringRef stores the pointer without copying the text, which works because the
            // constant lives as long as the program.
            member.value.AddMember(rapidjson::StringRef(kDownloadState), static_cast<int>(state), allocator);
        }
    }
}

bool Manifest::saveToFile(const std::string& path) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    // The document is written, not the fields, so JSON members this class does not read are kept
    // in the saved file.
    _document.Accept(writer);
    std::string text = std::string(buffer.GetString(), buffer.GetSize()) + "\n";
    bool ok = writeFileAtomically(path, text, 0666);  // as any file the game writes (umask applies)
    if (!ok) ge::log("Manifest: can not write %s: errno %d", path.c_str(), errno);
    return ok;
}

}  // namespace ge::extension
