/*
 * Moves the percentage of a progress timer in a straight line over the run of an action. The start
 * looks for the timer behind the target and keeps it in _timer; update writes through it and does
 * nothing if there is none. ProgressTo takes its first value from the timer at each start, while
 * ProgressFromTo is given both ends at creation.
 */
#include "actions/ActionProgressTimer.h"

#include "core/Log.h"
#include "scene/ProgressTimer.h"

namespace ge {

namespace {

ProgressTimer* timerTarget(Node* target, const char* who) {
    // A null target is passed over silently; the log is for nodes of the wrong type.
    if (!target) return nullptr;
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    if (!timer) log("ge: %s: the target is not a progress timer", who);
    return timer;
}

}  // namespace

ProgressTo* ProgressTo::create(float duration, float percent) {
    return createWith<ProgressTo>([&](ProgressTo* action) {
        const bool made = action->initWithDuration(duration);
        action->_to = percent;
        return made;
    });
}

ProgressTo* ProgressTo::clone() const { return create(_duration, _to); }

ProgressTo* ProgressTo::reverse() const {
    log("ge: ProgressTo::reverse: an absolute change cannot be reversed");
    return nullptr;
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _timer = timerTarget(target, "ProgressTo");
    _from = _timer ? _timer->getPercentage() : 0.0f;
}

void ProgressTo::update(float time) {
    if (_timer && _target) _timer->setPercentage(_from + (_to - _from) * time);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    return createWith<ProgressFromTo>([&](ProgressFromTo* action) {
        const bool made = action->initWithDuration(duration);
        action->_from = fromPercentage;
        action->_to = toPercentage;
        return made;
    });
}

ProgressFromTo* ProgressFromTo::clone() const { return create(_duration, _from, _to); }

// Swapping the ends is enough, as neither depends on the timer's state.
ProgressFromTo* ProgressFromTo::reverse() const { return create(_duration, _to, _from); }

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _timer = timerTarget(target, "ProgressFromTo");
}

void ProgressFromTo::update(float time) {
    // The timer's own percentage is ignored: from 20 to 80, time 0 sets 20 and time 0.5 sets 50.
    if (_timer && _target) _timer->setPercentage(_from + (_to - _from) * time);
}

}  // namespace ge
