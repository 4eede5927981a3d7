/*
 * Plays one cached sound on one OpenAL source, either from a single buffer or as a stream.
 * play2d() starts it; for a stream it queues three buffers already decoded and launches a thread
 * that refills each one once it is played out. destroy() or the destructor ends the sound:
 * _destroyed is set under _sleepMutex, a stream's thread is woken and joined, and only then is the
 * source released.
 */
#include "audio/AudioPlayer.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "audio/AudioCache.h"
#include "audio/SoundFile.h"
#include "core/LogLevel.h"

namespace ge::experimental {
namespace {
constexpr const char* kPlaySignature = "bool ge::experimental::AudioPlayer::play2d(ge::experimental::AudioCache *)";
constexpr const char* kRotateSignature = "void ge::experimental::AudioPlayer::rotateBufferThread(int)";
}  // namespace

AudioPlayer::~AudioPlayer() {
    if (_streaming) {
        {
            // Set under the mutex, or the thread could test _destroyed, miss the notification and
            // sleep its full wait.
            std::lock_guard<std::mutex> lock(_sleepMutex);
            _destroyed = true;
        }
        _sleepCondition.notify_all();
        joinStreamThread();
    }
    releaseSource();
    // Comes after releaseSource(), because OpenAL refuses to delete buffers still attached to a
    // source.
    if (_streaming) alDeleteBuffers(3, _streamBufferIds);
}

void AudioPlayer::joinStreamThread() {
    // A thread cannot join itself, so a call from the stream thread goes on without waiting.
    if (_streamThread.joinable() && _streamThread.get_id() != std::this_thread::get_id()) _streamThread.join();
}

bool AudioPlayer::play2d(AudioCache* cache) {
    if (!cache || !cache->isReadyToPlay() || _destroyed) {
        _removeByEngine = true;
        return false;
    }
    _cache = cache;
    // Keeps the cache alive for the stream thread, which uses the plain pointer _cache.
    _cacheHold = cache->shared_from_this();
    alSourcei(_source, AL_BUFFER, 0);
    alSourcef(_source, AL_PITCH, 1.0f);
    alSourcef(_source, AL_GAIN, _volume);
    alSourcei(_source, AL_LOOPING, AL_FALSE);

    // AL_LOOPING stays false for a stream, as it would repeat the queued buffers;
    // rotateBufferThread() loops by seeking to the file's start.
    if (cache->isStreaming()) {
        alGetError();
        alGenBuffers(3, _streamBufferIds);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            ge::logError("%s:alGenBuffers error code:%x", kPlaySignature, error);
            _removeByEngine = true;
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            alBufferData(_streamBufferIds[i], cache->_alFormat, cache->_streamBuffers[i], cache->_streamBufferSizes[i],
                         cache->_sampleRate);
        }
        _streaming = true;
    } else if (_loop) {
        alSourcei(_source, AL_LOOPING, AL_TRUE);
    }

    {
        std::lock_guard<std::mutex> lock(_sleepMutex);
        // Checked again because destroy() may have run since the first test; under the lock no
        // thread is started after it.
        if (_destroyed) {
            _removeByEngine = true;
            return false;
        }
        if (_streaming) {
            alSourceQueueBuffers(_source, 3, _streamBufferIds);
            // The thread continues right after the three pre-decoded buffers.
            _streamThread = std::thread(&AudioPlayer::rotateBufferThread, this,
                                        static_cast<int>(3 * cache->_streamBufferFrames));
        } else {
            alSourcei(_source, AL_BUFFER, static_cast<ALint>(cache->_bufferId));
        }
        // Clears older errors so that the check below speaks of alSourcePlay() alone.
        alGetError();
        alSourcePlay(_source);
    }
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        ge::logError("%s:alSourcePlay error code:%x", kPlaySignature, error);
        _removeByEngine = true;
        return false;
    }
    _ready = true;
    return true;
}

void AudioPlayer::rotateBufferThread(int startFrame) {
    // Sets _streamEnded on each way out, the failed open included.
    struct EndMark {
        std::atomic<bool>& ended;
        ~EndMark() { ended = true; }
    } endMark{_streamEnded};
    AudioCache* cache = _cache;
    std::vector<char> work(cache->_streamBufferBytes);
    ge::audio::SoundFile file;
    if (!file.open(cache->_fullPath)) {
        ge::logError("%s: ExtAudioFileOpenURL FAILED, Error = %ld", kRotateSignature, -1L);
        return;
    }
    if (startFrame != 0) file.seek(startFrame);
    const int64_t frames = cache->_streamBufferFrames;
    while (!_destroyed) {
        ALint state = 0;
        alGetSourcei(_source, AL_SOURCE_STATE, &state);
        // A source that stopped while the stream goes on ran out of queued
        // data (refilling fell behind): refill it and play on.
        const bool underrun = state == AL_STOPPED;
        if (state == AL_PLAYING || underrun) {
            ALint processed = 0;
            alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0 && !_destroyed) {
                if (_seekPending) {
                    _seekPending = false;
                    file.seek(static_cast<int64_t>(cache->_sampleRate * _currentTime.load()));
                } else {
                    // Counts 0.1 s per refilled buffer. Near the end of a 2.05 s file, 2.0 becomes
                    // 2.1, which turns into 0 when looping and 2.05 otherwise.
                    float time = _currentTime.load() + 0.1f;
                    if (time > cache->_durationSeconds) time = _loop ? 0.0f : cache->_durationSeconds;
                    _currentTime = time;
                }
                int64_t got = file.readFrames(reinterpret_cast<int16_t*>(work.data()), frames);
                // Nothing more to read: a loop starts over from frame 0, and if that gives nothing
                // either, the stream ends.
                if (got <= 0) {
                    if (!_loop) {
                        _destroyed = true;
                        break;
                    }
                    file.seek(0);
                    got = file.readFrames(reinterpret_cast<int16_t*>(work.data()), frames);
                    if (got <= 0) {
                        _destroyed = true;
                        break;
                    }
                }
                ALuint buffer = 0;
                alSourceUnqueueBuffers(_source, 1, &buffer);
                // The last read may be short, so the size follows the frames got: 1000 frames of 4
                // bytes fill 4000 bytes.
                alBufferData(buffer, cache->_alFormat, work.data(), static_cast<ALsizei>(got * cache->_frameBytes),
                             cache->_sampleRate);
                alSourceQueueBuffers(_source, 1, &buffer);
            }
            if (underrun && !_destroyed) alSourcePlay(_source);
        }
        _refillParked = true;
        std::unique_lock<std::mutex> lock(_sleepMutex);
        if (_destroyed) break;
        // The source is looked at again after about 75 ms; a notification ends the wait early.
        _sleepCondition.wait_for(lock, std::chrono::milliseconds(75));
        _refillParked = false;  // cleared under the lock
    }
}

void AudioPlayer::destroy() {
    {
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _destroyed = true;
        if (!_streaming && _ready) _removeByEngine = true;
        _ready = false;
    }
    if (_streaming) {
        _sleepCondition.notify_all();
        joinStreamThread();
    }
    releaseSource();
}

void AudioPlayer::releaseSource() {
    // destroy() and the destructor both come here. The source is stopped first, since a playing
    // one refuses a new AL_BUFFER.
    if (_sourceReleased) return;
    _sourceReleased = true;
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
}

bool AudioPlayer::loadFailed() const {
    return !_ready && _cacheHold && _cacheHold->isReadFinished() && !_cacheHold->isReadyToPlay();
}

bool AudioPlayer::setLoop(bool loop) {
    if (_destroyed) return false;
    _loop = loop;
    return true;
}

bool AudioPlayer::seekTo(float seconds) {
    if (_destroyed || !_cache || seconds < 0.0f || seconds >= _cache->_durationSeconds) return false;
    // The time is stored before the flag, since the thread clears the flag and then reads the
    // time. Buffers already queued play before the new position is heard.
    _currentTime = seconds;
    _seekPending = true;
    return true;
}

}  // namespace ge::experimental
