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

    AnimationCache() = default;

private:
    Map<std::string, Animation*> _animations;
};

}  // namespace ge
