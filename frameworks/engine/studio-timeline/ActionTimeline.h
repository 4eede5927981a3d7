#pragma once
// An editor animation played on a node tree: the action the tree's root
// runs. Its timelines are bound, when it starts, to the nodes whose user
// object is an ActionTimelineData carrying their action tag; each tick turns
// the elapsed time (times the speed) into a frame number and steps every
// timeline to it, never past the end frame of what is played. It never
// reports itself done.
#include <functional>
#include <map>

#include "core/Vector.h"
#include "scene/Action.h"
#include "studio-timeline/Timeline.h"

namespace studio::timeline {

class ActionTimeline : public ge::Action {
public:
    using FrameEventCallFunc = std::function<void(Frame*)>;

    static ActionTimeline* create();
    ActionTimeline();
    ~ActionTimeline() override;

    // A stopped copy with the same duration, speed and cloned timelines.
    ActionTimeline* clone() const override;
    ActionTimeline* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    void startWithTarget(ge::Node* target) override;
    // Lets the bound nodes go.
    void stop() override;
    void step(float delta) override;

    virtual bool init() { return true; }

    // Plays from `startIndex` to the duration, looping.
    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    // Positions the animation at `startIndex`, stopped.
    virtual void gotoFrameAndPause(int startIndex);
    virtual void pause() {
        ++_controlCalls;
        _playing = false;
    }
    virtual void resume() {
        ++_controlCalls;
        _playing = true;
    }
    virtual bool isPlaying() const { return _playing; }

    virtual void setTimeSpeed(float speed) { _timeSpeed = speed; }
    virtual float getTimeSpeed() const { return _timeSpeed; }
    virtual void setDuration(int duration) { _duration = duration; }
    virtual int getDuration() const { return _duration; }
    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }
    // Outside [start, end] it logs and changes nothing. Otherwise a jump,
    // made at the next tick: it raises only an event at that very frame.
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }

    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const ge::Vector<Timeline*>& getTimelines() const { return _timelineList; }

    // Jumps every timeline to a frame (only while running on a node).
    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);
    virtual void raiseFrameEvent(Frame* frame);

    void setFrameEventCallFunc(const FrameEventCallFunc& listener) { _frameEventListener = listener; }
    void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
    void setLastFrameCallFunc(const std::function<void()>& listener) { _lastFrameListener = listener; }
    void clearLastFrameCallFunc() { _lastFrameListener = nullptr; }

    // Pre-order walk of a tree; each node's children are held while its
    // subtree is visited.
    static void visitNodeTree(ge::Node* node, const std::function<void(ge::Node*)>& callback);

private:
    void bindNode(ge::Node* node);

    std::map<int, ge::Vector<Timeline*>> _timelineMap;
    ge::Vector<Timeline*> _timelineList;
    int _duration = 0;
    double _time = 0.0;
    float _timeSpeed = 1.0f;
    float _frameInterval = 1.0f / 60.0f;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;
    bool _jumpPending = false;  // setCurrentFrame moved playback; the next tick seeks there
    // Counts the play controls (play, pause, resume, set frame): a tick
    // whose last-frame listener called one leaves playback as it set it.
    unsigned int _controlCalls = 0;
    FrameEventCallFunc _frameEventListener;
    std::function<void()> _lastFrameListener;
};

}  // namespace studio::timeline
