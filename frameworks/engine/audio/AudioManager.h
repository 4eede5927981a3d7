/*
 * Orders flow down from the manager to its engine and sources; the end of a track comes back
 * through CDLongAudioSourceDelegate, and session interruptions through AudioSessionDelegate. The
 * manager holds a reference to the engine and to each channel and releases them in its destructor.
 * Mute and enabled travel through CDAudioInterruptProtocol, which sources, groups and the manager
 * implement, so a group can hold them all alike.
 */
#pragma once

// The application's audio manager: the audio session's category chosen by
// a mode, the application resigning and returning, session interruptions,
// the sound engine and two long-audio channels, the first of which plays
// the background music. CDBufferManager maps file paths to buffer ids of
// the sound engine; CDAudioInterruptTargetGroup passes mute and enabled
// changes to a set of objects.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "audio/AudioSession.h"
#include "audio/SoundEngine.h"
#include "core/Ref.h"

namespace ge::audio {

class LongAudioPlayer;
class CDLongAudioSource;

constexpr const char* kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

// Outside the range of real ids, which start at 0 and grow.
constexpr int kCDNoBuffer = -1;

// Chooses the session category and whether background music may start; setMode() treats an unknown
// value like kCDModeMusicIfNoOtherAudio.
enum tAudioManagerMode {
    kCDModeEffectsOnly = 0,
    kCDModeEffectsAndMusic = 1,
    kCDModeMusicIfNoOtherAudio = 2,
    kCDModeMediaPlayback = 3,
    kCDModePlayAndRecord = 4,
};
enum tAudioManagerResignBehavior { kCDResignKeepPlaying = 0, kCDResignPause = 1, kCDResignStop = 2 };
enum tAudioManagerState { kCDManagerUninitialised = 0, kCDManagerInitialising = 1, kCDManagerInitialised = 2 };
// The values are indexes into audioSourceChannels, so they must match the order in which the
// constructor fills it.
enum tAudioSourceChannel { kCDChannelBackgroundMusic = 0, kCDChannelSecondary = 1 };
// Loaded means that load() has run, also when the file could not be opened.
enum tLongAudioSourceState { kCDLongAudioInit = 0, kCDLongAudioLoaded = 1 };

// Both calls have empty bodies, so a delegate overrides only those it needs. The source keeps a
// plain pointer, so a delegate must outlive it or be unset.
class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource*) {}
};

// Holds one track at a time, with settings that outlast its player. Three flags tell why it is
// silent: _paused after pause(), stopped after stop(), systemPaused when the manager stopped it
// for a resign.
class CDLongAudioSource : public ge::Ref, public CDAudioInterruptProtocol {
public:
    CDLongAudioSource();
    ~CDLongAudioSource() override;

    void load(const std::string& filePath);
    void play();
    void pause();
    void stop();
    void rewind();
    void resume();
    bool isPlaying() const;
    float volume() const { return _volume; }
    void setVolume(float volume);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops);
    CDLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    // Null before the first load and after one that failed. load() with another path destroys the
    // player, so do not keep the pointer.
    LongAudioPlayer* audioSourcePlayer() const { return _player.get(); }
    const std::string& audioSourceFilePath() const { return _filePath; }
    int state() const { return _state; }

    // Player delegate calls.
    void audioPlayerDidFinishPlaying(bool successfully);
    void audioPlayerBeginInterruption();
    void audioPlayerEndInterruption();

    // Resign and return bookkeeping of the manager.
    bool systemPaused = false;
    double systemPauseLocation = 0.0;
    bool stopped = false;

private:
    std::unique_ptr<LongAudioPlayer> _player;
    std::string _filePath;
    long _numberOfLoops = 0;
    // The volume asked for, not what is heard: it keeps its value while muted.
    float _volume = 1.0f;
    CDLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool enabled_ = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    int _state = kCDLongAudioInit;
};

// Keeps one id per file for the engine's buffers. There is no use count: one release unloads the
// buffer however often it was asked for.
class CDBufferManager : public ge::Ref {
public:
    explicit CDBufferManager(CDSoundEngine* engine);
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    std::unordered_map<std::string, int> loadedBuffers;
    std::vector<int> freedBuffers;
    // A plain pointer that is not released here, so the engine must outlive this object.
    CDSoundEngine* soundEngine;
    int nextBufferId = 0;
};

class CDAudioInterruptTargetGroup : public ge::Ref, public CDAudioInterruptProtocol {
public:
    void addAudioInterruptTarget(CDAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

private:
    bool mute_ = false;
    bool enabled_ = true;
    // Not owned: a target must be removed before it is destroyed.
    std::vector<CDAudioInterruptProtocol*> children_;
};

// Created by sharedManager() and dropped by end(); the private constructor and destructor keep
// others from making or deleting one directly.
class CDAudioManager : public ge::Ref,
                       public CDAudioInterruptProtocol,
                       public CDLongAudioSourceDelegate,
                       public AudioSessionDelegate {
public:
    static CDAudioManager* sharedManager();
    static int sharedManagerState();
    // Sets the mode for a manager created later; use setMode() on an existing one.
    static void configure(int mode);
    static void initAsynchronously(int mode);
    static void end();
    // Waits for an asynchronous initialisation started before.
    static void waitForInitialisation();
    // The pause between two attempts to reactivate the session after an
    // interruption (0.5 s).
    static void setRetryPause(std::chrono::milliseconds pause);

    CDSoundEngine* soundEngine() const { return _soundEngine; }
    CDLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    CDLongAudioSource* audioSourceForChannel(int channel) const;
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }

    void setMode(int mode);
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    void setBackgroundMusicCompletionListener(std::function<void()> listener);
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) override;
    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    void beginInterruption() override { audioSessionInterrupted(); }
    void endInterruption() override { audioSessionResumed(); }
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();

private:
    explicit CDAudioManager(int mode);
    ~CDAudioManager() override;

    CDSoundEngine* _soundEngine = nullptr;
    CDLongAudioSource* _backgroundMusic = nullptr;
    // Indexed by tAudioSourceChannel; _backgroundMusic points to the first entry and holds no
    // reference of its own.
    std::vector<CDLongAudioSource*> audioSourceChannels;
    std::string _audioSessionCategory;
    int _mode = kCDModeMusicIfNoOtherAudio;
    std::function<void()> _backgroundMusicCompletion;
    // Set by setMode() alone; gates the start and the resuming of background music.
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    // True from audioSessionInterrupted() until audioSessionResumed(), so that repeated reports of
    // either are ignored.
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool enabled_ = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = kCDResignKeepPlaying;
};

}  // namespace ge::audio
