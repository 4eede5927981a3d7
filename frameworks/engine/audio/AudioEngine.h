#pragma once

// The audio engine: any number of sounds addressed by integer audio ids,
// with per-id volume, loop, time and state, profiles that limit how many
// plays run and how close together, and finish callbacks. Every operation
// is static; AudioEngineImpl does the playing and a pool of four threads
// decodes the files.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ge::experimental {

class AudioEngineImpl;

class AudioProfile {
public:
    std::string name;
    // Most live plays under this profile; 0 = no limit.
    uint32_t maxInstances = 0;
    // Least seconds between two plays under this profile; up to 0.0001 = none.
    double minDelay = 0.0;
};

class AudioEngineTaskPool {
public:
    using Task = std::function<void()>;
    AudioEngineTaskPool(bool detach, int threads);
    ~AudioEngineTaskPool();
    AudioEngineTaskPool(const AudioEngineTaskPool&) = delete;
    AudioEngineTaskPool& operator=(const AudioEngineTaskPool&) = delete;
    void addTask(const Task& task);

private:
    void run();
    std::vector<std::thread> _workers;
    std::deque<Task> _tasks;
    std::mutex _mutex;
    std::condition_variable _condition;
    bool _detach;
    bool _stop = false;
};

class AudioEngine {
public:
    enum AudioState { kAudioStateError = -1, kAudioStateInitializing = 0, kAudioStatePlaying = 1, kAudioStatePaused = 2 };
    static constexpr int kInvalidAudioId = -1;
    static constexpr float kTimeUnknown = -1.0f;
    static constexpr int kMaxInstancesLimit = 24;

    static bool lazyInit();
    static void end();
    static AudioProfile* getDefaultProfile();
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);
    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    static void stop(int audioID);
    static void stopAll();
    static bool setCurrentTime(int audioID, float time);
    static float getCurrentTime(int audioID);
    static float getDuration(int audioID);
    static AudioState getState(int audioID);
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    static int getMaxAudioInstance();
    static bool setMaxAudioInstance(int maxInstances);
    static void uncache(const std::string& filePath);
    static void uncacheAll();
    static AudioProfile* getProfile(int audioID);
    static AudioProfile* getProfile(const std::string& profileName);

    // Used by the implementation: drops an id from every table; hands a task
    // to the worker pool; marks an id playing (main thread); the path of a
    // live id (null when absent).
    static void removeAudioInstance(int audioID);
    static void queuePreloadTask(const std::function<void()>& task);
    static void markPlaying(int audioID);
    static const std::string* pathOf(int audioID);

    // The implementation while one exists (tests look at its sources).
    static AudioEngineImpl* implementation();
    // The clock of the minimum delay, in seconds (monotonic by default).
    static void setClock(double (*clock)());

private:
    struct ProfileState {
        AudioProfile profile;
        std::list<int> audioIds;
        double lastPlayTime = 0.0;
    };
    struct AudioInstanceInfo {
        const std::string* filePath = nullptr;
        ProfileState* profileState = nullptr;
        float volume = 1.0f;
        bool loop = false;
        float duration = kTimeUnknown;
        AudioState state = kAudioStateInitializing;
    };
    static void forgetInstance(int audioID, AudioInstanceInfo& info);
    static double now();

    static std::unordered_map<std::string, std::list<int>> _audioIdsByPath;
    static std::unordered_map<std::string, ProfileState> _profilesByName;
    static std::unordered_map<int, AudioInstanceInfo> _audioInfoById;
    static int _maxAudioInstances;
    static AudioEngineImpl* _engineImpl;
    static ProfileState* _defaultProfile;
    static AudioEngineTaskPool* _taskPool;
    static double (*_clock)();
};

}  // namespace ge::experimental
