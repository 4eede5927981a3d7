/*
 * Carries each file-name call to one of three shared objects: the audio manager for music, its
 * sound engine for effects, and a buffer manager that turns an effect's file name into a buffer
 * number. The first sharedEngine call fills the three pointers, and end clears them so that a
 * later call can build everything again. An effect therefore takes two steps, name to buffer and
 * buffer to source, while music goes straight to the manager. Mute and enabled are kept here as
 * well and passed on only when they change.
 */
#include "audio/SimpleAudioPlatform.h"

#include <mutex>

#include "core/LoadBudget.h"

namespace ge::audio {
namespace {
// Covers the creation and the end of the engine only. The other methods use the pointers below
// without it, so end must not overlap them.
std::mutex gEngineMutex;
SimpleAudioEngine* gSharedEngine = nullptr;
CDAudioManager* gManager = nullptr;
CDSoundEngine* gSoundEngine = nullptr;
CDBufferManager* gBufferManager = nullptr;
}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::mutex> lock(gEngineMutex);
    if (!gSharedEngine) gSharedEngine = new SimpleAudioEngine();
    return gSharedEngine;
}

// Runs inside sharedEngine with gEngineMutex held, so nothing here may call sharedEngine again.
// The order matters: the sound engine comes from the manager, and the buffer manager is built on
// the sound engine.
SimpleAudioEngine::SimpleAudioEngine() {
    gManager = CDAudioManager::sharedManager();
    gSoundEngine = gManager->soundEngine();
    gBufferManager = new CDBufferManager(gSoundEngine);
}

SimpleAudioEngine::~SimpleAudioEngine() {
    gManager = nullptr;
    gSoundEngine = nullptr;
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::mutex> lock(gEngineMutex);
    gManager = nullptr;
    CDAudioManager::end();
    // Null when end comes before the first sharedEngine call or is called twice.
    if (gBufferManager) gBufferManager->release();
    gBufferManager = nullptr;
    delete gSharedEngine;
    gSharedEngine = nullptr;
}

// A preload is a load of the budget: what it decodes whole is charged to it,
// or to the load (a scene's audio components) that asks for it.
void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    // Lives until the method returns, so the manager's whole preload falls within it.
    ge::LoadBudget::Scope budget(filePath);
    gManager->preloadBackgroundMusic(filePath);
}
void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) { gManager->playBackgroundMusic(filePath, true); }
void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    gManager->playBackgroundMusic(filePath, loop);
}
void SimpleAudioEngine::stopBackgroundMusic() { gManager->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { gManager->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { gManager->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { gManager->rewindBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return gManager->isBackgroundMusicPlaying(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() { return gManager->willPlayBackgroundMusic(); }

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain) {
    const int buffer = gBufferManager->bufferForFile(filePath, true);
    // The same value comes back from playSound when the sound may not play, so a caller cannot
    // tell the two cases apart.
    if (buffer == kCDNoBuffer) return kCDSoundMuted;
    return gSoundEngine->playSound(buffer, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(ALuint soundId) { gSoundEngine->stopSound(soundId); }
void SimpleAudioEngine::pauseEffect(ALuint soundId) { gSoundEngine->pauseSound(soundId); }
void SimpleAudioEngine::resumeEffect(ALuint soundId) { gSoundEngine->resumeSound(soundId); }
void SimpleAudioEngine::stopAllEffects() { gSoundEngine->stopAllSounds(); }
void SimpleAudioEngine::pauseAllEffects() { gSoundEngine->pauseAllSounds(); }
void SimpleAudioEngine::resumeAllEffects() { gSoundEngine->resumeAllSounds(); }
void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    ge::LoadBudget::Scope budget(filePath);
    gBufferManager->bufferForFile(filePath, true);
}
void SimpleAudioEngine::unloadEffect(const std::string& filePath) { gBufferManager->releaseBufferForFile(filePath); }

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    const int buffer = gBufferManager->bufferForFile(filePath, true);
    if (buffer == kCDNoBuffer) return nullptr;
    // The source stays out of the rotation that playEffect draws from until the returned object is
    // destroyed.
    return gSoundEngine->soundSourceForSound(buffer, 0);
}

void SimpleAudioEngine::setMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    gManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    gManager->setEnabled(enabled);
}

float SimpleAudioEngine::backgroundMusicVolume() { return gManager->backgroundMusic()->volume(); }
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) { gManager->backgroundMusic()->setVolume(volume); }
// While the sound engine is muted this is the gain to be restored, not zero.
float SimpleAudioEngine::effectsVolume() { return gSoundEngine->masterGain(); }
void SimpleAudioEngine::setEffectsVolume(float volume) { gSoundEngine->setMasterGain(volume); }

}  // namespace ge::audio
