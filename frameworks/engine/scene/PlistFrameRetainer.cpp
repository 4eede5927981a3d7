/*
 * Keeps a map from sheet path to references on that sheet's sprite frames. The sheet is read again
 * here only for its frame names; the frames themselves come from the shared cache, so they must be
 * in the cache before they are retained.
 */
#include "scene/PlistFrameRetainer.h"

#include "core/LoadBudget.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "scene/SpriteFrameCache.h"

namespace studio {

namespace {
PlistFrameRetainer* instance = nullptr;
}

PlistFrameRetainer* PlistFrameRetainer::getInstance() {
    if (!instance) instance = new PlistFrameRetainer();
    return instance;
}

void PlistFrameRetainer::purge() {
    delete instance;
    instance = nullptr;
}

void PlistFrameRetainer::addFramesOfPlist(const std::string& plistPath, const std::string& imagePath) {
    ge::LoadBudget::Scope budget(plistPath);
    ge::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    retainFramesOfPlist(plistPath);
}

void PlistFrameRetainer::retainFramesOfPlist(const std::string& plistPath) {
    ge::LoadBudget::Scope budget(plistPath);
    // The first record stands until it is released, and repeated calls are not counted: one
    // release drops it. A sheet without a usable frames dictionary leaves no record, so a later
    // call reads it again.
    if (_frames.count(plistPath)) return;
    ge::FileUtils* files = ge::FileUtils::getInstance();
    const ge::ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
    auto frames = dictionary.find("frames");
    if (frames == dictionary.end() || frames->second.getType() != ge::Value::Type::MAP) {
        ge::log("studio: PlistFrameRetainer: %s has no frames dictionary", plistPath.c_str());
        return;
    }
    std::vector<ge::RefPtr<ge::SpriteFrame>> list;
    ge::SpriteFrameCache* cache = ge::SpriteFrameCache::getInstance();
    for (const auto& entry : frames->second.asValueMap()) list.emplace_back(cache->getSpriteFrameByName(entry.first));
    _frames.emplace(plistPath, std::move(list));
}

void PlistFrameRetainer::releaseFramesOfPlist(const std::string& plistPath) { _frames.erase(plistPath); }

// Frames taken out of the cache stay alive through the record until the second call drops it.
void PlistFrameRetainer::removeFramesOfPlist(const std::string& plistPath) {
    ge::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
    releaseFramesOfPlist(plistPath);
}

}  // namespace studio
