/*
 * Builds frame animations from property lists and keeps them by name in one shared store. Loading
 * by file resolves the path, parses the list and passes the dictionary on; the dictionary step
 * loads the sprite sheets the list names, then has each entry built by the parser for its format
 * and stored. That order matters, because frames are looked up by name in the shared sprite frame
 * cache and a frame not found there is left out of its animation.
 */
#include "actions/AnimationCache.h"

#include "actions/Animation.h"
#include "core/NamedFile.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace ge {

namespace {

AnimationCache* sharedCache = nullptr;

}  // namespace

AnimationCache* AnimationCache::getInstance() {
    if (!sharedCache) {
        sharedCache = new AnimationCache();
        sharedCache->setHeldByEngine(true);
        sharedCache->init();
    }
    return sharedCache;
}

// Gives up the cache's own reference and clears the pointer, so a later getInstance starts again
// with a new, empty cache. A pointer kept from before must not be used afterwards unless its
// holder retained it.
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

// No reference is added for the caller: retain the animation if it has to survive its removal or
// replacement under this name.
Animation* AnimationCache::getAnimation(const std::string& name) const { return _animations.at(name); }

void AnimationCache::removeAnimation(const std::string& name) {
    if (name.empty()) return;
    _animations.erase(name);
}

namespace {

const Value* member(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// The fallback applies only when the key is missing; a value that is present goes through asFloat
// whatever its type.
float floatMember(const ValueMap& map, const char* key, float fallback) {
    const Value* value = member(map, key);
    return value ? value->asFloat() : fallback;
}

// The list of frames of one animation, or null (logged) when it has none.
const ValueVector* frameList(const std::string& name, const ValueMap& description) {
    const Value* frames = member(description, "frames");
    if (!frames || frames->getType() != Value::Type::VECTOR) {
        log("ge: AnimationCache: Animation '%s' has no frames, not added", name.c_str());
        return nullptr;
    }
    // Points into the description itself, so it is valid only while the caller's dictionary lives.
    return &frames->asValueVector();
}

SpriteFrame* findFrame(const std::string& animation, const std::string& frame) {
    SpriteFrame* found = SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    if (!found) {
        log("ge: AnimationCache: Animation '%s' refers to frame '%s', which is not in the sprite frame cache",
            animation.c_str(), frame.c_str());
    }
    return found;
}

// Format 1: {"frames": [names], "delay": seconds per frame}.
Animation* animationFormat1(const std::string& name, const ValueMap& description) {
    const ValueVector* names = frameList(name, description);
    if (!names) return nullptr;
    Vector<AnimationFrame*> frames;
    for (const Value& frameName : *names) {
        if (SpriteFrame* frame = findFrame(name, frameName.asString())) {
            // Every frame counts one unit, which makes "delay" the seconds per frame: three frames
            // with a delay of 0.1 last 3 x 0.1 = 0.3 seconds.
            frames.pushBack(AnimationFrame::create(frame, 1.0f, ValueMap()));
        }
    }
    // With null the caller stores nothing, so an earlier animation of the same name stays in the
    // cache.
    if (frames.empty()) return nullptr;
    return Animation::create(frames, floatMember(description, "delay", 0.0f), 1);
}

// Format 2: {"frames": [{"spriteframe", "delayUnits", "notification"}],
// "delayPerUnit", "loops", "restoreOriginalFrame"}.
Animation* animationFormat2(const std::string& name, const ValueMap& description) {
    const ValueVector* entries = frameList(name, description);
    if (!entries) return nullptr;
    Vector<AnimationFrame*> frames;
    for (const Value& entry : *entries) {
        // Entries that are not maps, or that have no "spriteframe", are dropped without a log
        // line; only a name the sprite frame cache lacks is logged.
        if (entry.getType() != Value::Type::MAP) continue;
        const ValueMap& fields = entry.asValueMap();
        const Value* frameName = member(fields, "spriteframe");
        SpriteFrame* frame = frameName ? findFrame(name, frameName->asString()) : nullptr;
        if (!frame) continue;
        const Value* notification = member(fields, "notification");
        const ValueMap userInfo =
            notification && notification->getType() == Value::Type::MAP ? notification->asValueMap() : ValueMap();
        // Units weight the frames against each other: units 1, 2 and 1 with a "delayPerUnit" of
        // 0.1 make 4 units, so one loop lasts 0.4 seconds and the middle frame stays for 0.2 of
        // it.
        frames.pushBack(AnimationFrame::create(frame, floatMember(fields, "delayUnits", 1.0f), userInfo));
    }
    if (frames.empty()) return nullptr;
    const Value* loops = member(description, "loops");
    // Kept signed so that zero and negative counts can be caught below and turned into one loop;
    // converted straight to unsigned, -1 would become a huge count.
    const int loopCount = loops ? loops->asInt() : 1;
    Animation* animation =
        Animation::create(frames, floatMember(description, "delayPerUnit", 0.0f), loopCount > 0 ? loopCount : 1);
    const Value* restore = member(description, "restoreOriginalFrame");
    animation->setRestoreOriginalFrame(restore && restore->asBool());
    return animation;
}

}  // namespace

// A list and the sheets it names are one load of the budget.
void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist) {
    LoadBudget::Scope budget(plist);
    const Value* animations = member(dictionary, "animations");
    if (!animations || animations->getType() != Value::Type::MAP) {
        LoadBudget::refuse("ge: AnimationCache: No animations were found in provided dictionary.");
        return;
    }
    int format = 1;
    if (const Value* properties = member(dictionary, "properties");
        properties && properties->getType() == Value::Type::MAP) {
        const ValueMap& fields = properties->asValueMap();
        if (const Value* value = member(fields, "format")) format = value->asInt();
        // The sheets the frames come from, relative to this list.
        if (const Value* sheets = member(fields, "spritesheets"); sheets && sheets->getType() == Value::Type::VECTOR) {
            for (const Value& sheet : sheets->asValueVector()) {
                const std::string path = namedFileName(sheet.asString(), plist);
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(path);
            }
        }
    }
    // Checked after the sheets were loaded: an unknown format adds no animation, but frames
    // already brought into the sprite frame cache stay there.
    if (format != 1 && format != 2) {
        log("ge: AnimationCache: unknown animation format %d in '%s'", format, plist.c_str());
        return;
    }
    for (const auto& [name, description] : animations->asValueMap()) {
        if (description.getType() != Value::Type::MAP) continue;
        Animation* animation = format == 1 ? animationFormat1(name, description.asValueMap())
                                           : animationFormat2(name, description.asValueMap());
        if (animation) addAnimation(animation, name);
    }
}

void AnimationCache::addAnimationsWithFile(const std::string& plist) {
    if (plist.empty()) {
        log("ge: AnimationCache::addAnimationsWithFile: no file name");
        return;
    }
    // Opened before the file is read, so that reading it and handling its dictionary fall within
    // one scope.
    LoadBudget::Scope budget(plist);
    const std::string path = FileUtils::getInstance()->fullPathForFilename(plist);
    ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(path);
    // An empty dictionary stands for a failed read, so a list that parses but holds nothing ends
    // here too.
    if (dictionary.empty()) {
        // Quiet where the file reader or the parser said why.
        budget.failed("ge: AnimationCache: cannot read the animation list");
        return;
    }
    // Passes the name as the caller gave it, not the resolved path; sheet names are resolved
    // against that name.
    addAnimationsWithDictionary(dictionary, plist);
}

}  // namespace ge
