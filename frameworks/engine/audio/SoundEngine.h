#pragma once

// The sound engine of the simple audio engine: short sounds over OpenAL.
// Buffers are addressed by small buffer ids (a table that grows by 16);
// at most 32 sources are split into source groups that decide which source
// a new sound takes; a played sound's id is its OpenAL source name.
// CDSoundSource holds one source for a caller that steers it itself.

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Value.h"

namespace ge::audio {

// Sound ids that are not sources: nothing played because the engine, the
// buffer or the group refused; no source free or the play failed.
constexpr ALuint kCDSoundMuted = 0xFEEDBAB;
constexpr ALuint kCDNoSource = 0xFEEDFAC;
constexpr int kCDSourceLimit = 32;

// Notifications of the sound engine.
constexpr const char* kCDN_BadAlContext = "kCDN_BadAlContext";
constexpr const char* kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

enum CDBufferState { kCDBufferEmpty = 0, kCDBufferReady = 1, kCDBufferFailed = 2 };

class CDAudioInterruptProtocol {
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class CDAudioTransportProtocol {
public:
    virtual ~CDAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

class CDSoundSource;

struct CDBufferLoadRequest {
    CDBufferLoadRequest(int soundId, const std::string& filePath) : soundId(soundId), filePath(filePath) {}
    int soundId;
    std::string filePath;
};

class CDSoundEngine : public ge::Ref, public CDAudioInterruptProtocol {
public:
    struct _bufferInfo {
        ALuint bufferId = 0;
        int bufferState = kCDBufferEmpty;
        void* bufferData = nullptr;
        ALenum format = 0;
        ALsizei sizeInBytes = 0;
        ALsizei frequencyInHertz = 0;
    };
    struct _sourceInfo {
        bool usable = false;
        ALuint sourceId = 0;
        ALuint attachedBufferId = 0;
    };
    struct _sourceGroup {
        int startIndex = 0;
        int currentIndex = 0;
        int totalSources = 0;
        bool enabled = false;
        bool nonInterruptible = false;
        std::vector<int> sourceStatuses;  // source index << 1 | lock bit
    };

    static void setMixerSampleRate(float rate);

    CDSoundEngine();
    ~CDSoundEngine() override;
    // Opens the output; false leaves the engine not functioning.
    bool init();

    // Replaces the groups. Sizes below 1, or adding up to more than the
    // generated sources, are refused (false) and the groups stay.
    bool defineSourceGroups(const int* sizes, int total);
    // Elements that are not numbers count as 0.
    bool defineSourceGroups(const ge::ValueVector& sizes);

    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& requests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    ALsizei bufferSizeInBytes(int soundId);
    ALsizei bufferFrequencyInHertz(int soundId);

    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A source of the group, locked until the returned (autoreleased)
    // object goes; null when none could be had.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId);

    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    ALCcontext* openALContext() const { return context; }
    ALenum lastErrorCode() const { return lastErrorCode_; }
    bool functioning() const { return functioning_; }
    float asynchLoadProgress() const { return asynchLoadProgress_; }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_ = progress; }
    bool getGainWorks() const { return getGainWorks_; }
    int sourceTotal() const { return sourceTotal_; }
    int sourceGroupTotal() const { return static_cast<int>(_sourceGroups.size()); }
    int bufferTotal() const;
    int bufferState(int soundId);
    // Waits for the asynchronous loads started so far.
    void waitForAsynchronousLoads();

    // Used by CDSoundSource.
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    void _lockSource(int sourceIndex, bool lock);
    int _getSourceIndexForSourceGroup(int sourceGroupId);

private:
    bool _initOpenAL();
    void _generateSources();
    void _generateBuffers(int startIndex, int endIndex);
    bool _resizeBuffers(int increment);
    void _setUpSourceGroups(const int* sizes, int total);
    bool _unloadBufferLocked(int soundId);
    bool validGroup(int group) const { return group >= 0 && group < static_cast<int>(_sourceGroups.size()); }
    void _testGetGain();

    std::vector<_bufferInfo> _buffers;
    std::vector<_sourceInfo> _sources;
    std::vector<_sourceGroup> _sourceGroups;
    ALCcontext* context = nullptr;
    float _preMuteGain = 1.0f;
    mutable std::recursive_mutex _mutexBufferLoad;
    bool mute_ = false;
    bool enabled_ = true;
    ALenum lastErrorCode_ = AL_NO_ERROR;
    bool functioning_ = false;
    std::atomic<float> asynchLoadProgress_{0.0f};
    bool getGainWorks_ = false;
    int sourceTotal_ = 0;
    std::mutex _loaderMutex;
    std::vector<std::thread> _loaders;
};

class CDSoundSource : public ge::Ref, public CDAudioInterruptProtocol, public CDAudioTransportProtocol {
public:
    CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine);
    ~CDSoundSource() override;

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    void setSoundId(int soundId);
    int soundId() const { return _soundId; }
    void setPitch(float pitch);
    float pitch();
    void setGain(float gain);
    float gain();
    void setPan(float pan);
    float pan();
    void setLooping(bool looping);
    bool looping();
    bool isPlaying();
    float durationInSeconds();
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    ALenum lastError() const { return lastError_; }

    ALuint sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }

private:
    friend class CDSoundEngine;
    ALenum lastError_ = AL_NO_ERROR;
    ALuint _sourceId;
    int _sourceIndex;
    ge::RefPtr<CDSoundEngine> _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool enabled_ = true;
    bool mute_ = false;
};

}  // namespace ge::audio
