/*
 * Plays long tracks and steers the application's sound output through one shared manager. A
 * request for music goes from the manager to a channel's source, which opens the file in a
 * LongAudioPlayer and keeps volume, mute and loop count so that the next player gets them too. The
 * mode decides the session category and whether music may start; resigning, returning and
 * interruptions change the session and later restore it. gManagerMutex guards the creation and
 * release of the manager, which may be built on a thread of its own; end() joins that thread
 * first.
 */
#include "audio/AudioManager.h"

#include <AL/alc.h>

#include <algorithm>

#include "app/NotificationCenter.h"
#include "audio/AudioFileReader.h"
#include "audio/LongAudioPlayer.h"
#include "core/FileIdentity.h"
#include "core/Log.h"

namespace ge::audio {
namespace {

std::mutex gManagerMutex;
CDAudioManager* gSharedManager = nullptr;
std::atomic<int> gManagerState{kCDManagerUninitialised};
bool gConfigured = false;
int gConfiguredMode = kCDModeMusicIfNoOtherAudio;
std::thread gInitialiser;
std::chrono::milliseconds gRetryPause(500);
constexpr int kSessionRetries = 10;

}  // namespace

// ---------------------------------------------------------------- long audio source

CDLongAudioSource::CDLongAudioSource() = default;
CDLongAudioSource::~CDLongAudioSource() = default;

// A file that cannot be opened still leaves the state loaded, with no player; that is why the
// other methods test _player before using it.
void CDLongAudioSource::load(const std::string& filePath) {
    if (_state == kCDLongAudioLoaded && filePath == _filePath) {
        // The same track again: back to its start, without starting it
        // (the caller decides whether it plays).
        pause();
        // pause() has just set this; left true, it could let resumeBackgroundMusic() start the
        // track.
        _paused = false;
        if (_player) {
            _player->stop();
            _player->setCurrentTime(0.0);
        }
    } else {
        // The old player is dropped first, so a failed open leaves no player rather than the
        // former track.
        _player.reset();
        _filePath = filePath;
        auto player = std::make_unique<LongAudioPlayer>();
        if (player->initWithContentsOfFile(CDUtilities::fullPathFromRelativePath(filePath))) {
            player->prepareToPlay();
            player->setFinishHandler([this]() { audioPlayerDidFinishPlaying(true); });
            _player = std::move(player);
            if (_delegate) _delegate->cdAudioSourceFileDidChange(this);
        } else {
            ge::log("audio: cannot play %s", filePath.c_str());
        }
    }
    // A new player knows nothing of earlier settings, so volume, mute and loops set before the
    // load are applied here.
    if (_player) {
        _player->setVolume(_mute ? 0.0f : _volume);
        _player->setNumberOfLoops(_numberOfLoops);
    }
    _state = kCDLongAudioLoaded;
}

// Does nothing while disabled. Clearing systemPaused makes applicationDidBecomeActive() skip a
// track that was started by this call while the application was resigned.
void CDLongAudioSource::play() {
    if (!enabled_) return;
    systemPaused = false;
    _paused = false;
    stopped = false;
    if (_player) _player->play();
}

// Clears _paused and sets stopped, so that neither resumeBackgroundMusic() nor resume() starts the
// track again; play() or rewind() must.
void CDLongAudioSource::stop() {
    _paused = false;
    stopped = true;
    if (_player) _player->stop();
}

void CDLongAudioSource::pause() {
    _paused = true;
    if (_player) _player->pause();
}

void CDLongAudioSource::rewind() {
    _paused = false;
    if (_player) {
        _player->setCurrentTime(0.0);
        _player->play();
    }
    stopped = false;
}

void CDLongAudioSource::resume() {
    if (stopped) return;
    _paused = false;
    if (_player) _player->play();
}

bool CDLongAudioSource::isPlaying() const { return _state != kCDLongAudioInit && _player && _player->isPlaying(); }

// While muted the value is only stored; setMute(false) hands it to the player.
void CDLongAudioSource::setVolume(float volume) {
    _volume = volume;
    if (_player && !_mute) _player->setVolume(volume);
}

// Muting sets the player's volume to zero and lets it run on, so the track is not halted.
void CDLongAudioSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (_player) _player->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

// Disabling stops the track and puts it back to its start. Enabling starts nothing; a later play()
// does.
void CDLongAudioSource::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled_) {
        pause();
        if (_player) {
            _player->stop();
            _player->setCurrentTime(0.0);
        }
        _paused = false;
        stopped = false;
    }
}

void CDLongAudioSource::setNumberOfLoops(long loops) {
    if (_player) _player->setNumberOfLoops(loops);
    _numberOfLoops = loops;
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(bool) {
    if (_delegate) _delegate->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerBeginInterruption() {}

// Background music is not restarted when the manager's mode rules it out; a source without that
// flag starts regardless.
void CDLongAudioSource::audioPlayerEndInterruption() {
    CDAudioManager* manager = gSharedManager;
    if (_backgroundMusic && manager && !manager->willPlayBackgroundMusic()) return;
    if (_player) _player->play();
}

// ---------------------------------------------------------------- buffer manager

CDBufferManager::CDBufferManager(CDSoundEngine* engine) : soundEngine(engine) { loadedBuffers.reserve(64); }

// One buffer per file, however it is spelled.
int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    const std::string identity = ge::fileIdentity(filePath);
    auto it = loadedBuffers.find(identity);
    if (it != loadedBuffers.end()) return it->second;
    if (!create) return kCDNoBuffer;
    int id;
    // Released ids are used again before new ones: with 0, 1 and 2 loaded and 1 released, the next
    // new file gets 1 and the one after it 3.
    if (!freedBuffers.empty()) {
        id = freedBuffers.back();
        freedBuffers.pop_back();
    } else {
        id = nextBufferId++;
    }
    if (!soundEngine->loadBuffer(id, filePath)) {
        // The id was taken before the load was tried; giving it back keeps it from being lost.
        freedBuffers.push_back(id);
        return kCDNoBuffer;
    }
    loadedBuffers[identity] = id;
    return id;
}

// Looks up with create false, so an unknown file is not loaded just to be unloaded.
void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    const int id = bufferForFile(filePath, false);
    if (id == kCDNoBuffer) return;
    soundEngine->unloadBuffer(id);
    loadedBuffers.erase(ge::fileIdentity(filePath));
    freedBuffers.push_back(id);
}

// ---------------------------------------------------------------- interrupt target group

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    // The group passes on changes only, so a new member must take over the present state here.
    target->setMute(mute_);
    target->setEnabled(enabled_);
    children_.push_back(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    children_.erase(std::remove(children_.begin(), children_.end(), target), children_.end());
}

// A repeated value returns early, so it does not bring a child that was changed on its own back in
// line.
void CDAudioInterruptTargetGroup::setMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    for (CDAudioInterruptProtocol* child : children_) child->setMute(mute);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    for (CDAudioInterruptProtocol* child : children_) child->setEnabled(enabled);
}

// ---------------------------------------------------------------- manager

CDAudioManager* CDAudioManager::sharedManager() {
    // The asynchronous thread takes this lock too: a caller that arrives during its work waits and
    // then gets the finished manager.
    std::lock_guard<std::mutex> lock(gManagerMutex);
    if (!gSharedManager) {
        if (!gConfigured) gConfiguredMode = kCDModeMusicIfNoOtherAudio;
        gSharedManager = new CDAudioManager(gConfiguredMode);
        gManagerState = kCDManagerInitialised;
        platform::NotificationCenter::defaultCenter().post(kCDN_AudioManagerInitialised);
    }
    return gSharedManager;
}

int CDAudioManager::sharedManagerState() { return gManagerState; }

void CDAudioManager::configure(int mode) {
    gConfiguredMode = mode;
    gConfigured = true;
}

// Works only from the uninitialised state, so a second call starts no second thread. The mutex is
// held to the end, so the new thread cannot create the manager before gInitialiser is assigned.
void CDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::mutex> lock(gManagerMutex);
    if (gManagerState != kCDManagerUninitialised) return;
    gManagerState = kCDManagerInitialising;
    configure(mode);
    gInitialiser = std::thread([]() { sharedManager(); });
}

void CDAudioManager::waitForInitialisation() {
    if (gInitialiser.joinable()) gInitialiser.join();
}

void CDAudioManager::end() {
    // Must come before the lock: the thread needs the same mutex to finish, and joining it while
    // holding the mutex would hang.
    waitForInitialisation();
    std::lock_guard<std::mutex> lock(gManagerMutex);
    if (gSharedManager) gSharedManager->release();
    gSharedManager = nullptr;
}

void CDAudioManager::setRetryPause(std::chrono::milliseconds pause) { gRetryPause = pause; }

// Sets the mode first, then builds the engine and two channels. Channel 0 gets the background flag
// and this object as delegate, so the end of its track reaches the completion listener.
CDAudioManager::CDAudioManager(int mode) : _mode(mode) {
    AudioSession::sharedInstance().setDelegate(this);
    setMode(mode);
    _soundEngine = new CDSoundEngine();
    _soundEngine->init();
    for (int channel = 0; channel < 2; ++channel) {
        auto* source = new CDLongAudioSource();
        source->setBackgroundMusic(channel == kCDChannelBackgroundMusic);
        audioSourceChannels.push_back(source);
    }
    _backgroundMusic = audioSourceChannels[kCDChannelBackgroundMusic];
    _backgroundMusic->setDelegate(this);
    platform::NotificationCenter::defaultCenter().addObserver(this, kCDN_BadAlContext,
                                                              [this](const platform::Notification&) { badAlContextHandler(); });
}

CDAudioManager::~CDAudioManager() {
    stopBackgroundMusic();
    _soundEngine->release();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    audioSessionSetActive(false);
    // Cleared only if it is still this object, so that a delegate set by someone else stays.
    if (AudioSession::sharedInstance().delegate() == this) AudioSession::sharedInstance().setDelegate(nullptr);
    for (CDLongAudioSource* source : audioSourceChannels) source->release();
}

// Runs again on each return after a resign, so the default case decides anew. With other audio
// playing it picks the ambient category and holds music back; with none it picks solo ambient and
// allows it.
void CDAudioManager::setMode(int mode) {
    _mode = mode;
    const char* category;
    switch (mode) {
        case kCDModeEffectsOnly:
            category = AVAudioSessionCategoryAmbient;
            _willPlayBackgroundMusic = false;
            break;
        case kCDModeEffectsAndMusic:
            category = AVAudioSessionCategorySoloAmbient;
            _willPlayBackgroundMusic = true;
            break;
        case kCDModeMediaPlayback:
            category = AVAudioSessionCategoryPlayback;
            _willPlayBackgroundMusic = true;
            break;
        case kCDModePlayAndRecord:
            category = AVAudioSessionCategoryPlayAndRecord;
            _willPlayBackgroundMusic = true;
            break;
        default:  // kCDModeMusicIfNoOtherAudio and anything else
            if (isOtherAudioPlaying()) {
                category = AVAudioSessionCategoryAmbient;
                _willPlayBackgroundMusic = false;
            } else {
                category = AVAudioSessionCategorySoloAmbient;
                _willPlayBackgroundMusic = true;
            }
            break;
    }
    _audioSessionCategory = category;
    audioSessionSetCategory(category);
}

bool CDAudioManager::audioSessionSetActive(bool active) {
    if (!AudioSession::sharedInstance().setActive(active)) return false;
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
    return AudioSession::sharedInstance().setCategory(category);
}

bool CDAudioManager::isOtherAudioPlaying() const { return AudioSession::sharedInstance().isOtherAudioPlaying(); }

bool CDAudioManager::isDeviceMuted() const { return AudioSession::sharedInstance().route().empty(); }

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) const {
    return channel >= 0 && channel < static_cast<int>(audioSourceChannels.size()) ? audioSourceChannels[channel]
                                                                                  : nullptr;
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(filePath);
    return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) { _backgroundMusic->load(filePath); }

// Loading comes first, as it also rewinds a track that is played again. When the mode or mute
// forbids music the track stays loaded but is not started, and unmuting does not start it.
void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    _backgroundMusic->load(filePath);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    if (_willPlayBackgroundMusic && !_mute) _backgroundMusic->play();
}

void CDAudioManager::stopBackgroundMusic() { _backgroundMusic->stop(); }
void CDAudioManager::pauseBackgroundMusic() { _backgroundMusic->pause(); }
void CDAudioManager::rewindBackgroundMusic() { _backgroundMusic->rewind(); }

// Resumes only what pause() halted; after stop() or a fresh load paused() is false and nothing
// happens.
void CDAudioManager::resumeBackgroundMusic() {
    if (!_willPlayBackgroundMusic || _mute || !_backgroundMusic->paused()) return;
    _backgroundMusic->resume();
}

bool CDAudioManager::isBackgroundMusicPlaying() const { return _backgroundMusic->isPlaying(); }

void CDAudioManager::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    _soundEngine->setMute(mute);
    for (CDLongAudioSource* source : audioSourceChannels) source->setMute(mute);
}

void CDAudioManager::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    _soundEngine->setEnabled(enabled);
    for (CDLongAudioSource* source : audioSourceChannels) source->setEnabled(enabled);
}

void CDAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener) {
    _backgroundMusicCompletion = std::move(listener);
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {
    if (_backgroundMusicCompletion) _backgroundMusicCompletion();
}

// The behaviour can be changed at each call, but the observers are added once, and a later call
// with autoHandle false leaves them in place.
void CDAudioManager::setResignBehavior(int behavior, bool autoHandle) {
    _resignBehavior = behavior;
    if (!autoHandle || _isObservingAppEvents) return;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, UIApplicationWillResignActiveNotification,
                       [this](const platform::Notification&) { applicationWillResignActive(); });
    center.addObserver(this, UIApplicationDidBecomeActiveNotification,
                       [this](const platform::Notification&) { applicationDidBecomeActive(); });
    center.addObserver(this, UIApplicationWillTerminateNotification,
                       [this](const platform::Notification&) { applicationWillTerminate(); });
    _isObservingAppEvents = true;
}

// With kCDResignPause a track playing at 12.5 is marked with that position and then stopped;
// applicationDidBecomeActive() seeks to 12.5 and plays. The position is read before stop(), while
// the track still runs.
void CDAudioManager::applicationWillResignActive() {
    _resigned = true;
    audioSessionSetCategory(AVAudioSessionCategoryAmbient);
    if (_resignBehavior == kCDResignStop) {
        for (CDLongAudioSource* source : audioSourceChannels) source->stop();
    } else if (_resignBehavior == kCDResignPause) {
        for (CDLongAudioSource* source : audioSourceChannels) {
            if (source->isPlaying()) {
                source->systemPaused = true;
                source->systemPauseLocation = source->audioSourcePlayer()->currentTime();
            } else {
                // Drops a mark from an earlier resign, so a track that was silent this time is not
                // started on return.
                source->systemPaused = false;
            }
            source->stop();
        }
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    if (!_resigned) return;
    _resigned = false;
    // Resigning forced the ambient category; this restores the mode's own and, in the default
    // mode, checks again for other audio.
    setMode(_mode);
    if (_resignBehavior != kCDResignPause || !_willPlayBackgroundMusic) return;
    for (CDLongAudioSource* source : audioSourceChannels) {
        if (!source->systemPaused) continue;
        if (LongAudioPlayer* player = source->audioSourcePlayer()) player->setCurrentTime(source->systemPauseLocation);
        source->play();
        // play() clears this too, but returns early for a disabled source.
        source->systemPaused = false;
    }
}

void CDAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }

void CDAudioManager::audioSessionInterrupted() {
    if (_interrupted) return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext()) {
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

// Blocks the calling thread while it retries: with the pause of 500 ms, ten failed retries take at
// least 5 s. A detached context is made current again even when the session stays inactive.
void CDAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    for (int attempt = 0; !active && attempt < kSessionRetries; ++attempt) {
        std::this_thread::sleep_for(gRetryPause);
        active = audioSessionSetActive(true);
    }
    if (!alcGetCurrentContext()) {
        alcMakeContextCurrent(_soundEngine->openALContext());
        alGetError();
    }
}

// Stands in for an end of interruption that has not been reported; should the report come later,
// _interrupted is already false and it does nothing.
void CDAudioManager::badAlContextHandler() {
    if (_interrupted && !alcGetCurrentContext()) audioSessionResumed();
}

}  // namespace ge::audio
