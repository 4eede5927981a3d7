#pragma once

// The platform side of the simple audio engine: a singleton front over the
// audio manager (music, session), the sound engine (effects, all on source
// group 0) and a buffer manager (file name to buffer). It comes into being
// at the first call and goes with `end`.

#include <string>

#include "audio/AudioManager.h"

namespace ge::audio {

class SimpleAudioEngine : public CDAudioInterruptProtocol {
public:
    static SimpleAudioEngine* sharedEngine();
    static void end();

    void preloadBackgroundMusic(const std::string& filePath);
    // Loops the track.
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    ALuint playEffect(const std::string& filePath, bool loop);
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(ALuint soundId);
    void pauseEffect(ALuint soundId);
    void resumeEffect(ALuint soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // A held source of group 0 playing the file's buffer (autoreleased);
    // null when the file gives no buffer.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

private:
    SimpleAudioEngine();
    ~SimpleAudioEngine() override;
    bool mute_ = false;
    bool enabled_ = true;
};

}  // namespace ge::audio
