#include "studio-timeline/ActionTimeline.h"

#include <new>

#include "core/Director.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "scene/Node.h"
#include "studio/ActionTimelineData.h"

namespace studio::timeline {

ActionTimeline* ActionTimeline::create() {
    auto* action = new (std::nothrow) ActionTimeline();
    if (!action) return nullptr;
    if (!action->init()) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

ActionTimeline::ActionTimeline() {
    if (ge::Director* director = ge::Director::getInstance()) {
        const double interval = director->getAnimationInterval();
        if (interval > 0.0) _frameInterval = static_cast<float>(interval);
    }
}

ActionTimeline::~ActionTimeline() {
    for (Timeline* timeline : _timelineList) timeline->setActionTimeline(nullptr);
}

ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* action = create();
    if (!action) return nullptr;
    action->setDuration(_duration);
    action->setTimeSpeed(_timeSpeed);
    for (const auto& [tag, timelines] : _timelineMap) {
        for (Timeline* timeline : timelines) {
            if (ge::LoadBudget::exceeded()) return action;
            action->addTimeline(timeline->clone());
        }
    }
    return action;
}

void ActionTimeline::visitNodeTree(ge::Node* node, const std::function<void(ge::Node*)>& callback) {
    if (!node) return;
    callback(node);
    const ge::Vector<ge::Node*> children = node->getChildren();  // held while visited
    for (ge::Node* child : children) visitNodeTree(child, callback);
}

void ActionTimeline::bindNode(ge::Node* node) {
    auto* data = dynamic_cast<ActionTimelineData*>(node->getUserObject());
    if (!data) return;
    auto entry = _timelineMap.find(data->getActionTag());
    if (entry == _timelineMap.end()) return;
    for (Timeline* timeline : entry->second) timeline->setNode(node);
}

void ActionTimeline::startWithTarget(ge::Node* target) {
    Action::startWithTarget(target);
    if (!target) return;
    setTag(target->getTag());
    visitNodeTree(target, [this](ge::Node* node) { bindNode(node); });
}

void ActionTimeline::stop() {
    for (Timeline* timeline : _timelineList) timeline->setNode(nullptr);
    Action::stop();
}

// The clock runs whenever the action plays, with or without timelines, so
// that the last-frame listener always comes. Playback never passes the end
// frame: a tick that crosses it plays to the end frame (a section raises
// only its own frames' events), calls the listener once and starts the next
// loop at the start frame; the time past the end is dropped, however long
// the tick. An action of duration 0 has nothing to repeat: its first tick
// ends it, looping or not.
void ActionTimeline::step(float delta) {
    if (!_playing) return;
    ge::RefPtr<ActionTimeline> self(this);  // a listener may stop the action
    if (_jumpPending) {
        _jumpPending = false;
        gotoFrame(_currentFrame);
    }
    _time += static_cast<double>(delta * _timeSpeed);
    const bool pastEnd = _time > static_cast<double>(_frameInterval) * _endFrame;
    _currentFrame = pastEnd ? _endFrame : static_cast<int>(_time / _frameInterval);
    stepToFrame(_currentFrame);
    if (!pastEnd) return;
    if (_lastFrameListener) {
        const unsigned int controls = _controlCalls;
        const auto listener = _lastFrameListener;  // the listener may replace itself
        listener();
        if (controls != _controlCalls) return;  // it played, paused or moved the action itself
    }
    _playing = _loop && _duration != 0;
    if (_playing) {
        gotoFrameAndPlay(_startFrame, _endFrame, true);
    } else {
        _time = static_cast<double>(_frameInterval) * _endFrame;
    }
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) { gotoFrameAndPlay(startIndex, true); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) { gotoFrameAndPlay(startIndex, _duration, loop); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop) {
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop) {
    ++_controlCalls;
    _jumpPending = false;
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    _time = static_cast<double>(_frameInterval) * _currentFrame;
    resume();
    gotoFrame(_currentFrame);
}

void ActionTimeline::gotoFrameAndPause(int startIndex) {
    ++_controlCalls;
    _jumpPending = false;
    _startFrame = _currentFrame = startIndex;
    _time = static_cast<double>(_frameInterval) * _currentFrame;
    pause();
    gotoFrame(_currentFrame);
}

void ActionTimeline::setCurrentFrame(int frameIndex) {
    if (frameIndex < _startFrame || frameIndex > _endFrame) {
        ge::log("frame index is not between start frame and end frame");
        return;
    }
    ++_controlCalls;
    _currentFrame = frameIndex;
    _time = static_cast<double>(_frameInterval) * _currentFrame;
    // A jump: the next tick seeks this frame before playing on from it, so
    // that the frames between the old place and the new are not played.
    _jumpPending = true;
}

// A timeline added within a load (read or cloned) is charged to it.
void ActionTimeline::addTimeline(Timeline* timeline) {
    if (!timeline) return;
    ge::Vector<Timeline*>& entry = _timelineMap[timeline->getActionTag()];
    if (entry.contains(timeline) || !ge::LoadBudget::charge(ge::LoadBudget::Kind::Timeline)) return;
    _timelineList.pushBack(timeline);
    entry.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
    if (!timeline) return;
    auto entry = _timelineMap.find(timeline->getActionTag());
    if (entry == _timelineMap.end() || !entry->second.contains(timeline)) return;
    ge::RefPtr<Timeline> hold(timeline);
    entry->second.eraseObject(timeline);
    _timelineList.eraseObject(timeline);
    timeline->setActionTimeline(nullptr);
    timeline->setNode(nullptr);
}

void ActionTimeline::gotoFrame(int frameIndex) {
    if (!_target) return;
    // A copy: an event listener may add or remove timelines.
    const ge::Vector<Timeline*> timelines = _timelineList;
    for (Timeline* timeline : timelines) timeline->gotoFrame(frameIndex);
}

void ActionTimeline::stepToFrame(int frameIndex) {
    const ge::Vector<Timeline*> timelines = _timelineList;
    for (Timeline* timeline : timelines) timeline->stepToFrame(frameIndex);
}

void ActionTimeline::raiseFrameEvent(Frame* frame) {
    if (!_frameEventListener) return;
    const auto listener = _frameEventListener;
    listener(frame);
}

}  // namespace studio::timeline
