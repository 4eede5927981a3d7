/*
 * Decodes one audio file to 16-bit PCM and tells waiting callers when it can play. readDataTask
 * runs once on a worker: it opens the file, fills in the format fields, then either decodes the
 * first few stream buffers or the whole file into one OpenAL buffer. It then sets the result flags
 * under _callbackMutex and runs the callbacks that the two queue methods collected meanwhile.
 * _readMutex covers the decoding and lets the destructor wait for it, while _callbackMutex covers
 * the flags and both callback lists.
 */
#include "audio/AudioCache.h"

#include <cstdio>
#include <cstdlib>

#include "audio/AudioFileReader.h"
#include "audio/SoundFile.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "core/LogLevel.h"

namespace ge::experimental {
namespace {
// A file is decoded whole only below the streaming threshold, well within
// what the audio reader lets any whole-file read take.
static_assert(AudioCache::kStreamingThreshold <= ge::audio::kMaxWholeFilePcmBytes);
constexpr const char* kReadSignature = "void ge::experimental::AudioCache::readDataTask()";
}

AudioCache::~AudioCache() {
    // Makes the decode loop in readDataTask stop before its next chunk, so the wait for _readMutex
    // need not last for the whole file.
    _stopReading = true;
    if (_pcmBuffer) {
        if (_readyToPlay && _bufferId) alDeleteBuffers(1, &_bufferId);
        std::lock_guard<std::mutex> wait(_readMutex);
        std::free(_pcmBuffer);
    }
    for (char*& buffer : _streamBuffers) {
        std::free(buffer);
        buffer = nullptr;
    }
}

void AudioCache::readDataTask() {
    std::unique_lock<std::mutex> reading(_readMutex);
    ge::audio::SoundFile file;
    bool ok = false;
    // The steps sit in a lambda so that each early return still reaches the common end below,
    // which closes the file, marks the read as ended and runs the callbacks. ok stays false unless
    // one of the two paths completes.
    [&] {
        if (!file.open(_fullPath)) {
            ge::logError("%s: %s: cannot be opened: %s", kReadSignature, _fullPath.c_str(), file.error().c_str());
            return;
        }
        if (file.channels() > 2) {
            ge::logError("%s: %s: Unsupported Format, channel count is greater than stereo", kReadSignature,
                         _fullPath.c_str());
            return;
        }
        _channels = file.channels();
        _frameBytes = file.frameBytes();
        // Multiplied in 64 bits so that the check below sees the true size before it is narrowed
        // to the 32-bit _pcmDataSize.
        const uint64_t pcmBytes = static_cast<uint64_t>(file.frames()) * _frameBytes;
        if (file.frames() <= 0 || pcmBytes > 0xFFFFFFFFull) {
            ge::logError("%s: %s: no audio data, or more than 4 GiB of it", kReadSignature, _fullPath.c_str());
            return;
        }
        if (file.lengthCounted()) {
            ge::logWarning("%s: %s: the file does not state its length (cut short?); the %lld frames it holds play",
                           kReadSignature, _fullPath.c_str(), static_cast<long long>(file.frames()));
        }
        _pcmDataSize = static_cast<uint32_t>(pcmBytes);
        _alFormat = _channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        _sampleRate = file.sampleRate();
        _durationSeconds = static_cast<float>(static_cast<double>(file.frames()) / _sampleRate);

        // At 44100 Hz stereo, 4 bytes a frame, the threshold is reached after about 5.9 seconds.
        // Such a stream gets buffers of 4410 frames, 17640 bytes each. A nonzero
        // _streamBufferFrames is also what makes isStreaming() true.
        if (_pcmDataSize > kStreamingThreshold) {
            _streamBufferFrames = static_cast<uint32_t>(_sampleRate * 0.1);
            _streamBufferBytes = _streamBufferFrames * _frameBytes;
            for (int i = 0; i < kStreamBuffers; ++i) {
                _streamBuffers[i] = static_cast<char*>(std::calloc(_streamBufferBytes, 1));
                if (!_streamBuffers[i]) return;
                const int64_t got =
                    file.readFrames(reinterpret_cast<int16_t*>(_streamBuffers[i]), _streamBufferFrames);
                _streamBufferSizes[i] = static_cast<int32_t>(got * _frameBytes);
            }
            ok = true;
            return;
        }

        // Whole file. The output has no way to play from memory that is
        // still being filled, so the whole file (at most 1 MiB) is decoded
        // into the buffer's memory, chunk by chunk, before the buffer is
        // filled and the cache becomes playable.
        _pcmBuffer = static_cast<char*>(std::calloc(_pcmDataSize, 1));
        if (!_pcmBuffer) return;
        // Chunks of 0.3 seconds, 13230 frames at 44100 Hz, so _stopReading is looked at between
        // them.
        const uint32_t chunkFrames = static_cast<uint32_t>(_sampleRate * 0.1 * 3);
        while (!_stopReading && _bytesDecoded < _pcmDataSize) {
            const int64_t remainingFrames = (_pcmDataSize - _bytesDecoded) / _frameBytes;
            const int64_t want = remainingFrames < chunkFrames ? remainingFrames : chunkFrames;
            const int64_t got = file.readFrames(reinterpret_cast<int16_t*>(_pcmBuffer + _bytesDecoded), want);
            if (got <= 0) break;  // a damaged tail: what was decoded plays
            _bytesDecoded += got * _frameBytes;
        }
        if (_stopReading || _bytesDecoded == 0) return;
        // Frames the decoder could not deliver are left out.
        if (_bytesDecoded < _pcmDataSize && !file.lengthCounted()) {
            ge::logWarning("%s: %s: damaged: %u of the %u bytes of PCM it states decode; those play", kReadSignature,
                           _fullPath.c_str(), static_cast<unsigned>(_bytesDecoded.load()), _pcmDataSize);
        }
        // From here the size and duration describe what was decoded, not what the file states.
        // With 120000 bytes decoded of 200000, at 4 bytes a frame and 44100 Hz, that is 30000
        // frames or about 0.68 seconds.
        _pcmDataSize = static_cast<uint32_t>(_bytesDecoded.load());
        _durationSeconds = static_cast<float>(static_cast<double>(_pcmDataSize / _frameBytes) / _sampleRate);
        // Clears an error left by an earlier OpenAL call, which would otherwise be taken for a
        // failure of alGenBuffers.
        alGetError();
        alGenBuffers(1, &_bufferId);
        ALenum error = alGetError();
        if (error == AL_NO_ERROR) {
            alBufferData(_bufferId, _alFormat, _pcmBuffer, static_cast<ALsizei>(_pcmDataSize), _sampleRate);
            error = alGetError();
        }
        if (error != AL_NO_ERROR) {
            ge::logError("%s: %s: attaching audio to buffer fail: %x", kReadSignature, _fullPath.c_str(), error);
            if (_bufferId) alDeleteBuffers(1, &_bufferId);
            // A zero id keeps the destructor from deleting the buffer a second time.
            _bufferId = 0;
            return;
        }
        ok = true;
    }();
    file.close();
    reading.unlock();

    {
        // The flags change under the lock that the queue methods take. A callback is therefore
        // either in its list before the lists are emptied below, or its caller sees the read as
        // ended; none is left waiting.
        std::lock_guard<std::mutex> lock(_callbackMutex);
        if (ok) _readyToPlay = true;
        // A playable streaming cache keeps _readFinished false, because only its first buffers
        // have been decoded here.
        if (!isStreaming() || !ok) _readFinished = true;
        _readEnded = true;
    }
    runPlayCallbacks();
    invokingLoadCallbacks();
}

void AudioCache::queuePlayCallback(const std::function<void()>& callback) {
    std::unique_lock<std::mutex> lock(_callbackMutex);
    if (_readyToPlay) {
        // The callback runs unlocked, since it may call back into this cache and std::mutex cannot
        // be locked twice by one thread.
        lock.unlock();
        callback();
    } else if (!_readEnded) {
        _playCallbacks.push_back(callback);
    }
}

void AudioCache::queueLoadCallback(const std::function<void(bool)>& callback) {
    std::unique_lock<std::mutex> lock(_callbackMutex);
    if (_readEnded) {
        const bool ready = _readyToPlay;
        lock.unlock();
        // Runs on the calling thread, so callers that need the main thread must already be on it.
        callback(ready);
    } else {
        _loadCallbacks.push_back(callback);
    }
}

void AudioCache::runPlayCallbacks() {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard<std::mutex> lock(_callbackMutex);
        // Taking the list out under the lock lets the callbacks run without it, and each of them
        // runs once.
        callbacks.swap(_playCallbacks);
    }
    // Requests queued before a failed read find the cache unplayable and do
    // nothing (the start request checks it).
    for (auto& callback : callbacks) callback();
}

void AudioCache::invokingLoadCallbacks() {
    std::vector<std::function<void(bool)>> callbacks;
    {
        std::lock_guard<std::mutex> lock(_callbackMutex);
        callbacks.swap(_loadCallbacks);
    }
    if (callbacks.empty()) return;
    Director* director = Director::getInstance();
    // Without a scheduler there is no engine thread to hand the callbacks to, and they are dropped
    // uncalled.
    if (!director || !director->getScheduler()) return;
    // Keeps the cache alive until the scheduled function has run. It requires that a shared
    // pointer already owns this object; otherwise shared_from_this throws.
    std::shared_ptr<AudioCache> self = shared_from_this();
    director->getScheduler()->performFunctionInEngineThread([self, callbacks]() {
        for (const auto& callback : callbacks) callback(self->_readyToPlay);
    });
}

}  // namespace ge::experimental
