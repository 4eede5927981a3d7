#pragma once
// The frame clock of armature playback, shared by the animation player and
// the bone tweens: it turns the seconds that pass into editor frames, splits
// playback into a transition stage and a main stage (played once or looped)
// and runs handleProgress after every advance. Main thread only.
#include "core/Ref.h"

namespace studio {

// Stage of playback. A new process starts at 1; -1, 0 and 1 all loop.
enum LoopState : int {
    SingleFrame = -4,  // the movement or track has no length
    EnterOnce = -3,    // transition before a main stage played once
    EnterLoop = -2,    // transition before a looping main stage
    Looping = 0,
    Once = 2,          // when it ends, playback is complete
};

class ProcessBase : public ge::Ref {
public:
    ProcessBase();
    ~ProcessBase() override = default;

    // Starts the transition stage of the given length in frames. The main
    // stage's length and the loop flag are the subclasses' business.
    virtual void play(int transitionFrames, int tweenFrames, int loop, int easing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // Advances by dt seconds. A step longer than a second (a stall, a
    // debugger) is dropped rather than skipping frames.
    virtual void update(float dt);
    virtual int computeFrameIndex();

    virtual void setTimeScale(float timeScale) { _timeScale = timeScale; }
    virtual float getTimeScale() const { return _timeScale; }
    virtual void setPaused(bool paused) { _paused = paused; }
    virtual bool isPaused() const { return _paused; }
    virtual void setComplete(bool complete) { _complete = complete; }
    virtual bool isComplete() const { return _complete; }
    virtual void setPlaying(bool playing) { _playing = playing; }
    virtual bool isPlaying() const { return _playing; }
    virtual float getProgress() const { return _progress; }
    virtual int getDurationFrames() const { return _durationFrames; }
    // Leaves the transition stage and makes the main stage current.
    virtual void seekFrame(int frameIndex);

    int getLoopState() const { return _loopState; }
    int getFrameIndex() const { return _frameIndex; }
    float getFrameTime() const { return _frameTime; }
    int getStageFrames() const { return _stageFrames; }
    int getTweenFrames() const { return _tweenFrames; }
    float getFrameInterval() const { return _frameInterval; }

protected:
    virtual void handleProgress() {}

    float _timeScale = 1.0f;
    bool _paused = true;
    bool _complete = true;
    bool _playing = false;
    float _progress = 0.0f;
    int _durationFrames = 0;
    int _loopState = 1;
    int _easing = 0;
    float _frameInterval;
    int _tweenFrames = 0;
    float _frameTime = 0.0f;
    int _frameIndex = 0;
    int _stageFrames = 0;
};

}  // namespace studio
