/*
 * Keeps armature, animation and texture records by name and remembers which file brought in what.
 * Loading first opens a record for the path and sets the sprite sheet flag, then hands the path to
 * DataReaderHelper; added records are filed under their path and that path becomes the name's
 * owner. Removal walks the file's name lists and erases what the file still owns, then drops the
 * sheets no other file lists. The name lists may hold stale or repeated entries, since the owner
 * maps decide what is erased.
 */
#include "armature/ArmatureDataManager.h"

#include <algorithm>

#include "armature/DataReaderHelper.h"
#include "core/LoadBudget.h"
#include "scene/PlistFrameRetainer.h"

namespace studio {

namespace {
ArmatureDataManager* instance = nullptr;

// Stores the record and files its name under the path; the path becomes the
// name's owner.
template <class Record>
void addRecord(ge::Map<std::string, Record*>& records, std::unordered_map<std::string, std::string>& owners,
               std::vector<std::string>& names, const std::string& id, Record* record, const std::string& path) {
    // The latest file wins. If A adds "hero" and then B does, both lists hold the name but B owns
    // it: removing A leaves the record alone, and removing B erases it without bringing A's back.
    names.push_back(id);
    owners[id] = path;
    records.insert(id, record);
}

// Removes the file's names that it still owns.
template <class Record>
void removeOwnRecords(ge::Map<std::string, Record*>& records, std::unordered_map<std::string, std::string>& owners,
                      const std::vector<std::string>& names, const std::string& path) {
    for (const std::string& name : names) {
        auto owner = owners.find(name);
        // A name listed twice loses its owner on the first pass and is skipped on the second.
        // Names removed singly or emptied out by init are skipped in the same way.
        if (owner == owners.end() || owner->second != path) continue;
        owners.erase(owner);
        records.erase(name);
    }
}
}  // namespace

ArmatureDataManager* ArmatureDataManager::getInstance() {
    if (!instance) {
        instance = ge::CreateAccess::make<ArmatureDataManager>();
        if (!instance->init()) {
            delete instance;
            instance = nullptr;
        }
    }
    return instance;
}

void ArmatureDataManager::destroyInstance() {
    PlistFrameRetainer::purge();
    // The reader goes before the manager, so pending deliveries are dropped while the store they
    // would fill still exists.
    DataReaderHelper::destroyInstance();
    if (instance) {
        ArmatureDataManager* manager = instance;
        // Cleared before the release, so a getInstance call made during the teardown does not get
        // the object being destroyed.
        instance = nullptr;
        manager->release();
    }
}

ArmatureDataManager::~ArmatureDataManager() {
    _animations.clear();
    _armatures.clear();
    _textures.clear();
    _fileRecords.clear();
    if (instance == this) instance = nullptr;
}

bool ArmatureDataManager::init() {
    _armatures.clear();
    _animations.clear();
    _textures.clear();
    // Owners go together with the records they describe; the names left in the file records then
    // match no owner.
    _armatureOwners.clear();
    _animationOwners.clear();
    _textureOwners.clear();
    return true;
}

// An existing entry is left untouched, so asking for the same path again does not lose the names
// already filed.
void ArmatureDataManager::addFileRecord(const std::string& path) { _fileRecords.try_emplace(path); }

const ArmatureDataManager::LoadedFileRecord* ArmatureDataManager::getFileRecord(const std::string& path) const {
    auto it = _fileRecords.find(path);
    // The pointer leads into the map. Adding other files does not move the entry, but removing
    // this file ends it.
    return it == _fileRecords.end() ? nullptr : &it->second;
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armature, const std::string& path) {
    if (!armature) return;
    // The index operator opens a record for a path not seen before, including the empty path.
    addRecord(_armatures, _armatureOwners, _fileRecords[path].armatureNames, id, armature, path);
}

void ArmatureDataManager::removeArmatureData(const std::string& id) {
    _armatures.erase(id);
    // The name stays in its file's list; without an owner, a later removal of that file passes
    // over it.
    _armatureOwners.erase(id);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animation, const std::string& path) {
    if (!animation) return;
    addRecord(_animations, _animationOwners, _fileRecords[path].animationNames, id, animation, path);
}

void ArmatureDataManager::removeAnimationData(const std::string& id) {
    _animations.erase(id);
    _animationOwners.erase(id);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* texture, const std::string& path) {
    if (!texture) return;
    addRecord(_textures, _textureOwners, _fileRecords[path].textureNames, id, texture, path);
}

void ArmatureDataManager::removeTextureData(const std::string& id) {
    _textures.erase(id);
    _textureOwners.erase(id);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& path) {
    ge::LoadBudget::Scope budget(path);
    addFileRecord(path);
    // One flag serves the whole manager, so each load request overwrites the choice of the one
    // before. It is set before the reader starts.
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->loadFile(path);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& path) {
    ge::LoadBudget::Scope budget(path);
    addFileRecord(path);
    _autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->loadFile(path);
    addSheet(plistPath, imagePath, path);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& path, ge::Ref* target,
                                                   ge::SEL_SCHEDULE callback) {
    addFileRecord(path);
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->loadFileAsync("", "", path, target, callback);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& path, ge::Ref* target,
                                                   ge::SEL_SCHEDULE callback) {
    addFileRecord(path);
    _autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->loadFileAsync(imagePath, plistPath, path, target, callback);
    addSheet(plistPath, imagePath, path);
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& path) {
    auto it = _fileRecords.find(path);
    if (it != _fileRecords.end()) {
        const LoadedFileRecord record = std::move(it->second);
        // The entry must be gone before the sheets are checked, or the file's own list would make
        // each of its sheets look shared. Moving the record out first keeps the names usable.
        _fileRecords.erase(it);
        removeOwnRecords(_armatures, _armatureOwners, record.armatureNames, path);
        removeOwnRecords(_animations, _animationOwners, record.animationNames, path);
        removeOwnRecords(_textures, _textureOwners, record.textureNames, path);
        // A sheet another loaded file still lists stays.
        for (const std::string& plist : record.plistFiles) {
            // If A and B both list "ui.plist", removing A keeps its frames and removing B
            // afterwards unloads them.
            const bool shared = std::any_of(_fileRecords.begin(), _fileRecords.end(), [&](const auto& other) {
                const auto& sheets = other.second.plistFiles;
                return std::find(sheets.begin(), sheets.end(), plist) != sheets.end();
            });
            if (!shared) PlistFrameRetainer::getInstance()->removeFramesOfPlist(plist);
        }
    }
    // Runs even when the path has no record here, so the reader forgets it in either case.
    DataReaderHelper::getInstance()->forgetFile(path);
}

void ArmatureDataManager::addSheet(const std::string& plistPath, const std::string& imagePath,
                                   const std::string& path) {
    _fileRecords[path].plistFiles.push_back(plistPath);
    PlistFrameRetainer::getInstance()->addFramesOfPlist(plistPath, imagePath);
}

}  // namespace studio
