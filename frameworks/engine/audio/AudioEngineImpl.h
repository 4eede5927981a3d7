#pragma once

// The playing behind the static AudioEngine front: 24 OpenAL sources on the
// shared output, one AudioCache per file path and one AudioPlayer per live
// audio id. An update every 0.05 s, scheduled only while players exist,
// finishes the sounds that ended and frees their sources.

#include <AL/al.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/Ref.h"

namespace ge {
class Scheduler;
}
namespace platform {
struct Notification;
}

namespace ge::experimental {

class AudioCache;
class AudioPlayer;

// Keeps the OpenAL context in step with audio-session interruptions: none is
// current while one lasts; it comes back when the interruption ends, or,
// when it ended in the background, when the application becomes active.
class AudioEngineSessionHandler {
public:
    AudioEngineSessionHandler();
    ~AudioEngineSessionHandler();
    AudioEngineSessionHandler(const AudioEngineSessionHandler&) = delete;
    AudioEngineSessionHandler& operator=(const AudioEngineSessionHandler&) = delete;
    void handleInterruption(const platform::Notification& notification);

private:
    // Set when an interruption ends while the application is in the background.
    bool _resumeWhenActive = false;
};

class AudioEngineImpl : public ge::Ref {
public:
    static constexpr int kMaxSources = 24;

    AudioEngineImpl();
    ~AudioEngineImpl() override;

    bool init();
    int play2d(const std::string& filePath, bool loop, float volume);
    void _play2d(AudioCache* cache, int audioID);
    std::shared_ptr<AudioCache> findOrLoadCache(const std::string& filePath, const std::function<void(bool)>& callback);

    void setVolume(int audioID, float volume);
    void setLoop(int audioID, bool loop);
    bool pause(int audioID);
    bool resume(int audioID);
    void stop(int audioID);
    void stopAll();
    float getDuration(int audioID);
    float getCurrentTime(int audioID);
    bool setCurrentTime(int audioID, float time);
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);

    void uncache(const std::string& filePath);
    void uncacheAll();

    void update(float dt);

    // Deletes the engine, or, when called from a finish callback inside
    // update(), stops its sounds and leaves the deletion to update's end.
    void shutDown();

    // Sources not held by a player.
    int freeSourceCount() const;
    // The player of a live sound, else null (main thread).
    AudioPlayer* playerFor(int audioID);

private:
    ALuint _sources[kMaxSources] = {};
    std::unordered_map<ALuint, bool> _sourceInUse;
    std::unordered_map<std::string, std::shared_ptr<AudioCache>> _caches;
    std::unordered_map<int, std::unique_ptr<AudioPlayer>> _players;
    std::mutex _playerMutex;
    bool _updateIdle = true;
    // update() is on the stack; shutDown() asked for the engine to go.
    int _updateDepth = 0;
    bool _shutDown = false;
    int _nextAudioId = 0;
    ge::Scheduler* _scheduler = nullptr;
    std::unique_ptr<AudioEngineSessionHandler> _sessionHandler;
    bool _haveOutput = false;
    bool _haveSources = false;
};

}  // namespace ge::experimental
