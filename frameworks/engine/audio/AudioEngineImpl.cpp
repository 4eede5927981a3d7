/*
 * Turns a play request into a running OpenAL source in two steps. play2d reserves a source,
 * registers a player and queues a callback on the file's cache; _play2d starts the player from
 * that callback if the cache is ready, then has the engine thread mark the id playing. The
 * controls look a player up by id and touch its source directly. Stopping frees the source at once
 * but leaves the player in the map, where update later collects it along with ended and failed
 * ones. _playerMutex guards _players in the steps that can meet across threads, and is released
 * while finish callbacks run.
 */
#include "audio/AudioEngineImpl.h"

#include <cstdio>
#include <new>
#include <vector>

#include "audio/AudioCache.h"
#include "audio/AudioDevice.h"
#include "audio/AudioEngine.h"
#include "audio/AudioPlayer.h"
#include "audio/AudioSession.h"
#include "app/NotificationCenter.h"
#include "core/Director.h"
#include "core/FileIdentity.h"
#include "core/Scheduler.h"
#include "core/LogLevel.h"

namespace ge::experimental {
namespace {
void printIdError(const char* signature, int audioID, ALenum error) {
    ge::logError("%s: audio id = %d, error = %x", signature, audioID, error);
}
}  // namespace

// One handler serves both notifications and tells them apart by name, because the end of an
// interruption may have to wait for the application to become active.
AudioEngineSessionHandler::AudioEngineSessionHandler() {
    auto& center = platform::NotificationCenter::defaultCenter();
    auto handler = [this](const platform::Notification& notification) { handleInterruption(notification); };
    center.addObserver(this, ge::audio::AVAudioSessionInterruptionNotification, handler);
    center.addObserver(this, ge::audio::UIApplicationDidBecomeActiveNotification, handler);
}

// The registered handler captures this, so it must be gone from the center before the object is.
AudioEngineSessionHandler::~AudioEngineSessionHandler() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void AudioEngineSessionHandler::handleInterruption(const platform::Notification& notification) {
    ge::audio::AudioSession& session = ge::audio::AudioSession::sharedInstance();
    ALCcontext* context = ge::audio::AudioDevice::context();
    if (notification.name == ge::audio::AVAudioSessionInterruptionNotification) {
        auto type = notification.userInfo.find(ge::audio::AVAudioSessionInterruptionTypeKey);
        if (type == notification.userInfo.end()) return;
        // Type 1 marks the start of an interruption and 0 its end, as in AVAudioSession; a
        // notification without a type was ignored above.
        if (type->second.asInt() == 1) {
            alcMakeContextCurrent(nullptr);
        } else if (type->second.asInt() == 0) {
            if (!session.isApplicationActive()) {
                _resumeWhenActive = true;
            } else {
                session.setActive(true);
                alcMakeContextCurrent(context);
            }
        }
    } else if (notification.name == ge::audio::UIApplicationDidBecomeActiveNotification && _resumeWhenActive) {
        _resumeWhenActive = false;
        if (session.setCategory(ge::audio::AVAudioSessionCategoryAmbient)) {
            session.setActive(true);
            alcMakeContextCurrent(context);
        } else {
            ge::logError("Fail to set audio session.");
        }
    }
}

AudioEngineImpl::AudioEngineImpl() {
    _sourceInUse.max_load_factor(1.0f);
    _caches.max_load_factor(1.0f);
    _players.max_load_factor(1.0f);
}

// The update is unscheduled first so that the scheduler keeps no pointer to this object. The
// output goes last, since sources and buffers need its context.
AudioEngineImpl::~AudioEngineImpl() {
    if (_scheduler && !_updateIdle) _scheduler->unschedule(GE_SCHEDULE_SELECTOR(AudioEngineImpl::update), this);
    // Players go before the caches they read and the sources they play on.
    {
        std::lock_guard<std::mutex> lock(_playerMutex);
        for (auto& entry : _players) entry.second->destroy();
        _players.clear();
    }
    if (_haveSources) alDeleteSources(kMaxSources, _sources);
    _caches.clear();
    if (_haveOutput) ge::audio::AudioDevice::release();
}

// Returns false as soon as a step fails. _haveOutput and _haveSources record how far it got, so
// the destructor undoes only what succeeded.
bool AudioEngineImpl::init() {
    _sessionHandler = std::make_unique<AudioEngineSessionHandler>();
    if (!ge::audio::AudioDevice::acquire()) return false;
    _haveOutput = true;
    // Clears an error left by earlier OpenAL calls; otherwise the check below could blame
    // alGenSources for it.
    alGetError();
    alGenSources(kMaxSources, _sources);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        ge::logError("%s:generating sources fail! error = %x", "bool ge::experimental::AudioEngineImpl::init()",
                     error);
        return false;
    }
    _haveSources = true;
    for (ALuint source : _sources) _sourceInUse[source] = false;
    if (Director* director = Director::getInstance()) _scheduler = director->getScheduler();
    return true;
}

// Returns the new id, or kInvalidAudioId when there is no output, no free source or no memory for
// the player. The source is marked in use only near the end, so these early returns have nothing
// to give back.
int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume) {
    if (!_haveOutput) return AudioEngine::kInvalidAudioId;
    ALuint source = 0;
    bool found = false;
    for (ALuint candidate : _sources) {
        if (!_sourceInUse[candidate]) {
            source = candidate;
            found = true;
            break;
        }
    }
    if (!found) return AudioEngine::kInvalidAudioId;

    std::unique_ptr<AudioPlayer> player(new (std::nothrow) AudioPlayer());
    if (!player) return AudioEngine::kInvalidAudioId;
    player->_source = source;
    player->_loop = loop;
    player->_volume = volume;

    std::shared_ptr<AudioCache> cache = findOrLoadCache(filePath, nullptr);
    if (!cache) return AudioEngine::kInvalidAudioId;
    player->setCache(cache);

    // The counter advances only at the end of a successful play, so a refused one uses up no id.
    // Ids start at 0, which is therefore a valid id.
    const int id = _nextAudioId;
    {
        std::lock_guard<std::mutex> lock(_playerMutex);
        // The player must be in the map before the callback is queued, because _play2d finds it by
        // id. The lock is released first, because _play2d takes the same non-recursive mutex and
        // would deadlock if the callback ran at once.
        _players[id] = std::move(player);
    }
    AudioCache* raw = cache.get();
    // The callback is stored in the cache itself, so it captures a raw pointer: a shared_ptr there
    // would make the cache own itself.
    cache->queuePlayCallback([this, raw, id]() { _play2d(raw, id); });
    _sourceInUse[source] = true;
    // The first play after an idle spell starts the periodic update again; update unschedules
    // itself once no player is left.
    if (_updateIdle && _scheduler) {
        _updateIdle = false;
        _scheduler->schedule(GE_SCHEDULE_SELECTOR(AudioEngineImpl::update), this, 0.05f, false);
    }
    ++_nextAudioId;
    return id;
}

// Does nothing if loading failed or the player has gone in the meantime. Holding the mutex through
// the start keeps stop() from destroying the player halfway.
void AudioEngineImpl::_play2d(AudioCache* cache, int audioID) {
    if (!cache->isReadyToPlay()) return;
    std::lock_guard<std::mutex> lock(_playerMutex);
    auto it = _players.find(audioID);
    if (it == _players.end() || !it->second->play2d(cache)) return;
    if (Director* director = Director::getInstance()) {
        // The engine's tables belong to the main thread, so the state change is handed over
        // instead of being made here. Only the id is captured, so it does not matter if the player
        // is gone by then.
        director->getScheduler()->performFunctionInEngineThread([audioID]() { AudioEngine::markPlaying(audioID); });
    }
}

// Returns the cache at once, possibly before its data is decoded; callers wait through the queued
// callbacks.
std::shared_ptr<AudioCache> AudioEngineImpl::findOrLoadCache(const std::string& filePath,
                                                             const std::function<void(bool)>& callback) {
    std::shared_ptr<AudioCache> cache;
    // One decoded sound per file, however it is spelled.
    const std::string identity = fileIdentity(filePath);
    auto it = _caches.find(identity);
    if (it != _caches.end()) {
        cache = it->second;
    } else {
        cache = std::make_shared<AudioCache>();
        cache->_fullPath = identity;
        // Entered before the read is queued, so a second play of the same file during decoding
        // shares this cache and starts no second read.
        _caches[identity] = cache;
        // The task holds its own shared_ptr, so uncaching the file or deleting the engine does not
        // destroy the cache under a running read.
        AudioEngine::queuePreloadTask([cache]() { cache->readDataTask(); });
    }
    if (callback) cache->queueLoadCallback(callback);
    return cache;
}

// Takes no lock itself: stop() calls it with _playerMutex held, and locking again would deadlock.
AudioPlayer* AudioEngineImpl::playerFor(int audioID) {
    auto it = _players.find(audioID);
    return it == _players.end() ? nullptr : it->second.get();
}

void AudioEngineImpl::setVolume(int audioID, float volume) {
    AudioPlayer* player = playerFor(audioID);
    if (!player) return;
    // Stored in either case; the source's gain is touched only once the player is ready.
    player->_volume = volume;
    if (player->_ready) {
        alSourcef(player->_source, AL_GAIN, volume);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) printIdError("void ge::experimental::AudioEngineImpl::setVolume(int, float)", audioID, error);
    }
}

void AudioEngineImpl::setLoop(int audioID, bool loop) {
    AudioPlayer* player = playerFor(audioID);
    if (!player) return;
    if (!player->_ready) {
        player->_loop = loop;
        return;
    }
    // A streamed sound loops through its player, since AL_LOOPING on a source with queued buffers
    // would repeat the queue and not the file.
    if (player->_streaming) {
        player->setLoop(loop);
        return;
    }
    player->_loop = loop;
    alSourcei(player->_source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) printIdError("void ge::experimental::AudioEngineImpl::setLoop(int, bool)", audioID, error);
}

bool AudioEngineImpl::pause(int audioID) {
    AudioPlayer* player = playerFor(audioID);
    if (!player) return false;
    alSourcePause(player->_source);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printIdError("bool ge::experimental::AudioEngineImpl::pause(int)", audioID, error);
        return false;
    }
    return true;
}

bool AudioEngineImpl::resume(int audioID) {
    AudioPlayer* player = playerFor(audioID);
    if (!player) return false;
    alSourcePlay(player->_source);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printIdError("bool ge::experimental::AudioEngineImpl::resume(int)", audioID, error);
        return false;
    }
    return true;
}

// Frees the source at once, so the next play2d can take it, but leaves the player in the map for
// update to remove. An unknown id is ignored.
void AudioEngineImpl::stop(int audioID) {
    std::lock_guard<std::mutex> lock(_playerMutex);
    AudioPlayer* player = playerFor(audioID);
    if (!player) return;
    player->destroy();
    _sourceInUse[player->_source] = false;
}

void AudioEngineImpl::stopAll() {
    std::lock_guard<std::mutex> lock(_playerMutex);
    for (auto& entry : _players) {
        entry.second->destroy();
        _sourceInUse[entry.second->_source] = false;
    }
}

// Gives kTimeUnknown for an unknown id or a player that is not ready, where getCurrentTime gives
// 0.
float AudioEngineImpl::getDuration(int audioID) {
    AudioPlayer* player = playerFor(audioID);
    if (!player || !player->_ready) return AudioEngine::kTimeUnknown;
    return player->_cache->_durationSeconds;
}

float AudioEngineImpl::getCurrentTime(int audioID) {
    AudioPlayer* player = playerFor(audioID);
    if (!player || !player->_ready) return 0.0f;
    // The source's own offset covers only the buffers queued on it, so a streamed sound reports
    // the time its player keeps.
    if (player->_streaming) return player->_currentTime;
    float seconds = 0.0f;
    alGetSourcef(player->_source, AL_SEC_OFFSET, &seconds);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        ge::logError("%s, audio id:%d,error code:%x", "float ge::experimental::AudioEngineImpl::getCurrentTime(int)",
                     audioID, error);
    }
    return seconds;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float time) {
    AudioPlayer* player = playerFor(audioID);
    if (!player || !player->_ready) return false;
    if (player->_streaming) return player->seekTo(time);
    AudioCache* cache = player->_cache;
    // The byte position of the wanted time. At 44100 Hz with 4-byte frames, 5 s is 882000 bytes;
    // if only 352800 bytes (2 s) are decoded so far, the seek is refused below. Once the whole
    // sound is decoded, only the range check counts, and a time equal to the duration is already
    // out of range.
    const double wanted = static_cast<double>(time) * cache->_sampleRate * cache->_frameBytes;
    if (time < 0.0f || time >= cache->_durationSeconds ||
        (cache->_bytesDecoded < static_cast<int64_t>(cache->_pcmDataSize) && wanted > cache->_bytesDecoded)) {
        ge::logError("%s: audio id = %d", "bool ge::experimental::AudioEngineImpl::setCurrentTime(int, float)",
                     audioID);
        return false;
    }
    alSourcef(player->_source, AL_SEC_OFFSET, time);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printIdError("bool ge::experimental::AudioEngineImpl::setCurrentTime(int, float)", audioID, error);
    }
    return true;
}

void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) {
    AudioPlayer* player = playerFor(audioID);
    if (player) player->_finishCallback = callback;
}

// Drops only the map's share of the cache; the next play of the file reads it again.
void AudioEngineImpl::uncache(const std::string& filePath) { _caches.erase(fileIdentity(filePath)); }

void AudioEngineImpl::uncacheAll() { _caches.clear(); }

int AudioEngineImpl::freeSourceCount() const {
    int count = 0;
    for (const auto& entry : _sourceInUse) count += entry.second ? 0 : 1;
    return count;
}

// May delete this object, so the caller must not use it afterwards, and it must have been created
// with new.
void AudioEngineImpl::shutDown() {
    if (_updateDepth == 0) {
        delete this;
        return;
    }
    _shutDown = true;
    // Takes _playerMutex, which is possible here because update runs finish callbacks with the
    // mutex released.
    stopAll();
}

void AudioEngineImpl::update(float /*dt*/) {
    // Works on a copy of the ids, because a finish callback may start or stop sounds and so change
    // _players during the loop. Each id is looked up again under the lock.
    std::vector<int> ids;
    ids.reserve(_players.size());
    {
        std::lock_guard<std::mutex> lock(_playerMutex);
        for (const auto& entry : _players) ids.push_back(entry.first);
    }
    for (int id : ids) {
        // Takes the player out of the map, so that its callback and its destruction happen after
        // the lock is released.
        std::unique_ptr<AudioPlayer> finished;
        {
            std::lock_guard<std::mutex> lock(_playerMutex);
            auto it = _players.find(id);
            if (it == _players.end()) continue;
            AudioPlayer* player = it->second.get();
            // Zero is not AL_STOPPED, so a query that fails and writes nothing does not make the
            // sound look ended.
            ALint state = 0;
            alGetSourcei(player->_source, AL_SOURCE_STATE, &state);
            // A file that could not be decoded never becomes playable: its
            // player goes as one the engine removes, freeing its source.
            // A streamed sound whose refilling fell behind stops too: it has
            // ended only once its refill thread has.
            const bool stopped = player->_ready && state == AL_STOPPED && !player->isStreamRunning();
            if (!player->_removeByEngine && !stopped && !player->loadFailed()) continue;
            // stop() may already have freed this source and a newer play taken it. Clearing the
            // mark again would then offer a source in use to the next play.
            if (!player->isSourceReleased()) _sourceInUse[player->_source] = false;
            finished = std::move(it->second);
            _players.erase(it);
        }
        if (finished->_ready && finished->_finishCallback) {
            // The path has to be fetched before removeAudioInstance drops the id. A player that
            // never became ready gets no callback.
            const std::string* path = AudioEngine::pathOf(id);
            // A nonzero depth tells shutDown() that update is still on the stack, so it must not
            // delete the engine yet.
            ++_updateDepth;
            finished->_finishCallback(id, path ? *path : std::string());
            --_updateDepth;
        }
        // A callback that ended the engine: the ids past this point belong
        // to no one any more (a new engine counts them afresh).
        if (_shutDown) break;
        AudioEngine::removeAudioInstance(id);
        finished.reset();
    }
    if (_shutDown) {
        // Should updates be nested, only the outermost one deletes. No member may be touched after
        // this.
        if (_updateDepth == 0) delete this;
        return;
    }
    if (_players.empty() && _scheduler && !_updateIdle) {
        _updateIdle = true;
        _scheduler->unschedule(GE_SCHEDULE_SELECTOR(AudioEngineImpl::update), this);
    }
}

}  // namespace ge::experimental
