/*
 * Keeps the bookkeeping of playing sounds in front of AudioEngineImpl, which does the actual
 * playing. play2d applies the limits, starts the sound and records its id in three places: the
 * instance table, the list of its path and the list of its profile. Stopping and uncaching undo
 * all three. The first play or preload creates the implementation and the task pool, and end tears
 * both down, after which a later call can start afresh. The static tables have no lock of their
 * own, so calls must not overlap; only the task pool hands work to other threads.
 */
#include "audio/AudioEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include "audio/AudioEngineImpl.h"
#include "core/FileIdentity.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/PurgeHooks.h"
#include "core/ScriptEngine.h"

namespace ge::experimental {

namespace {
// Steady time does not jump when the system clock is set, which the minimum delay between plays
// depends on.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// NaN is handled apart because std::clamp would hand it back unchanged: its comparisons with NaN
// are all false.
float clampVolume(float volume) { return std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f); }
template <typename Map>
Map makeTable() {
    Map map;
    map.max_load_factor(1.0f);
    return map;
}
}  // namespace

// Instance records point at the keys of this table. An unordered_map keeps its elements in place
// when it grows, so the pointers hold until an entry is erased; erase an entry only together with
// the records that point at it.
std::unordered_map<std::string, std::list<int>> AudioEngine::_audioIdsByPath =
    makeTable<std::unordered_map<std::string, std::list<int>>>();
// Records point at these values too, and entries are not removed, so a profile's address stays
// good once it exists.
std::unordered_map<std::string, AudioEngine::ProfileState> AudioEngine::_profilesByName =
    makeTable<std::unordered_map<std::string, AudioEngine::ProfileState>>();
std::unordered_map<int, AudioEngine::AudioInstanceInfo> AudioEngine::_audioInfoById =
    makeTable<std::unordered_map<int, AudioEngine::AudioInstanceInfo>>();
int AudioEngine::_maxAudioInstances = kMaxInstancesLimit;
AudioEngineImpl* AudioEngine::_engineImpl = nullptr;
AudioEngine::ProfileState* AudioEngine::_defaultProfile = nullptr;
AudioEngineTaskPool* AudioEngine::_taskPool = nullptr;
double (*AudioEngine::_clock)() = &steadySeconds;

// ---- task pool

AudioEngineTaskPool::AudioEngineTaskPool(bool detach, int threads) : _detach(detach) {
    for (int i = 0; i < threads; ++i) {
        _workers.emplace_back(&AudioEngineTaskPool::run, this);
        if (_detach) _workers.back().detach();
    }
}

// With joined workers this waits for the task each one is running. Tasks still in the queue are
// dropped, because run leaves its loop on _stop without looking at them.
AudioEngineTaskPool::~AudioEngineTaskPool() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set under the mutex so that a worker cannot miss the wake-up between testing _stop and
        // starting to wait.
        _stop = true;
        _condition.notify_all();
    }
    if (!_detach) {
        for (std::thread& worker : _workers) {
            if (worker.joinable()) worker.join();
        }
    }
}

void AudioEngineTaskPool::addTask(const Task& task) {
    std::lock_guard<std::mutex> lock(_mutex);
    _tasks.push_back(task);
    _condition.notify_one();
}

void AudioEngineTaskPool::run() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_stop) {
        if (_tasks.empty()) {
            // Goes back to the loop condition after waking, which covers spurious wake-ups, a task
            // already taken by another worker, and _stop.
            _condition.wait(lock);
            continue;
        }
        Task task = std::move(_tasks.front());
        _tasks.pop_front();
        // The task runs unlocked, so other workers can take tasks and addTask does not block
        // meanwhile.
        lock.unlock();
        task();
        lock.lock();
    }
}

// ---- front

bool AudioEngine::lazyInit() {
    if (!_engineImpl) {
        // The implementation keeps the Director's scheduler: it must go first.
        addDirectorPurgeHook(&AudioEngine::end);
        _engineImpl = new (std::nothrow) AudioEngineImpl();
        if (!_engineImpl) return false;
        if (!_engineImpl->init()) {
            delete _engineImpl;
            // Back to null, so the next call tries the whole start again.
            _engineImpl = nullptr;
            return false;
        }
    }
    // A missing pool does not fail the start: sounds can still be asked for, and queuePreloadTask
    // checks for the pool itself.
    if (_engineImpl && !_taskPool) _taskPool = new (std::nothrow) AudioEngineTaskPool(false, 4);
    return true;
}

void AudioEngine::end() {
    // Goes before the implementation: its destructor joins the workers, so no preload task is
    // still running when the implementation shuts down.
    delete _taskPool;
    _taskPool = nullptr;
    // From a finish callback the engine is inside its own update: it goes
    // when that returns.
    AudioEngineImpl* engine = _engineImpl;
    _engineImpl = nullptr;
    if (engine) engine->shutDown();
    // A script's value of the default profile is emptied as it goes (the
    // named profiles live as long as the program).
    if (_defaultProfile) ScriptEngineManager::uncountedObjectEnded(&_defaultProfile->profile);
    delete _defaultProfile;
    _defaultProfile = nullptr;
    // A new implementation counts ids from 0 again: records of the old one
    // must not answer for them.
    _audioInfoById.clear();
    _audioIdsByPath.clear();
    // Only the ids go. Named profiles keep their settings and last play time, so a minimum delay
    // carries on across an end and a new start.
    for (auto& entry : _profilesByName) entry.second.audioIds.clear();
}

// Makes every check before the implementation is asked to play, so a refused sound leaves no
// instance record. A named profile, however, is created or updated even when the play is then
// refused.
int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile) {
    if (!lazyInit()) return kInvalidAudioId;
    FileUtils* files = FileUtils::getInstance();
    if (!files || !files->isFileExist(filePath)) return kInvalidAudioId;

    // Null until someone calls getDefaultProfile; until then a play without a profile meets only
    // the overall limit.
    ProfileState* state = _defaultProfile;
    // The default profile is recognised by its address, not its name. Any other profile is found
    // by name and its settings are copied, so a caller's later edits to its own object count from
    // the next play with it.
    if (profile && (!_defaultProfile || profile != &_defaultProfile->profile)) {
        state = &_profilesByName[profile->name];
        state->profile.name = profile->name;
        state->profile.maxInstances = profile->maxInstances;
        state->profile.minDelay = profile->minDelay;
    }
    if (static_cast<int>(_audioInfoById.size()) >= _maxAudioInstances) {
        ge::log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return kInvalidAudioId;
    }
    const double current = now();
    if (state) {
        // A maximum of 0 means no limit. With a maximum of 2, a third play is refused while two
        // ids are still listed.
        if (state->profile.maxInstances != 0 && state->audioIds.size() >= state->profile.maxInstances) {
            ge::log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return kInvalidAudioId;
        }
        // A last play time of 0 stands for never played. With a delay of 0.5 and a last play at
        // 10.0, a play at 10.3 is refused (0.5 >= 0.3) and one at 10.6 goes through.
        if (state->profile.minDelay > 0.0001 && state->lastPlayTime > 0.0001 &&
            state->profile.minDelay >= current - state->lastPlayTime) {
            ge::log("Fail to play %s cause by limited minimum delay", filePath.c_str());
            return kInvalidAudioId;
        }
    }
    const int id = _engineImpl->play2d(filePath, loop, clampVolume(volume));
    if (id == kInvalidAudioId) return kInvalidAudioId;

    // Keyed by fileIdentity, as in uncache, so both must go on using the same key. An existing
    // list is kept and extended.
    auto pathEntry = _audioIdsByPath.try_emplace(fileIdentity(filePath)).first;
    pathEntry->second.push_back(id);
    AudioInstanceInfo& info = _audioInfoById[id];
    info = AudioInstanceInfo{};
    info.volume = clampVolume(volume);
    info.loop = loop;
    info.filePath = &pathEntry->first;
    if (state) {
        // Updated only after a successful start, so refused attempts do not prolong the delay.
        state->lastPlayTime = current;
        state->audioIds.push_back(id);
    }
    info.profileState = state;
    return id;
}

void AudioEngine::setLoop(int audioID, bool loop) {
    auto it = _audioInfoById.find(audioID);
    if (it == _audioInfoById.end() || it->second.loop == loop) return;
    _engineImpl->setLoop(audioID, loop);
    it->second.loop = loop;
}

bool AudioEngine::isLoop(int audioID) {
    auto it = _audioInfoById.find(audioID);
    if (it == _audioInfoById.end()) {
        ge::log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
        return false;
    }
    return it->second.loop;
}

void AudioEngine::setVolume(int audioID, float volume) {
    auto it = _audioInfoById.find(audioID);
    if (it == _audioInfoById.end()) return;
    volume = clampVolume(volume);
    // Compared after clamping, so setting 1.5 on a sound already at 1.0 does not reach the
    // implementation.
    if (it->second.volume == volume) return;
    _engineImpl->setVolume(audioID, volume);
    it->second.volume = volume;
}

float AudioEngine::getVolume(int audioID) {
    auto it = _audioInfoById.find(audioID);
    if (it == _audioInfoById.end()) {
        ge::log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
        return 0.0f;
    }
    return it->second.volume;
}

void AudioEngine::pause(int audioID) {
    auto it = _audioInfoById.find(audioID);
    // Only a playing sound can be paused; one that is still initializing is left as it is, here
    // and in pauseAll.
    if (it == _audioInfoById.end() || it->second.state != kAudioStatePlaying) return;
    _engineImpl->pause(audioID);
    it->second.state = kAudioStatePaused;
}

void AudioEngine::pauseAll() {
    for (auto& [id, info] : _audioInfoById) {
        if (info.state != kAudioStatePlaying) continue;
        _engineImpl->pause(id);
        info.state = kAudioStatePaused;
    }
}

void AudioEngine::resume(int audioID) {
    auto it = _audioInfoById.find(audioID);
    if (it == _audioInfoById.end() || it->second.state != kAudioStatePaused) return;
    _engineImpl->resume(audioID);
    it->second.state = kAudioStatePlaying;
}

void AudioEngine::resumeAll() {
    for (auto& [id, info] : _audioInfoById) {
        if (info.state != kAudioStatePaused) continue;
        _engineImpl->resume(id);
        info.state = kAudioStatePlaying;
    }
}

void AudioEngine::stop(int audioID) {
    auto it = _audioInfoById.find(audioID);
    if (it == _audioInfoById.end()) return;
    _engineImpl->stop(audioID);
    removeAudioInstance(audioID);
}

// Leaves the list of the path to the caller, because uncache is walking that very list when it
// calls this.
void AudioEngine::forgetInstance(int audioID, AudioInstanceInfo& info) {
    if (info.profileState) info.profileState->audioIds.remove(audioID);
}

void AudioEngine::removeAudioInstance(int audioID) {
    auto it = _audioInfoById.find(audioID);
    if (it == _audioInfoById.end()) return;
    forgetInstance(audioID, it->second);
    if (it->second.filePath) {
        auto pathEntry = _audioIdsByPath.find(*it->second.filePath);
        // The entry stays even when its list becomes empty, until uncache, stopAll or end removes
        // it.
        if (pathEntry != _audioIdsByPath.end()) pathEntry->second.remove(audioID);
    }
    // Erased last, since the steps above still read the record through the iterator.
    _audioInfoById.erase(it);
}

void AudioEngine::stopAll() {
    if (!_engineImpl) return;
    _engineImpl->stopAll();
    for (auto& [id, info] : _audioInfoById) forgetInstance(id, info);
    _audioIdsByPath.clear();
    _audioInfoById.clear();
}

void AudioEngine::uncache(const std::string& filePath) {
    auto pathEntry = _audioIdsByPath.find(fileIdentity(filePath));
    if (pathEntry != _audioIdsByPath.end()) {
        for (int id : pathEntry->second) {
            auto it = _audioInfoById.find(id);
            if (it == _audioInfoById.end()) continue;
            if (_engineImpl) _engineImpl->stop(id);
            forgetInstance(id, it->second);
            _audioInfoById.erase(it);
        }
        // Erased after the records of its ids, because they point at this entry's key.
        _audioIdsByPath.erase(pathEntry);
    }
    // Done even when no sound of this path is playing, as its cache can outlast the plays or come
    // from a preload.
    if (_engineImpl) _engineImpl->uncache(filePath);
}

void AudioEngine::uncacheAll() {
    if (!_engineImpl) return;
    // Sounds are stopped first, so none is still playing when the caches are dropped.
    stopAll();
    _engineImpl->uncacheAll();
}

float AudioEngine::getDuration(int audioID) {
    auto it = _audioInfoById.find(audioID);
    if (it == _audioInfoById.end() || it->second.state == kAudioStateInitializing) return kTimeUnknown;
    // A known duration is kept in the record; while it is unknown, each call asks the
    // implementation again.
    if (it->second.duration == kTimeUnknown) it->second.duration = _engineImpl->getDuration(audioID);
    return it->second.duration;
}

bool AudioEngine::setCurrentTime(int audioID, float time) {
    auto it = _audioInfoById.find(audioID);
    if (it == _audioInfoById.end() || it->second.state == kAudioStateInitializing) return false;
    return _engineImpl->setCurrentTime(audioID, time);
}

float AudioEngine::getCurrentTime(int audioID) {
    auto it = _audioInfoById.find(audioID);
    if (it == _audioInfoById.end() || it->second.state == kAudioStateInitializing) return 0.0f;
    return _engineImpl->getCurrentTime(audioID);
}

AudioEngine::AudioState AudioEngine::getState(int audioID) {
    auto it = _audioInfoById.find(audioID);
    // An id without a record, such as one already stopped, reports the error state.
    return it == _audioInfoById.end() ? kAudioStateError : it->second.state;
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) {
    if (_audioInfoById.count(audioID) && _engineImpl) _engineImpl->setFinishCallback(audioID, callback);
}

int AudioEngine::getMaxAudioInstance() { return _maxAudioInstances; }

bool AudioEngine::setMaxAudioInstance(int maxInstances) {
    if (maxInstances < 1 || maxInstances > kMaxInstancesLimit) return false;
    // Lowering the limit stops nothing: with 24 sounds playing and a new limit of 10, plays are
    // refused until fewer than 10 remain.
    _maxAudioInstances = maxInstances;
    return true;
}

AudioProfile* AudioEngine::getProfile(int audioID) {
    auto it = _audioInfoById.find(audioID);
    // Points at the live profile, so changing its limits through it affects later plays.
    return it == _audioInfoById.end() || !it->second.profileState ? nullptr : &it->second.profileState->profile;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName) {
    auto it = _profilesByName.find(profileName);
    return it == _profilesByName.end() ? nullptr : &it->second.profile;
}

AudioProfile* AudioEngine::getDefaultProfile() {
    // Creating it also puts it in force: from now on play2d counts sounds without a profile
    // against it.
    if (!_defaultProfile) _defaultProfile = new (std::nothrow) ProfileState();
    return _defaultProfile ? &_defaultProfile->profile : nullptr;
}

void AudioEngine::queuePreloadTask(const std::function<void()>& task) {
    lazyInit();
    // The task is dropped without notice when the engine or the pool could not be created.
    if (_engineImpl && _taskPool) _taskPool->addTask(task);
}

void AudioEngine::markPlaying(int audioID) {
    auto it = _audioInfoById.find(audioID);
    // An id whose record has gone, for instance because it was stopped before it started, is
    // ignored.
    if (it != _audioInfoById.end()) it->second.state = kAudioStatePlaying;
}

// The pointer is to a key of the path table, so copy the string if it must outlive a stopAll,
// uncache or end.
const std::string* AudioEngine::pathOf(int audioID) {
    auto it = _audioInfoById.find(audioID);
    return it == _audioInfoById.end() ? nullptr : it->second.filePath;
}

AudioEngineImpl* AudioEngine::implementation() { return _engineImpl; }

// Null restores the steady clock. The clock must count in seconds, since now() is compared with
// the profiles' minimum delays and stored last play times.
void AudioEngine::setClock(double (*clock)()) { _clock = clock ? clock : &steadySeconds; }

double AudioEngine::now() { return _clock(); }

}  // namespace ge::experimental
