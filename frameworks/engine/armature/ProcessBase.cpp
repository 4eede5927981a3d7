/*
 * Turns elapsed seconds into progress through the current playback stage. play arms the clock with
 * a transition length, update advances it and hands the new progress to handleProgress, and
 * seekFrame moves the clock to the main stage. Pausing keeps the frame time, so resume carries on
 * from it.
 */
#include "armature/ProcessBase.h"

#include <cmath>

#include "armature/DataReaderHelper.h"
#include "core/Director.h"

namespace studio {

ProcessBase::ProcessBase()
    : _frameInterval(static_cast<float>(ge::Director::getInstance()->getAnimationInterval())) {}

void ProcessBase::play(int transitionFrames, int /*tweenFrames*/, int /*loop*/, int easing) {
    _paused = false;
    _complete = false;
    _playing = true;
    _frameTime = 0.0f;
    _stageFrames = transitionFrames;
    _easing = easing;
}

void ProcessBase::pause() {
    _paused = true;
    _playing = false;
}

void ProcessBase::resume() {
    _paused = false;
    _playing = true;
}

void ProcessBase::stop() {
    _complete = true;
    _playing = false;
}

void ProcessBase::update(float dt) {
    if (_complete || _paused || _durationFrames < 1 || dt > 1.0f) {
        return;
    }
    if (_stageFrames <= 0) {
        _progress = 1.0f;
        _frameTime = 0.0f;
    } else {
        // A zero interval (a director never given a frame rate) would make
        // every frame count infinite.
        const float interval = _frameInterval > 0.0f ? _frameInterval : 1.0f / 60.0f;
        _frameTime += _timeScale * (dt / interval);
        _progress = _frameTime / static_cast<float>(_stageFrames);
        // The time wraps after the progress is taken, so handleProgress still sees the overshoot:
        // in a stage of 10 frames, a time of 10.5 gives progress 1.05 and leaves 0.5.
        _frameTime = std::fmod(_frameTime, static_cast<float>(_stageFrames));
    }
    handleProgress();
}

int ProcessBase::computeFrameIndex() {
    // A script's time scale can push the progress far past 1.
    _frameIndex = DataReaderHelper::clampToInt(std::trunc(static_cast<double>(_progress) * (_durationFrames - 1)));
    return _frameIndex;
}

void ProcessBase::seekFrame(int frameIndex) {
    // Only a pending transition is cut short; other states stay as they are.
    if (_loopState == EnterOnce) {
        _loopState = Once;
    } else if (_loopState == EnterLoop) {
        _loopState = Looping;
    }
    _frameIndex = frameIndex;
    _stageFrames = _tweenFrames;
}

}  // namespace studio
