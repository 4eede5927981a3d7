#pragma once
// Keeps the sprite frames of the sprite sheets that armature files use alive
// while those files are loaded, even when other code purges unused frames
// from the shared sprite-frame cache: one record per sheet path (exactly as
// the caller gives it) with a reference on each of its frames.
#include <map>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "scene/SpriteFrame.h"

namespace studio {

class PlistFrameRetainer {
public:
    static PlistFrameRetainer* getInstance();
    // Deletes the instance with its records, releasing the frames they hold;
    // the next getInstance makes a new, empty one.
    static void purge();

    // Adds the sheet's frames to the shared cache, then retains them.
    void addFramesOfPlist(const std::string& plistPath, const std::string& imagePath);
    // Records the frames the sheet names, retaining each the cache holds (a
    // null entry for each it does not); nothing when the path is recorded.
    void retainFramesOfPlist(const std::string& plistPath);
    // Releases and forgets the path's frames; nothing when it is not recorded.
    void releaseFramesOfPlist(const std::string& plistPath);
    // Removes the sheet's frames from the shared cache, then releases them.
    void removeFramesOfPlist(const std::string& plistPath);

private:
    PlistFrameRetainer() = default;

    std::map<std::string, std::vector<ge::RefPtr<ge::SpriteFrame>>> _frames;
};

}  // namespace studio
