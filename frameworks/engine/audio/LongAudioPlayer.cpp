/*
 * Streams one file to an OpenAL source under a mutex shared by the public calls and a worker
 * thread. Starting fills the three buffers on the caller's thread; from then on run takes back the
 * buffers OpenAL has finished, refills them and decides whether a stopped source has starved or
 * ended. _queued mirrors OpenAL's queue, so its front entry plus the source's offset gives the
 * position. Methods ending in Locked expect _mutex to be held already. Until an output is
 * acquired, play, pause, stop and seeking do nothing.
 */
#include "audio/LongAudioPlayer.h"

#include <chrono>

#include "audio/AudioDevice.h"
#include "audio/SoundFile.h"
#include "core/Director.h"
#include "core/Scheduler.h"

namespace ge::audio {
namespace {
// Three buffers of 0.1 s hold about 0.3 s of sound, so a pass every 20 ms has several chances to
// refill one before the source runs dry.
constexpr double kBufferSeconds = 0.1;
constexpr auto kRefillPeriod = std::chrono::milliseconds(20);
}  // namespace

LongAudioPlayer::LongAudioPlayer() : _file(new SoundFile()), _alive(std::make_shared<std::atomic<bool>>(true)) {}

LongAudioPlayer::~LongAudioPlayer() {
    *_alive = false;
    {
        // Setting _quit under the lock keeps the wake-up from falling between run's test of _quit
        // and its wait. The thread must be joined before the OpenAL objects go, because it uses
        // them.
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
    if (_haveOutput) {
        alSourceStop(_source);
        // OpenAL refuses to delete a buffer still attached to a source, so the queue is detached
        // first.
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
        alDeleteBuffers(3, _buffers);
        alGetError();
        AudioDevice::release();
    }
}

bool LongAudioPlayer::initWithContentsOfFile(const std::string& path) {
    if (!_file->open(path) || _file->channels() > 2 || _file->frames() <= 0) return false;
    if (!AudioDevice::acquire()) return false;
    // Set right after acquire, so that the destructor gives the output back even if a later step
    // here fails.
    _haveOutput = true;
    alGetError();
    alGenSources(1, &_source);
    alGenBuffers(3, _buffers);
    if (alGetError() != AL_NO_ERROR) return false;
    alSourcef(_source, AL_GAIN, _volume);
    _frames = _file->frames();
    _rate = _file->sampleRate();
    _format = _file->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // Counted in samples, not frames: 44100 Hz stereo gives 4410 frames, hence 8820 samples.
    _work.resize(static_cast<size_t>(_rate * kBufferSeconds) * _file->channels());
    _thread = std::thread(&LongAudioPlayer::run, this);
    return true;
}

bool LongAudioPlayer::prepareToPlay() { return _haveOutput; }

// Queues the next stretch of the file, which may be shorter than a full buffer at the end. With 2
// loops left, the first empty read rewinds and leaves 1; a negative count is never lowered and so
// loops for ever. The read is retried once only, so a file that yields nothing ends the data
// instead of spinning.
void LongAudioPlayer::fillLocked(ALuint buffer) {
    const int64_t want = static_cast<int64_t>(_work.size()) / _file->channels();
    int64_t got = _file->readFrames(_work.data(), want);
    if (got <= 0 && _loopsLeft != 0) {
        if (_loopsLeft > 0) --_loopsLeft;
        _file->seek(0);
        _decodeFrame = 0;
        got = _file->readFrames(_work.data(), want);
    }
    if (got <= 0) {
        _endOfData = true;
        return;
    }
    alBufferData(buffer, _format, _work.data(), static_cast<ALsizei>(got * _file->frameBytes()), _rate);
    alSourceQueueBuffers(_source, 1, &buffer);
    _queued.push_back({buffer, _decodeFrame});
    _decodeFrame += got;
}

void LongAudioPlayer::dropQueueLocked() {
    // The source has to be stopped before AL_BUFFER can be set to 0, which takes all its buffers
    // off and frees them for startLocked to fill again.
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
    alGetError();
    _queued.clear();
    _endOfData = false;
}

int64_t LongAudioPlayer::positionLocked() const {
    if (_queued.empty()) return _position;
    ALint offset = 0;
    // The offset counts from the start of the whole queue, including finished buffers not yet
    // taken off, which is why it is added to the front entry's frame.
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    return _queued.front().startFrame + offset;
}

void LongAudioPlayer::startLocked() {
    // A queue left by pause is resumed where it stood; only an empty one is decoded afresh from
    // _position, with the full loop count.
    if (_queued.empty()) {
        _file->seek(_position);
        _decodeFrame = _position;
        _loopsLeft = _numberOfLoops;
        _endOfData = false;
        for (ALuint buffer : _buffers) fillLocked(buffer);
    }
    alSourcePlay(_source);
}

bool LongAudioPlayer::play() {
    if (!_haveOutput) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    _playing = true;
    startLocked();
    _wake.notify_all();
    return alGetError() == AL_NO_ERROR;
}

void LongAudioPlayer::pause() {
    if (!_haveOutput) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _playing = false;
    alSourcePause(_source);
}

void LongAudioPlayer::stop() {
    if (!_haveOutput) return;
    std::lock_guard<std::mutex> lock(_mutex);
    // Read before the queue is dropped, since the offset is lost with it.
    _position = positionLocked();
    _playing = false;
    dropQueueLocked();
}

bool LongAudioPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _playing;
}

double LongAudioPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_rate == 0) return 0.0;
    // The front buffer may be the file's tail while the sound is already in the next loop: of
    // 44100 frames, start 43000 plus offset 2000 gives 45000, which wraps to 900.
    return static_cast<double>(positionLocked() % (_frames ? _frames : 1)) / _rate;
}

// The time is clamped to the file, and 1.5 s at 44100 Hz becomes frame 66150. Buffers decoded for
// the old place are discarded; when not playing, the new frame waits in _position for the next
// play.
void LongAudioPlayer::setCurrentTime(double seconds) {
    if (!_haveOutput) return;
    std::lock_guard<std::mutex> lock(_mutex);
    int64_t frame = static_cast<int64_t>(seconds * _rate);
    if (frame < 0) frame = 0;
    if (frame > _frames) frame = _frames;
    dropQueueLocked();
    _position = frame;
    if (_playing) startLocked();
}

double LongAudioPlayer::duration() const { return _rate ? static_cast<double>(_frames) / _rate : 0.0; }

void LongAudioPlayer::setVolume(float volume) {
    _volume = volume;
    if (_haveOutput) alSourcef(_source, AL_GAIN, volume);
}

void LongAudioPlayer::setNumberOfLoops(long loops) {
    std::lock_guard<std::mutex> lock(_mutex);
    _numberOfLoops = loops;
    _loopsLeft = loops;
}

// Holds the mutex except while waiting, so public calls get in between passes. The thread outlives
// the end of a sound and serves the next play.
void LongAudioPlayer::run() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_quit) {
        if (_playing) {
            ALint processed = 0;
            alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0) {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(_source, 1, &buffer);
                // Both queues are first in, first out, so the front entry belongs to the buffer
                // just taken off. Once the data has ended, buffers are no longer refilled and the
                // queue drains.
                if (!_queued.empty()) _queued.pop_front();
                if (!_endOfData) fillLocked(buffer);
            }
            ALint state = 0;
            alGetSourcei(_source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) {
                if (_queued.empty() || _endOfData) {
                    // Played to the end: back to the start, and tell the owner.
                    dropQueueLocked();
                    _position = 0;
                    _playing = false;
                    Director* director = Director::getInstance();
                    if (director && director->getScheduler()) {
                        // The player may be destroyed before the scheduler runs this function; the
                        // flag, cleared first in the destructor, then keeps it from touching the
                        // player.
                        std::weak_ptr<std::atomic<bool>> alive = _alive;
                        director->getScheduler()->performFunctionInEngineThread([this, alive]() {
                            auto flag = alive.lock();
                            if (flag && *flag && _finishHandler) _finishHandler();
                        });
                    }
                } else {
                    alSourcePlay(_source);  // ran dry before a refill
                }
            }
            alGetError();
        }
        _wake.wait_for(lock, kRefillPeriod);
    }
}

}  // namespace ge::audio
