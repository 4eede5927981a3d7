/*
 * Keeps the session's state in one shared object, where category and activation changes can be
 * refused, and passes interruptions first to the delegate and then to notification observers.
 */
#include "audio/AudioSession.h"

#include "app/NotificationCenter.h"

namespace ge::audio {

AudioSession& AudioSession::sharedInstance() {
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(const std::string& category) {
    if (!_categoryOk) return false;
    _category = category;
    return true;
}

// The optional callback gets the requested state and may refuse it, which leaves the earlier state
// standing; without a callback the change is accepted.
bool AudioSession::setActive(bool active) {
    if (_activationResult && !_activationResult(active)) return false;
    _active = active;
    return true;
}

namespace {
void postInterruption(int type) {
    ge::ValueMap info;
    info[AVAudioSessionInterruptionTypeKey] = ge::Value(type);
    platform::NotificationCenter::defaultCenter().post(AVAudioSessionInterruptionNotification, &AudioSession::sharedInstance(),
                                                       info);
}
}  // namespace

void AudioSession::beginInterruption() {
    if (_delegate) _delegate->beginInterruption();
    postInterruption(1);
}

void AudioSession::endInterruption() {
    if (_delegate) _delegate->endInterruption();
    postInterruption(0);
}

// Assigning over the object keeps its address, so references from sharedInstance stay valid.
void AudioSession::reset() { *this = AudioSession(); }

}  // namespace ge::audio
