#pragma once

// One play of an AudioCache on one OpenAL source. A whole-file cache plays
// its one buffer; a streaming cache plays through three OpenAL buffers of
// the player's own that a thread of the player refills from the file.

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ge::experimental {

class AudioCache;

class AudioPlayer {
public:
    AudioPlayer() = default;
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Starts the sound; false (and marked for removal) when the cache is not
    // playable or OpenAL refuses.
    bool play2d(AudioCache* cache);
    // Stops the sound; a streaming player's thread has ended on return and
    // the source holds none of its buffers, so the source may be handed to
    // another player at once.
    void destroy();
    // False once destroyed.
    bool setLoop(bool loop);
    // A streaming seek request; false when destroyed or outside the sound.
    bool seekTo(float seconds);
    // The cache this player will play (kept alive by the player).
    void setCache(std::shared_ptr<AudioCache> cache) { _cacheHold = std::move(cache); }
    // The cache's read ended without making it playable.
    bool loadFailed() const;
    // Whether the source was stopped and handed back by `destroy`.
    bool isSourceReleased() const { return _sourceReleased; }
    // A streaming player's refill thread still runs: the sound has not
    // reached its end, even while its source is stopped for want of data.
    bool isStreamRunning() const { return _streaming && !_streamEnded; }

    AudioCache* _cache = nullptr;
    float _volume = 1.0f;
    std::atomic<bool> _loop{false};
    std::function<void(int, const std::string&)> _finishCallback;
    std::atomic<bool> _destroyed{false};
    std::atomic<bool> _removeByEngine{false};
    std::atomic<bool> _ready{false};
    ALuint _source = 0;
    std::atomic<float> _currentTime{0.0f};
    bool _streaming = false;
    ALuint _streamBufferIds[3] = {0, 0, 0};
    std::thread _streamThread;
    std::condition_variable _sleepCondition;
    std::mutex _sleepMutex;
    std::atomic<bool> _seekPending{false};
    std::atomic<bool> _streamEnded{false};
    // True from the end of a refill pass until the thread, holding its lock
    // again after the sleep, starts the next: while another thread holds
    // _sleepMutex and this is true, the refill thread touches no source.
    std::atomic<bool> _refillParked{false};

private:
    void rotateBufferThread(int startFrame);
    void joinStreamThread();
    // Stops the source and takes the player's buffers off it, once.
    void releaseSource();
    bool _sourceReleased = false;
    std::shared_ptr<AudioCache> _cacheHold;  // the cache outlives its plays
};

}  // namespace ge::experimental
