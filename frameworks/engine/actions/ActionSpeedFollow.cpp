/*
 * Runs an interval action at a changed pace, or shifts one node so that another stays in the
 * middle of the window. Speed passes start, stop and the done check to its inner action and scales
 * the time of each step. Follow works out its limits once at creation, then places its target anew
 * in each step until the followed node stops running.
 */
#include "actions/ActionSpeedFollow.h"

#include <algorithm>

#include "actions/ActionInterval.h"
#include "core/Director.h"
#include "core/Log.h"
#include "scene/Node.h"

namespace ge {

// --- Speed ---

Speed* Speed::create(ActionInterval* action, float speed) {
    if (!action) {
        log("ge: Speed: the action must not be null");
        return nullptr;
    }
    return createWith<Speed>([&](Speed* wrapper) {
        wrapper->_speed = speed;
        return wrapper->holdInner(wrapper->_innerAction, action, "Speed");
    });
}

Speed::~Speed() = default;

void Speed::setInnerAction(ActionInterval* action) { holdInner(_innerAction, action, "Speed::setInnerAction"); }

void Speed::collectInnerActions(std::vector<const Action*>& out) const { out.push_back(_innerAction.get()); }

Speed* Speed::clone() const {
    // The inner action is cloned as well, so that two wrappers do not drive one running action.
    ActionInterval* inner = _innerAction->clone();
    return inner ? create(inner, _speed) : nullptr;
}

Speed* Speed::reverse() const {
    ActionInterval* inner = _innerAction->reverse();
    // Absolute actions such as MoveTo return null from reverse, and that null is passed on.
    return inner ? create(inner, _speed) : nullptr;
}

bool Speed::isDone() const { return _innerAction->isDone(); }

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Speed::stop() {
    _innerAction->stop();
    Action::stop();
}

// The factor is read at each step, so setSpeed acts on a running action: at 2, a dt of 0.1 becomes
// 0.2.
void Speed::step(float dt) { stepHeld(_innerAction.get(), dt * _speed); }

// --- Follow ---

Follow* Follow::create(Node* followedNode, const Rect& rect) {
    return createWith<Follow>(&Follow::initWithTarget, followedNode, rect);
}

Follow::~Follow() = default;

bool Follow::initWithTarget(Node* followedNode, const Rect& rect) {
    if (!followedNode) {
        log("ge: Follow: the followed node must not be null");
        return false;
    }
    _followedNode = followedNode;
    _worldRect = rect;
    _boundarySet = !rect.equals(Rect::ZERO);
    _boundaryFullyCovered = false;

    Size window = Director::getInstance()->getWinSize();
    _halfScreenSize = Vec2(window.width / 2.0f, window.height / 2.0f);
    if (_boundarySet) {
        // Target positions that keep the window inside the world rectangle.
        _leftBoundary = window.width - (rect.origin.x + rect.size.width);
        // For a window 800 wide and a world from 0 to 2000, the target's x may run from -1200 to
        // 0.
        _rightBoundary = -rect.origin.x;
        _topBoundary = -rect.origin.y;
        _bottomBoundary = window.height - (rect.origin.y + rect.size.height);
        // A world smaller than the window: stay centred on it.
        if (_rightBoundary < _leftBoundary) _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) / 2.0f;
        // This also keeps the lower limit from exceeding the upper one, which std::clamp in step
        // requires.
        if (_topBoundary < _bottomBoundary) _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) / 2.0f;
        _boundaryFullyCovered = _topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary;
    }
    return true;
}

Follow* Follow::clone() const { return create(_followedNode.get(), _worldRect); }
Follow* Follow::reverse() const { return clone(); }

bool Follow::isDone() const { return !_followedNode->isRunning(); }

void Follow::stop() { Action::stop(); }

void Follow::step(float dt) {
    if (!_target) return;
    // With half a window of 400 and the node at x 1000, the target goes to -600.
    Vec2 wanted = _halfScreenSize - _followedNode->getPosition();
    if (!_boundarySet) {
        _target->setPosition(wanted);
        return;
    }
    _target->setPosition(std::clamp(wanted.x, _leftBoundary, _rightBoundary),
                         std::clamp(wanted.y, _bottomBoundary, _topBoundary));
}

}  // namespace ge
