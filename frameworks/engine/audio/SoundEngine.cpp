/*
 * Plays short sounds through OpenAL, using a fixed pool of sources and a table of buffers that
 * grows on demand; a sound ID is an index into that table. Loading fills a slot, on the caller's
 * thread or on a loader thread, and playing takes the slot's buffer name, picks a source from a
 * group, attaches the buffer and returns the source's name as the handle for stop, pause and
 * resume. A CDSoundSource instead keeps one source for itself, locked out of that rotation until
 * it is destroyed. _mutexBufferLoad guards the buffer table, which loader threads change too.
 * Until init has opened the device and set functioning_, loading and playing are refused.
 */
#include "audio/SoundEngine.h"

#include <cstdlib>

#include "app/NotificationCenter.h"
#include "audio/AudioDevice.h"
#include "audio/AudioFileReader.h"
#include "core/LoadBudget.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/MainThreadQueue.h"
#include "core/RefPtr.h"

namespace ge::audio {
namespace {

float gMixerSampleRate = 0.0f;
constexpr int kInitialBuffers = 64;
constexpr int kBufferGrowth = 16;

}  // namespace

// ---------------------------------------------------------------- engine

void CDSoundEngine::setMixerSampleRate(float rate) { gMixerSampleRate = rate; }

CDSoundEngine::CDSoundEngine() = default;

CDSoundEngine::~CDSoundEngine() {
    // Comes first because loader threads write to the buffers, and because destroying a
    // std::thread that is still joinable ends the process.
    waitForAsynchronousLoads();
    // Without a device no OpenAL object was made and AudioDevice was not acquired, so there is
    // nothing to give back.
    if (!functioning_) return;
    stopAllSounds();
    _sourceGroups.clear();
    for (_sourceInfo& source : _sources) {
        if (!source.usable) continue;
        // Sources are detached and deleted before the buffers, since OpenAL refuses to delete a
        // buffer that is still attached to a source.
        alSourcei(source.sourceId, AL_BUFFER, 0);
        alDeleteSources(1, &source.sourceId);
        lastErrorCode_ = alGetError();
    }
    for (_bufferInfo& buffer : _buffers) alDeleteBuffers(1, &buffer.bufferId);
    alGetError();
    _buffers.clear();
    _sources.clear();
    context = nullptr;
    AudioDevice::release();
}

// Returns true even when no device opens; functioning_ holds the real outcome, and the other
// methods check it. On success all sources form one group, group 0, until defineSourceGroups
// divides them differently.
bool CDSoundEngine::init() {
    asynchLoadProgress_ = 0.0f;
    // The table has to have its size before _initOpenAL, which generates one OpenAL name for each
    // slot in it.
    _buffers.assign(kInitialBuffers, _bufferInfo{});
    if (_initOpenAL()) {
        const int all = sourceTotal_;
        if (all > 0) _setUpSourceGroups(&all, 1);
        functioning_ = true;
        _preMuteGain = masterGain();
        mute_ = false;
        enabled_ = true;
        _testGetGain();
    } else {
        functioning_ = false;
    }
    return true;
}

bool CDSoundEngine::_initOpenAL() {
    context = nullptr;
    if (gMixerSampleRate <= 0.0f) gMixerSampleRate = 44100.0f;
    // The output is shared with the audio engine and opened at its own
    // rate; no mixer-rate hook exists on this platform.
    context = AudioDevice::acquire();
    if (!context) return false;
    _generateBuffers(0, static_cast<int>(_buffers.size()) - 1);
    _generateSources();
    alGetError();
    return true;
}

void CDSoundEngine::_generateBuffers(int startIndex, int endIndex) {
    for (int i = startIndex; i <= endIndex; ++i) {
        // Clears any older error, so that the check below speaks for this alGenBuffers call alone.
        // A slot whose name could not be made is marked failed, and the loop goes on with the
        // next.
        alGetError();
        alGenBuffers(1, &_buffers[i].bufferId);
        _buffers[i].bufferData = nullptr;
        _buffers[i].bufferState = alGetError() == AL_NO_ERROR ? kCDBufferEmpty : kCDBufferFailed;
    }
}

// Asks for sources one at a time until the limit is reached or OpenAL refuses one. Since the loop
// stops at the first refusal, the usable sources are exactly the indices from 0 to sourceTotal_ -
// 1, which the source groups rely on.
void CDSoundEngine::_generateSources() {
    _sources.assign(kCDSourceLimit, _sourceInfo{});
    sourceTotal_ = 0;
    for (int i = 0; i < kCDSourceLimit; ++i) {
        alGetError();
        alGenSources(1, &_sources[i].sourceId);
        if (alGetError() != AL_NO_ERROR) break;
        alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &_sources[i].sourceId);
            break;
        }
        _sources[i].usable = true;
        ++sourceTotal_;
    }
}

// Finds out whether the driver reports a source's gain correctly: it sets 0, then 0.7, and expects
// to read exactly 0.7 back. The source is left at full gain.
void CDSoundEngine::_testGetGain() {
    if (sourceTotal_ == 0) return;
    const ALuint source = _sources[0].sourceId;
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    float back = 0.0f;
    alGetSourcef(source, AL_GAIN, &back);
    getGainWorks_ = back == 0.7f;
    alSourcef(source, AL_GAIN, 1.0f);
}

// Deals the sources out to the groups in consecutive runs. Sizes 24 and 8 give group 0 the sources
// 0 to 23 and group 1 the sources 24 to 31. The caller has checked that the sum does not exceed
// sourceTotal_.
void CDSoundEngine::_setUpSourceGroups(const int* sizes, int total) {
    _sourceGroups.assign(total, _sourceGroup{});
    int base = 0;
    for (int g = 0; g < total; ++g) {
        _sourceGroup& group = _sourceGroups[g];
        group.totalSources = sizes[g];
        group.sourceStatuses.resize(sizes[g]);
        // A status packs the source index in the upper bits and the lock flag in bit 0: source 5
        // is 10 when free and 11 when locked.
        for (int j = 0; j < sizes[g]; ++j) group.sourceStatuses[j] = (base + j) << 1;
        base += sizes[g];
    }
}

// Checks every size before touching anything, so a refused call leaves the old groups and their
// sounds as they were. The sizes may add up to less than sourceTotal_; the sources left over then
// belong to no group and are not picked.
bool CDSoundEngine::defineSourceGroups(const int* sizes, int total) {
    if (!sizes || total < 1) return false;
    int sum = 0;
    for (int g = 0; g < total; ++g) {
        if (sizes[g] < 1) {
            ge::log("CDSoundEngine: source group %d has no sources", g);
            return false;
        }
        sum += sizes[g];
    }
    if (sum > sourceTotal_) {
        ge::log("CDSoundEngine: source groups ask for %d sources, %d exist", sum, sourceTotal_);
        return false;
    }
    if (!_sourceGroups.empty()) stopAllSounds();
    _setUpSourceGroups(sizes, total);
    return true;
}

bool CDSoundEngine::defineSourceGroups(const ge::ValueVector& sizes) {
    std::vector<int> plain;
    for (const ge::Value& value : sizes) {
        const ge::Value::Type type = value.getType();
        const bool number = type == ge::Value::Type::BYTE || type == ge::Value::Type::INTEGER ||
                            type == ge::Value::Type::FLOAT || type == ge::Value::Type::DOUBLE;
        // A value that is not a number becomes 0, which the other overload rejects as a group
        // without sources, so one bad entry refuses the whole list.
        plain.push_back(number ? value.asInt() : 0);
    }
    return defineSourceGroups(plain.data(), static_cast<int>(plain.size()));
}

int CDSoundEngine::bufferTotal() const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return static_cast<int>(_buffers.size());
}

int CDSoundEngine::bufferState(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // An ID outside the table reads as failed, so callers need no range check of their own.
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return kCDBufferFailed;
    return _buffers[soundId].bufferState;
}

bool CDSoundEngine::_resizeBuffers(int increment) {
    const int old = static_cast<int>(_buffers.size());
    _buffers.resize(old + increment);
    _generateBuffers(old, old + increment - 1);
    return true;
}

// Fills the slot with samples and leaves it ready, or failed if OpenAL refuses them. The slot's
// old content is unloaded first, which also silences the sources playing it.
bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!functioning_ || soundId < 0) return false;
    const int total = static_cast<int>(_buffers.size());
    if (soundId >= total) {
        // Grows in whole steps of 16, just far enough to hold soundId. With 64 slots, ID 70 adds
        // 16 for a total of 80; with 80 slots, ID 80 adds 32 for a total of 96.
        const int increment = ((soundId - total) / kBufferGrowth + 1) * kBufferGrowth;
        if (!_resizeBuffers(increment)) return false;
    }
    // Taken only after the table may have grown, as resizing a vector invalidates references into
    // it.
    _bufferInfo& buffer = _buffers[soundId];
    if (!soundData) {
        buffer.bufferState = kCDBufferFailed;
        return false;
    }
    // A failed slot passes through here too: the unload gives it a fresh buffer name, so a slot
    // can be filled after an earlier failure.
    if (buffer.bufferState != kCDBufferEmpty && !_unloadBufferLocked(soundId)) return false;
    alGetError();
    alBufferData(buffer.bufferId, format, soundData, size, freq);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        lastErrorCode_ = error;
        buffer.bufferState = kCDBufferFailed;
        return false;
    }
    buffer.format = format;
    buffer.sizeInBytes = size;
    buffer.frequencyInHertz = freq;
    buffer.bufferState = kCDBufferReady;
    return true;
}

// Reads and decodes the file before the buffer lock is taken, so a long decode on a loader thread
// does not hold up playSound.
bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    ge::LoadBudget::Scope budget(filePath);
    const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    // A sound that did not read earlier in the load (many key frames or
    // components may name it) is not read again.
    if (ge::LoadBudget::failedBefore("sound", path)) return false;
    uint32_t size = 0;
    int32_t format = 0, rate = 0;
    void* data = CDReadAudioFileData(path, &size, &format, &rate);
    if (!data) ge::LoadBudget::keepFailure("sound", path);
    // Called even when the read gave null, because that is what marks the slot as failed. The
    // samples can be freed right after, since alBufferData copies them.
    const bool ok = loadBufferFromData(soundId, data, format, static_cast<ALsizei>(size), rate);
    std::free(data);
    return ok;
}

// Loads the requests in order on a new thread, or at once on the calling thread when there is no
// main thread queue. Either way kCDN_AsynchLoadComplete is posted even if some files failed, so
// observers have to ask bufferState about each sound.
void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& requests) {
    // Taken here, on the main thread: the loader holds the engine, the files
    // it reads through and the way back, and hands its holds to the main
    // thread with its last report.
    std::shared_ptr<MainThreadQueue> mainThread = MainThreadQueue::current();
    std::shared_ptr<FileUtils> files = FileUtils::holdInstance();
    if (!mainThread) {
        log("audio: no Director to report to: the sounds load now");
        for (const CDBufferLoadRequest& request : requests) loadBuffer(request.soundId, request.filePath);
        asynchLoadProgress_ = 1.0f;
        platform::NotificationCenter::defaultCenter().post(kCDN_AsynchLoadComplete);
        return;
    }
    std::lock_guard<std::mutex> lock(_loaderMutex);
    asynchLoadProgress_ = 0.0f;
    _loaders.emplace_back([self = RefPtr<CDSoundEngine>(this), requests, files = std::move(files),
                           mainThread = std::move(mainThread)]() mutable {
        {
            FileUtils::ThreadHold held(std::move(files));
            self->asynchLoadProgress_ = 0.0f;
            for (const CDBufferLoadRequest& request : requests) {
                self->loadBuffer(request.soundId, request.filePath);
                // Each request adds an equal share whether or not it loaded: with four requests
                // the progress goes 0.25, 0.5, 0.75, 1.
                self->asynchLoadProgress_ =
                    self->asynchLoadProgress_ + 1.0f / static_cast<float>(requests.size());
            }
            // Set outright because adding up rounded shares may miss 1, and because an empty
            // request list never enters the loop.
            self->asynchLoadProgress_ = 1.0f;
        }
        // Observers hear of it on the main thread, where the engine's hold goes.
        MainThreadQueue::postLast(std::move(mainThread), [self = std::move(self)]() mutable {
            platform::NotificationCenter::defaultCenter().post(kCDN_AsynchLoadComplete);
            self = nullptr;
        });
    });
}

// Moves the threads out under the lock and joins them after releasing it, so _loaderMutex is not
// held during a long wait. Finished threads also stay in _loaders until this runs.
void CDSoundEngine::waitForAsynchronousLoads() {
    std::vector<std::thread> loaders;
    {
        std::lock_guard<std::mutex> lock(_loaderMutex);
        loaders.swap(_loaders);
    }
    for (std::thread& loader : loaders) {
        if (loader.joinable() && loader.get_id() != std::this_thread::get_id()) loader.join();
    }
}

// Empties a slot by deleting its buffer and generating a new name for the same sound ID. The
// caller must hold _mutexBufferLoad. Each source with the buffer attached is stopped and detached
// first, as OpenAL would otherwise refuse the deletion. If the deletion or the new name fails, the
// slot is marked failed instead of empty.
bool CDSoundEngine::_unloadBufferLocked(int soundId) {
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
    _bufferInfo& buffer = _buffers[soundId];
    for (_sourceInfo& source : _sources) {
        if (!source.usable || source.attachedBufferId != buffer.bufferId) continue;
        alSourceStop(source.sourceId);
        alGetError();
        alSourcei(source.sourceId, AL_BUFFER, 0);
        const ALenum error = alGetError();
        if (error == AL_NO_ERROR) {
            source.attachedBufferId = 0;
        } else {
            lastErrorCode_ = error;
        }
    }
    alGetError();
    alDeleteBuffers(1, &buffer.bufferId);
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) {
        alGenBuffers(1, &buffer.bufferId);
        error = alGetError();
    }
    if (error != AL_NO_ERROR) {
        lastErrorCode_ = error;
        buffer.bufferState = kCDBufferFailed;
        return false;
    }
    buffer.bufferState = kCDBufferEmpty;
    return true;
}

bool CDSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return _unloadBufferLocked(soundId);
}

bool CDSoundEngine::validateBufferId(int soundId) { return bufferState(soundId) == kCDBufferReady; }

float CDSoundEngine::bufferDurationInSeconds(int soundId) {
    // validateBufferId locks the same mutex again through bufferState, which works only because
    // the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validateBufferId(soundId)) return -1.0f;
    const _bufferInfo& buffer = _buffers[soundId];
    // The factor is one divided by the bytes in a sample frame. For 16-bit stereo a frame is 4
    // bytes, so 176400 bytes at 44100 Hz give 0.25 * 4 = 1 second. A format not listed gives 0.
    float factor = 0.0f;
    switch (buffer.format) {
        case AL_FORMAT_MONO8: factor = 1.0f; break;
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8: factor = 0.5f; break;
        case AL_FORMAT_STEREO16: factor = 0.25f; break;
        default: break;
    }
    return factor * (static_cast<float>(buffer.sizeInBytes) / static_cast<float>(buffer.frequencyInHertz));
}

ALsizei CDSoundEngine::bufferSizeInBytes(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // -1 stands for a slot that is not ready, which keeps it apart from a real size.
    return validateBufferId(soundId) ? _buffers[soundId].sizeInBytes : -1;
}

ALsizei CDSoundEngine::bufferFrequencyInHertz(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[soundId].frequencyInHertz : -1;
}

// Picks the next source of a group in turn, starting after the one chosen last, and skips locked
// sources. In a normal group a source that is still playing may be taken, which cuts off its
// sound; a nonInterruptible group passes over those and may find none. In a group of 3 with
// startIndex 2 and slot 2 locked, the search wraps to slot 0, and the next one starts at slot 1.
int CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    if (!validGroup(sourceGroupId)) return static_cast<int>(kCDNoSource);
    _sourceGroup& group = _sourceGroups[sourceGroupId];
    int p = group.startIndex;
    group.currentIndex = p;
    int chosen = -1;
    do {
        const int status = group.sourceStatuses[p];
        if ((status & 1) == 0) {
            const int index = status >> 1;
            bool take = true;
            if (group.nonInterruptible) {
                ALint state = 0;
                alGetSourcei(_sources[index].sourceId, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                chosen = index;
                group.startIndex = p + 1;
                break;
            }
        }
        p = p + 1 >= group.totalSources ? 0 : p + 1;
        // One full turn without a choice brings p back to startIndex, which changes only when a
        // source is chosen, so the loop ends.
        group.currentIndex = p;
    } while (p != group.startIndex);
    if (group.startIndex >= group.totalSources) group.startIndex = 0;
    return chosen < 0 ? static_cast<int>(kCDNoSource) : chosen;
}

// Returns the OpenAL source name, kCDSoundMuted when the sound may not play now, or kCDNoSource
// when no source is free or OpenAL reports an error. The name stands for the source, not for this
// one playing: once the source is reused, the same handle controls the newer sound.
ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    ALuint bufferName = 0;
    {
        // Held only while the slot is checked and its name copied, because a loader thread may
        // resize the table or replace the buffer.
        std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
        if (!enabled_ || !functioning_ || soundId < 0 || soundId >= static_cast<int>(_buffers.size()) ||
            _buffers[soundId].bufferState != kCDBufferReady ||
            (validGroup(sourceGroupId) && _sourceGroups[sourceGroupId].enabled)) {
            return kCDSoundMuted;
        }
        bufferName = _buffers[soundId].bufferId;
    }
    const int index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == static_cast<int>(kCDNoSource)) return kCDNoSource;
    const ALuint source = _sources[index].sourceId;
    alGetError();
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // OpenAL does not let the buffer of a playing source be changed.
    if (state == AL_PLAYING) alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferName));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    // Pan is the x coordinate of the source. OpenAL positions only mono buffers, so pan has no
    // effect on a stereo sound.
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    alSourcePlay(source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        lastErrorCode_ = error;
        if (!alcGetCurrentContext()) platform::NotificationCenter::defaultCenter().post(kCDN_BadAlContext);
        return kCDNoSource;
    }
    // Lets _unloadBufferLocked find this source when the buffer is to be deleted.
    _sources[index].attachedBufferId = bufferName;
    return source;
}

// Reserves a source for the caller and gives it neutral settings, since it may still carry the
// pitch, pan or looping of an earlier effect. The result is autoreleased, so a caller that wants
// to keep it must retain it.
CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!functioning_) return nullptr;
    const int index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == static_cast<int>(kCDNoSource)) return nullptr;
    auto* soundSource = new CDSoundSource(_sources[index].sourceId, index, this);
    // Locked before the attachment, so that the failure path is balanced: releasing the object
    // runs its destructor, which unlocks the source again.
    _lockSource(index, true);
    if (!_soundSourceAttachToBuffer(soundSource, soundId)) {
        soundSource->release();
        return nullptr;
    }
    soundSource->setPitch(1.0f);
    soundSource->setPan(0.0f);
    soundSource->setGain(1.0f);
    soundSource->setLooping(false);
    soundSource->autorelease();
    return soundSource;
}

void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (_sourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            if ((status >> 1) != sourceIndex) continue;
            // Only bit 0 changes; the index above it stays.
            status = lock ? (status | 1) : (status & ~1);
            break;
        }
    }
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    ALuint bufferName = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
        if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
        // Only the range is checked, not the buffer state, so an empty slot can be attached as
        // well.
        bufferName = _buffers[soundId].bufferId;
    }
    const ALuint source = soundSource->_sourceId;
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourceStop(source);
    alGetError();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferName));
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        lastErrorCode_ = error;
        return false;
    }
    _sources[soundSource->_sourceIndex].attachedBufferId = bufferName;
    soundSource->_soundId = soundId;
    return true;
}

void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) { _lockSource(soundSource->_sourceIndex, false); }

void CDSoundEngine::stopSound(ALuint sourceId) {
    if (!functioning_) return;
    alSourceStop(sourceId);
    // Discards the error an invalid handle may cause, so that it does not show up in a later
    // check.
    alGetError();
}

void CDSoundEngine::pauseSound(ALuint sourceId) {
    if (!functioning_) return;
    alSourcePause(sourceId);
    alGetError();
}

void CDSoundEngine::resumeSound(ALuint sourceId) {
    if (!functioning_) return;
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Playing is limited to paused sources because alSourcePlay would start a stopped source and
    // restart a playing one from the beginning. resumeAllSounds depends on this to wake only what
    // was paused.
    if (state == AL_PAUSED) alSourcePlay(sourceId);
    alGetError();
}

// Needs no check of functioning_: without a device _sources is empty. Sources held by a
// CDSoundSource are stopped too.
void CDSoundEngine::stopAllSounds() {
    for (const _sourceInfo& source : _sources) {
        if (source.usable) alSourceStop(source.sourceId);
    }
    alGetError();
}

void CDSoundEngine::pauseAllSounds() {
    for (const _sourceInfo& source : _sources) {
        if (source.usable) pauseSound(source.sourceId);
    }
}

void CDSoundEngine::resumeAllSounds() {
    for (const _sourceInfo& source : _sources) {
        if (source.usable) resumeSound(source.sourceId);
    }
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!functioning_ || !validGroup(sourceGroupId)) return;
    // The shift drops the lock flag, so locked sources of the group are stopped as well.
    for (int status : _sourceGroups[sourceGroupId].sourceStatuses) alSourceStop(_sources[status >> 1].sourceId);
    alGetError();
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (validGroup(sourceGroupId)) _sourceGroups[sourceGroupId].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (!validGroup(sourceGroupId)) return;
    _sourceGroups[sourceGroupId].enabled = enabled;
    if (enabled) stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) {
    return validGroup(sourceGroupId) && _sourceGroups[sourceGroupId].enabled;
}

// While muted the listener's gain is 0, so the saved gain is reported instead.
float CDSoundEngine::masterGain() const {
    if (mute_) return _preMuteGain;
    float gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float gain) {
    if (mute_) {
        _preMuteGain = gain;
    } else {
        alListenerf(AL_GAIN, gain);
    }
}

// Mutes through the listener, which scales the output of all sources while they play on. A gain
// set in the meantime is only saved: mute at 0.8, set 0.5, and unmuting brings 0.5.
void CDSoundEngine::setMute(bool mute) {
    if (mute == mute_) return;
    if (mute) {
        // Has to come before mute_ is set, because masterGain would then return the old saved
        // value instead of the current gain.
        _preMuteGain = masterGain();
        mute_ = true;
        alListenerf(AL_GAIN, 0.0f);
    } else {
        mute_ = false;
        alListenerf(AL_GAIN, _preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Enabling again does not restart the stopped sounds.
    if (!enabled_) stopAllSounds();
}

// ---------------------------------------------------------------- source

CDSoundSource::CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine) {
    alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    lastError_ = alGetError();
}

// Gives the source back to the rotation of its group without stopping it; a sound still playing
// goes on until it ends or the source is reused.
CDSoundSource::~CDSoundSource() { _engine->_soundSourcePreRelease(this); }

// Continues a paused source where it stopped, but starts a playing one again from the beginning,
// as alSourcePlay does.
bool CDSoundSource::play() {
    if (!enabled_) return false;
    alSourcePlay(_sourceId);
    lastError_ = alGetError();
    if (lastError_ != AL_NO_ERROR) {
        if (!alcGetCurrentContext()) platform::NotificationCenter::defaultCenter().post(kCDN_BadAlContext);
        return false;
    }
    return true;
}

bool CDSoundSource::pause() {
    alSourcePause(_sourceId);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

bool CDSoundSource::stop() {
    alSourceStop(_sourceId);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

// Leaves the source silent at the start of its sound; play has to follow for it to be heard.
bool CDSoundSource::rewind() {
    alSourceRewind(_sourceId);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

// Also needed after the buffer was unloaded or reloaded, since that detaches it from the source.
// If the attachment fails, _soundId keeps its former value.
void CDSoundSource::setSoundId(int soundId) { _engine->_soundSourceAttachToBuffer(this, soundId); }

void CDSoundSource::setPitch(float pitch) {
    alSourcef(_sourceId, AL_PITCH, pitch);
    lastError_ = alGetError();
}

float CDSoundSource::pitch() {
    float value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    lastError_ = alGetError();
    return value;
}

void CDSoundSource::setGain(float gain) {
    // Only saved while muted, so that a change of gain does not make the source audible; setMute
    // applies it later.
    if (mute_) {
        _preMuteGain = gain;
        return;
    }
    alSourcef(_sourceId, AL_GAIN, gain);
    lastError_ = alGetError();
}

float CDSoundSource::gain() {
    if (mute_) return _preMuteGain;
    float value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    lastError_ = alGetError();
    return value;
}

void CDSoundSource::setPan(float pan) {
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    lastError_ = alGetError();
}

float CDSoundSource::pan() {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    lastError_ = alGetError();
    return x;
}

void CDSoundSource::setLooping(bool looping) {
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    lastError_ = alGetError();
}

bool CDSoundSource::looping() {
    ALint value = 0;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    lastError_ = alGetError();
    return value == AL_TRUE;
}

bool CDSoundSource::isPlaying() {
    ALint state = 0;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    lastError_ = alGetError();
    return state == AL_PLAYING;
}

// Gives -1 when the slot of _soundId is not ready.
float CDSoundSource::durationInSeconds() { return _engine->bufferDurationInSeconds(_soundId); }

void CDSoundSource::setMute(bool mute) {
    if (mute == mute_) return;
    if (mute) {
        _preMuteGain = gain();
        // Comes before mute_ is set, since setGain would otherwise store the 0 as the gain to
        // restore and leave the source unchanged. For the same reason unmuting clears mute_ first.
        // A source at 0.6 thus goes to 0 and returns to 0.6.
        setGain(0.0f);
        mute_ = true;
    } else {
        mute_ = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Disabling stops the source and makes play return false; enabling again only permits play, it
    // does not start it.
    if (!enabled_) stop();
}

}  // namespace ge::audio
