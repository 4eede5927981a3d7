#include "audio/AudioSession.h"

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

bool AudioSession::setActive(bool active) {
    if (_activationResult && !_activationResult(active)) return false;
    _active = active;
    return true;
}

void AudioSession::beginInterruption() {
    if (_delegate) _delegate->beginInterruption();
}

void AudioSession::endInterruption() {
    if (_delegate) _delegate->endInterruption();
}

void AudioSession::reset() { *this = AudioSession(); }

}  // namespace ge::audio
