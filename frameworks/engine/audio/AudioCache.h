#pragma once

// One decoded audio file of the audio engine, shared by every play of it.
// PCM of at most 1 MiB is decoded whole behind one OpenAL buffer; a longer
// file streams: the cache decodes only its first three 0.1-second buffers
// and each player decodes the rest on a thread of its own (AudioPlayer).
//
// The implementation holds caches by shared pointer and the read task holds
// one too, so a cache dropped while its file is being read stays alive
// until the task is done.

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ge::experimental {

class AudioCache : public std::enable_shared_from_this<AudioCache> {
public:
    // Decoded PCM above this size streams.
    static constexpr uint32_t kStreamingThreshold = 1048576;
    static constexpr int kStreamBuffers = 3;

    AudioCache() = default;
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // Decodes the file; run on a worker thread.
    void readDataTask();
    // Runs the start request now when the cache can play, keeps it while
    // the file is read, and drops it after a read that ended unplayable.
    void queuePlayCallback(const std::function<void()>& callback);
    // Calls back now (true when playable, false after a failed read) or
    // when the read ends; always on the main thread.
    void queueLoadCallback(const std::function<void(bool)>& callback);

    bool isReadyToPlay() const { return _readyToPlay.load(); }
    bool isReadFinished() const { return _readFinished.load(); }
    bool isStreaming() const { return _streamBufferFrames != 0; }

    uint32_t _pcmDataSize = 0;
    ALenum _alFormat = 0;
    int32_t _sampleRate = 0;
    float _durationSeconds = 0.0f;
    uint32_t _frameBytes = 0;
    int _channels = 0;
    ALuint _bufferId = 0;
    char* _pcmBuffer = nullptr;
    std::atomic<int64_t> _bytesDecoded{0};
    char* _streamBuffers[kStreamBuffers] = {nullptr, nullptr, nullptr};
    int32_t _streamBufferSizes[kStreamBuffers] = {0, 0, 0};
    uint32_t _streamBufferFrames = 0;
    uint32_t _streamBufferBytes = 0;
    std::atomic<bool> _readyToPlay{false};
    std::atomic<bool> _readFinished{false};
    std::mutex _callbackMutex;
    std::vector<std::function<void()>> _playCallbacks;
    std::vector<std::function<void(bool)>> _loadCallbacks;
    std::mutex _readMutex;
    std::atomic<bool> _stopReading{false};
    std::string _fullPath;

private:
    void runPlayCallbacks();
    void invokingLoadCallbacks();
    bool _readEnded = false;  // guarded by _callbackMutex
};

}  // namespace ge::experimental
