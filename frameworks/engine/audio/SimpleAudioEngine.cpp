/*
 * Offers a C-string interface over the shared ge::audio::SimpleAudioEngine, to which nearly all
 * calls are forwarded. File names are first resolved to full paths, and volumes are clamped on the
 * way in. The wrapper object is created on demand and holds no playback state here; end deletes it
 * and then ends the engine beneath. After that, getInstance creates a new wrapper.
 */
#include "audio/SimpleAudioEngine.h"

#include <atomic>
#include <cmath>
#include <new>
#include <string>

#include "audio/SimpleAudioPlatform.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/PurgeHooks.h"
#include "core/ScriptEngine.h"

namespace simpleaudio {
namespace {

SimpleAudioEngine* gInstance = nullptr;
// Lives outside the instance, so the count carries on across end and a new getInstance.
std::atomic<unsigned long> gBackgroundMusicPlays{0};

ge::audio::SimpleAudioEngine* engine() { return ge::audio::SimpleAudioEngine::sharedEngine(); }

// A null name is treated as an empty one, and without a FileUtils the name is passed on as given.
std::string fullPath(const char* filePath) {
    const std::string name = filePath ? filePath : "";
    ge::FileUtils* files = ge::FileUtils::getInstance();
    return files ? files->fullPathForFilename(name) : name;
}

// Clamped to 0..1; not a number becomes 1.
float clampVolume(float volume) {
    // Both volume setters pass through here: 1.7 becomes 1.0 and -0.2 becomes 0.0.
    if (std::isnan(volume)) return 1.0f;
    return static_cast<float>(std::fmax(std::fmin(static_cast<double>(volume), 1.0), 0.0));
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!gInstance) {
        // The game's sound ends with the Director, as the other engine's does.
        ge::addDirectorPurgeHook(&SimpleAudioEngine::end);
        // A failed allocation yields null instead of throwing, and the next call tries again.
        gInstance = new (std::nothrow) SimpleAudioEngine();
    }
    return gInstance;
}

void SimpleAudioEngine::end() {
    if (gInstance) {
        // Not reference counted: a script's value of it is emptied (core/ScriptEngine.h).
        ge::ScriptEngineManager::uncountedObjectEnded(gInstance);
        delete gInstance;
        gInstance = nullptr;
    }
    // Runs even when no wrapper was ever created, so the engine beneath is ended either way.
    ge::audio::SimpleAudioEngine::end();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    // The scope is a named local so that it lasts until the preload returns; an unnamed temporary
    // would end before the work began.
    ge::LoadBudget::Scope budget(filePath ? filePath : "");
    engine()->preloadBackgroundMusic(fullPath(filePath));
}
void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    // Counts requests, not successes: it is raised before the path is resolved or the engine is
    // asked to play.
    ++gBackgroundMusicPlays;
    engine()->playBackgroundMusic(fullPath(filePath), loop);
}
unsigned long SimpleAudioEngine::backgroundMusicPlays() { return gBackgroundMusicPlays; }
void SimpleAudioEngine::stopBackgroundMusic(bool) { engine()->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { engine()->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { engine()->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { engine()->rewindBackgroundMusic(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() { return engine()->willPlayBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return engine()->isBackgroundMusicPlaying(); }
float SimpleAudioEngine::getBackgroundMusicVolume() { return engine()->backgroundMusicVolume(); }
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) { engine()->setBackgroundMusicVolume(clampVolume(volume)); }
float SimpleAudioEngine::getEffectsVolume() { return engine()->effectsVolume(); }
void SimpleAudioEngine::setEffectsVolume(float volume) { engine()->setEffectsVolume(clampVolume(volume)); }

// Unlike the volume setters, this passes pitch, pan and gain on unclamped. The result is the
// engine's own, for use as the soundId of the calls that pause, resume or stop one effect.
unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    return engine()->playEffect(fullPath(filePath), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) { engine()->pauseEffect(soundId); }
void SimpleAudioEngine::pauseAllEffects() { engine()->pauseAllEffects(); }
void SimpleAudioEngine::resumeEffect(unsigned int soundId) { engine()->resumeEffect(soundId); }
void SimpleAudioEngine::resumeAllEffects() { engine()->resumeAllEffects(); }
void SimpleAudioEngine::stopEffect(unsigned int soundId) { engine()->stopEffect(soundId); }
void SimpleAudioEngine::stopAllEffects() { engine()->stopAllEffects(); }
void SimpleAudioEngine::preloadEffect(const char* filePath) {
    ge::LoadBudget::Scope budget(filePath ? filePath : "");
    engine()->preloadEffect(fullPath(filePath));
}
// Resolves the name just as preloadEffect and playEffect do, so the engine is given the same path
// for the same file.
void SimpleAudioEngine::unloadEffect(const char* filePath) { engine()->unloadEffect(fullPath(filePath)); }

}  // namespace simpleaudio
