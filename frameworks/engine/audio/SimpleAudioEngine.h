#pragma once

// The simple audio engine: one background track and any number of short
// effects, addressed by file name. File names are resolved through the
// engine's file search; every call goes to the platform engine
// (SimpleAudioPlatform.h), created at the first call.

namespace simpleaudio {

class SimpleAudioEngine {
public:
    static SimpleAudioEngine* getInstance();
    // Deletes the instance and ends the platform engine; the next call
    // starts afresh.
    static void end();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // Counts the calls of playBackgroundMusic in this process (ends and new
    // instances go on counting): whoever played the music can tell whether
    // the music now playing is still its own.
    static unsigned long backgroundMusicPlays();
    // `releaseData` is not used.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                    float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

    virtual ~SimpleAudioEngine();

protected:
    SimpleAudioEngine() = default;
};

}  // namespace simpleaudio
