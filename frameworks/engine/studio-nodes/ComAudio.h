#pragma once
// The component that plays music and sound effects for its node through the
// simple audio engine. It remembers one file and a loop flag for the
// argument-less play calls. When it leaves its node it stops the music it
// started and the effects it played, not the sounds of others.
#include <set>
#include <string>

#include "scene/Component.h"

namespace studio {

class ComAudio : public ge::Component {
public:
    static ComAudio* create();
    static ge::Ref* createInstance();

    ComAudio();
    bool init() override;
    void onEnter() override {}
    void onExit() override;
    // A ComponentDescription of a scene file (JSON or binary).
    bool serialize(void* description) override;
    bool isEnabled() const override { return _enabled; }
    void setEnabled(bool enabled) override { _enabled = enabled; }

    void end();
    void preloadBackgroundMusic(const char* file);
    void playBackgroundMusic();
    void playBackgroundMusic(const char* file);
    void playBackgroundMusic(const char* file, bool loop);
    void stopBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect();
    unsigned int playEffect(const char* file);
    unsigned int playEffect(const char* file, bool loop);
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* file);
    void unloadEffect(const char* file);

    void setFile(const char* file) { _filePath = file ? file : ""; }
    const char* getFile() const { return _filePath.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool isLoop() const { return _loop; }

private:
    std::string _filePath;
    bool _loop = false;
    // What this component started, so that leaving stops only that: the
    // count of music plays when it started its music (0: none), still the
    // count while no one else has played music since.
    void startedMusic();
    bool ownsMusic() const;
    unsigned long _musicPlay = 0;
    std::set<unsigned int> _effectIds;
};

}  // namespace studio
