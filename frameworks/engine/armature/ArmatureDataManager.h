#pragma once
// The process-wide store of armature records: armatures, animations and
// texture records by name, and what each armature file brought in, so that
// a file can be loaded once (also on the loader's worker thread) and later
// removed with everything it added. Engine thread only: records read in the
// background reach it on the engine thread, when their file is delivered.
#include <string>
#include <unordered_map>
#include <vector>

#include "armature/ArmatureData.h"
#include "core/Map.h"
#include "core/Scheduler.h"

namespace studio {

class ArmatureDataManager : public ge::Ref {
public:
    // What one configuration file (the armature file's path exactly as the
    // caller gave it) brought in, in order of addition, duplicates kept.
    // Records added without a file are filed under "".
    struct LoadedFileRecord {
        std::vector<std::string> plistFiles;
        std::vector<std::string> armatureNames;
        std::vector<std::string> animationNames;
        std::vector<std::string> textureNames;
    };

    static ArmatureDataManager* getInstance();
    // Releases the sheets' frames, the reader (its worker ends, pending
    // deliveries are dropped) and the instance with every record.
    static void destroyInstance();

    ~ArmatureDataManager() override;

    // Empties the three maps; file records and the sheet flag stay.
    virtual bool init();

    void addArmatureData(const std::string& id, ArmatureData* armature, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id) const { return _armatures.at(id); }
    void removeArmatureData(const std::string& id);

    void addAnimationData(const std::string& id, AnimationData* animation, const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id) const { return _animations.at(id); }
    void removeAnimationData(const std::string& id);

    void addTextureData(const std::string& id, TextureData* texture, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id) const { return _textures.at(id); }
    void removeTextureData(const std::string& id);

    // Loads the file now (once per path), with the sprite sheets it lists.
    void addArmatureFileInfo(const std::string& configFilePath);
    // Loads the file now, with the given sprite sheet.
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    // Reads the file on the loader's worker; on a later frame the records are
    // added, the sheets loaded and the callback called on the target with
    // the share of the pending requests delivered so far (DataReaderHelper).
    // The target is retained until then.
    void addArmatureFileInfoAsync(const std::string& configFilePath, ge::Ref* target, ge::SEL_SCHEDULE callback);
    // The same with a given sprite sheet, which is added at once and again
    // at delivery.
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, ge::Ref* target, ge::SEL_SCHEDULE callback);

    // Removes the records the file added that are still its own (a name
    // another file has added since keeps that file's record), unloads the
    // sheets it added that no other loaded file lists, and forgets the file
    // so that a later load reads it again.
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    // Adds the sprite sheet and keeps its frames alive (PlistFrameRetainer);
    // the sheet is filed under the configuration file.
    void addSheet(const std::string& plistPath, const std::string& imagePath,
                  const std::string& configFilePath = "");

    bool isAutoLoadSpriteFile() const { return _autoLoadSpriteFile; }

    const ge::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatures; }
    const ge::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animations; }
    const ge::Map<std::string, TextureData*>& getTextureDatas() const { return _textures; }

    // The file's record, or null when nothing was filed under the path.
    const LoadedFileRecord* getFileRecord(const std::string& configFilePath) const;

private:
    ArmatureDataManager() = default;
    friend struct ge::CreateAccess;

    void addFileRecord(const std::string& configFilePath);

    ge::Map<std::string, ArmatureData*> _armatures;
    ge::Map<std::string, AnimationData*> _animations;
    ge::Map<std::string, TextureData*> _textures;
    bool _autoLoadSpriteFile = false;
    std::unordered_map<std::string, LoadedFileRecord> _fileRecords;
    // The file that last stored a record under each name.
    std::unordered_map<std::string, std::string> _armatureOwners;
    std::unordered_map<std::string, std::string> _animationOwners;
    std::unordered_map<std::string, std::string> _textureOwners;
};

}  // namespace studio
