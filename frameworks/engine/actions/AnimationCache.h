#pragma once
// The shared store of named frame animations.
#include <string>

#include "actions/Animation.h"
#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"

namespace ge {

class AnimationCache : public Ref {
public:
    // Created on first use; never null.
    static AnimationCache* getInstance();
    // Releases the shared cache (the Director's purge calls it).
    static void destroyInstance();

    bool init() { return true; }

    // Stores and retains the animation under the name, replacing (and
    // releasing) an earlier one; a null animation or an empty name is refused.
    void addAnimation(Animation* animation, const std::string& name);
    // Null when absent.
    Animation* getAnimation(const std::string& name) const;
    // Nothing for an empty or unknown name.
    void removeAnimation(const std::string& name);

    // The animations of a property list's "animations" map. Format 1 (the
    // default): name -> {"frames": [frame names], "delay": seconds}. Format 2
    // ("properties" -> "format" 2): name -> {"frames": [{"spriteframe",
    // "delayUnits", "notification"}], "delayPerUnit", "loops",
    // "restoreOriginalFrame"}. Frames are looked up by name in the sprite
    // frame cache, after loading the sheets listed under "properties" ->
    // "spritesheets" (relative to the list). Unknown frames are skipped and
    // logged; an animation without any frame is not added.
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);
    void addAnimationsWithFile(const std::string& plist);

    AnimationCache() = default;

private:
    Map<std::string, Animation*> _animations;
};

}  // namespace ge
