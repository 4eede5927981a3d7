#pragma once

// The file player of the background-music channels: one file decoded on a
// thread of its own into three rotating OpenAL buffers of one source on the
// shared output. Its position is counted in frames played. When the last
// loop has played out, the finish handler runs on the main thread.

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ge::audio {

class SoundFile;

class LongAudioPlayer {
public:
    LongAudioPlayer();
    ~LongAudioPlayer();
    LongAudioPlayer(const LongAudioPlayer&) = delete;
    LongAudioPlayer& operator=(const LongAudioPlayer&) = delete;

    // Opens the file; false when it cannot be decoded (more than two
    // channels included) or no output is open.
    bool initWithContentsOfFile(const std::string& path);
    bool prepareToPlay();
    bool play();
    void pause();
    // Stops; the position stays where it was.
    void stop();
    bool isPlaying() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;
    float volume() const { return _volume; }
    void setVolume(float volume);
    // -1 loops for ever, 0 plays once, n plays n + 1 times.
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops);
    // Called on the main thread when the sound played to its end.
    void setFinishHandler(std::function<void()> handler) { _finishHandler = std::move(handler); }

private:
    struct Queued {
        ALuint buffer;
        int64_t startFrame;
    };
    void run();
    void fillLocked(ALuint buffer);
    void startLocked();
    void dropQueueLocked();
    int64_t positionLocked() const;

    std::unique_ptr<SoundFile> _file;
    bool _haveOutput = false;
    ALuint _source = 0;
    ALuint _buffers[3] = {0, 0, 0};
    std::deque<Queued> _queued;
    std::vector<int16_t> _work;
    int64_t _frames = 0;
    int _rate = 0;
    ALenum _format = 0;
    int64_t _decodeFrame = 0;    // next frame the decoder reads
    int64_t _position = 0;       // frame to start from when nothing is queued
    long _loopsLeft = 0;
    bool _endOfData = false;
    bool _playing = false;
    float _volume = 1.0f;
    long _numberOfLoops = 0;
    std::function<void()> _finishHandler;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _quit = false;
    std::thread _thread;
    std::shared_ptr<std::atomic<bool>> _alive;
};

}  // namespace ge::audio
