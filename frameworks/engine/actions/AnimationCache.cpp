#include "actions/AnimationCache.h"

#include "actions/Animation.h"
#include "core/Log.h"

namespace ge {

namespace {

AnimationCache* sharedCache = nullptr;

}  // namespace

AnimationCache* AnimationCache::getInstance() {
    if (!sharedCache) {
        sharedCache = new AnimationCache();
        sharedCache->init();
    }
    return sharedCache;
}

void AnimationCache::destroyInstance() {
    if (!sharedCache) return;
    sharedCache->release();
    sharedCache = nullptr;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation || name.empty()) {
        log("ge: AnimationCache::addAnimation: %s", animation ? "no name" : "no animation");
        return;
    }
    _animations.insert(name, animation);
}

Animation* AnimationCache::getAnimation(const std::string& name) const { return _animations.at(name); }

void AnimationCache::removeAnimation(const std::string& name) {
    if (name.empty()) return;
    _animations.erase(name);
}

}  // namespace ge
