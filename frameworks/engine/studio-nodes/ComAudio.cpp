/*
 * Plays music and effects through the one shared audio engine while keeping track of what this
 * object itself started. A start leaves a mark: the engine's play count in _musicPlay for music,
 * an id in _effectIds for an effect. Music named in a scene file is started, and marked, by
 * serialize itself. The stop calls remove the marks, and onExit silences whatever is still marked.
 * The music, volume and all-effects controls act on the whole engine, so they also reach sounds
 * started elsewhere.
 */
#include "studio-nodes/ComAudio.h"

#include <cstdlib>
#include <new>

#include "audio/SimpleAudioEngine.h"
#include "core/FileUtils.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "studio-nodes/ComponentDescription.h"

namespace studio {

namespace {

simpleaudio::SimpleAudioEngine* engine() { return simpleaudio::SimpleAudioEngine::getInstance(); }

const char* text(const char* value) { return value ? value : ""; }

// Child `index` of a binary attribute array, or null past its end.
const stExpStudioNode* childAt(StudioLoader* loader, const stExpStudioNode* node, int index) {
    // A null node gives null, so a lookup below a missing parent needs no check of its own.
    return node ? node->GetChildAt(loader, index) : nullptr;
}

}  // namespace

ComAudio* ComAudio::create() {
    auto* component = new (std::nothrow) ComAudio();
    if (!component) return nullptr;
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

ge::Ref* ComAudio::createInstance() { return create(); }

ComAudio::ComAudio() { _name = "GEComAudio"; }

bool ComAudio::init() { return true; }

// Must run after the engine's play call, so that the stored count already includes this play;
// otherwise ownsMusic would not recognise the music as its own.
void ComAudio::startedMusic() { _musicPlay = simpleaudio::SimpleAudioEngine::backgroundMusicPlays(); }

// Example: this component's play brings the count to 5 and _musicPlay becomes 5. When another
// component plays, the count is 6, 5 no longer matches, and the music is not stopped on exit. Zero
// is ruled out first because it stands for no music of this component.
bool ComAudio::ownsMusic() const {
    return _musicPlay != 0 && _musicPlay == simpleaudio::SimpleAudioEngine::backgroundMusicPlays();
}

void ComAudio::onExit() {
    // Music another component or script played since is theirs to stop.
    if (ownsMusic()) engine()->stopBackgroundMusic(true);
    // The marks are cleared so that leaving a node again without having played in between stops
    // nothing.
    _musicPlay = 0;
    for (unsigned int id : _effectIds) engine()->stopEffect(id);
    _effectIds.clear();
}

// The cast cannot be checked, so `data` must point to a ComponentDescription. An empty path or
// another class name gives true for a binary description but false for JSON. The name is set
// before the resource type is tested, so a false result can still leave the component renamed.
bool ComAudio::serialize(void* data) {
    const auto* description = static_cast<const ComponentDescription*>(data);
    if (!description) return false;
    std::string className;
    std::string name;
    std::string path;
    int resourceType = -1;
    bool loop = false;
    const bool binary = description->jsonValue == nullptr;
    if (!binary) {
        const rapidjson::Value& json = *description->jsonValue;
        DictionaryHelper* dh = DictionaryHelper::getInstance();
        const char* classText = dh->getStringValue_json(json, "classname", nullptr);
        if (!classText) return false;
        className = classText;
        name = text(dh->getStringValue_json(json, "name", nullptr));
        if (!dh->checkObjectExist_json(json, "fileData")) return false;
        const rapidjson::Value& fileData = dh->getSubDictionary_json(json, "fileData");
        const char* pathText = dh->getStringValue_json(fileData, "path", nullptr);
        if (!pathText) return false;
        path = pathText;
        // A type missing from the JSON becomes -1 and is refused below, where only 0 passes.
        resourceType = dh->getIntValue_json(fileData, "resourceType", -1);
        loop = dh->getIntValue_json(json, "loop", 0) != 0;
    } else {
        StudioLoader* loader = description->binaryLoader;
        const stExpStudioNode* node = description->binaryNode;
        if (!loader || !node) return false;
        // Binary attributes are found by position: 1 is the class, 2 the name, 4 the file data and
        // 5 the loop flag; inside the file data, 0 is the path and 2 the type. Only the name and
        // the loop flag may be missing.
        const stExpStudioNode* classNode = childAt(loader, node, 1);
        const stExpStudioNode* fileData = childAt(loader, node, 4);
        if (!classNode || !fileData) return false;
        className = classNode->GetValue(loader);
        if (const stExpStudioNode* nameNode = childAt(loader, node, 2)) name = nameNode->GetValue(loader);
        const stExpStudioNode* pathNode = childAt(loader, fileData, 0);
        const stExpStudioNode* typeNode = childAt(loader, fileData, 2);
        if (!pathNode || !typeNode) return false;
        path = pathNode->GetValue(loader);
        resourceType = std::atoi(typeNode->GetValue(loader));
        if (const stExpStudioNode* loopNode = childAt(loader, node, 5)) loop = std::atoi(loopNode->GetValue(loader)) != 0;
    }
    setName(name.empty() ? className : name);
    if (resourceType != 0) return false;
    if (path.empty()) return binary;
    const std::string fullPath = ge::FileUtils::getInstance()->fullPathForFilename(path);
    if (className == "SBackgroundAudio") {
        engine()->preloadBackgroundMusic(fullPath.c_str());
        // The path is remembered as written in the scene file, while the engine gets the resolved
        // one here.
        _filePath = path;
        _loop = loop;
        engine()->playBackgroundMusic(fullPath.c_str(), loop);
        startedMusic();
        return true;
    }
    if (className == "GEComAudio") {
        engine()->preloadEffect(fullPath.c_str());
        _filePath = path;
        // The file's loop flag is ignored for effects: playEffect() plays once unless
        // setLoop(true) is called later.
        _loop = false;
        return true;
    }
    return binary;
}

// Shuts down the engine for all its users. The marks go first, so a later onExit has nothing to
// stop.
void ComAudio::end() {
    _musicPlay = 0;
    _effectIds.clear();
    simpleaudio::SimpleAudioEngine::end();
}

// Besides preloading, this makes the file the one the argument-less play calls use, and resets
// looping; call setLoop(true) afterwards, not before.
void ComAudio::preloadBackgroundMusic(const char* file) {
    engine()->preloadBackgroundMusic(text(file));
    setFile(file);
    _loop = false;
}

void ComAudio::playBackgroundMusic() { playBackgroundMusic(_filePath.c_str(), _loop); }
void ComAudio::playBackgroundMusic(const char* file) { playBackgroundMusic(file, false); }
// A file passed in is not remembered: _filePath and _loop keep describing the earlier one.
void ComAudio::playBackgroundMusic(const char* file, bool loop) {
    engine()->playBackgroundMusic(text(file), loop);
    startedMusic();
}
void ComAudio::stopBackgroundMusic() { stopBackgroundMusic(false); }
void ComAudio::stopBackgroundMusic(bool releaseData) {
    engine()->stopBackgroundMusic(releaseData);
    // Ownership ends here even if the music was another component's.
    _musicPlay = 0;
}
void ComAudio::pauseBackgroundMusic() { engine()->pauseBackgroundMusic(); }
void ComAudio::resumeBackgroundMusic() { engine()->resumeBackgroundMusic(); }
void ComAudio::rewindBackgroundMusic() { engine()->rewindBackgroundMusic(); }
bool ComAudio::willPlayBackgroundMusic() { return engine()->willPlayBackgroundMusic(); }
bool ComAudio::isBackgroundMusicPlaying() { return engine()->isBackgroundMusicPlaying(); }
float ComAudio::getBackgroundMusicVolume() { return engine()->getBackgroundMusicVolume(); }
void ComAudio::setBackgroundMusicVolume(float volume) { engine()->setBackgroundMusicVolume(volume); }
float ComAudio::getEffectsVolume() { return engine()->getEffectsVolume(); }
void ComAudio::setEffectsVolume(float volume) { engine()->setEffectsVolume(volume); }

unsigned int ComAudio::playEffect() { return playEffect(_filePath.c_str(), _loop); }
unsigned int ComAudio::playEffect(const char* file) { return playEffect(file, false); }
unsigned int ComAudio::playEffect(const char* file, bool loop) {
    const unsigned int id = engine()->playEffect(text(file), loop, 1.0f, 0.0f, 1.0f);
    // An id of 0 is treated as no sound started, so there is nothing to stop later.
    if (id != 0) _effectIds.insert(id);
    return id;
}
void ComAudio::pauseEffect(unsigned int soundId) { engine()->pauseEffect(soundId); }
void ComAudio::pauseAllEffects() { engine()->pauseAllEffects(); }
void ComAudio::resumeEffect(unsigned int soundId) { engine()->resumeEffect(soundId); }
void ComAudio::resumeAllEffects() { engine()->resumeAllEffects(); }
void ComAudio::stopEffect(unsigned int soundId) {
    engine()->stopEffect(soundId);
    _effectIds.erase(soundId);
}
// Stops the effects of other components too, but clears only this component's set of ids.
void ComAudio::stopAllEffects() {
    engine()->stopAllEffects();
    _effectIds.clear();
}
void ComAudio::preloadEffect(const char* file) {
    engine()->preloadEffect(text(file));
    setFile(file);
    _loop = false;
}
void ComAudio::unloadEffect(const char* file) { engine()->unloadEffect(text(file)); }

}  // namespace studio
