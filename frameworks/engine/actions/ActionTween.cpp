/*
 * Turns the progress of an interval into a float and passes it with the key to the target.
 * startWithTarget must come first, as it looks up the delegate that update calls.
 */
#include "actions/ActionTween.h"

#include "core/Log.h"
#include "scene/Node.h"

namespace ge {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to) {
    return createWith<ActionTween>([&](ActionTween* tween) {
        const bool made = tween->initWithDuration(duration);
        tween->_key = key;
        tween->_from = from;
        tween->_to = to;
        return made;
    });
}

ActionTween* ActionTween::clone() const { return create(_duration, _key, _from, _to); }

ActionTween* ActionTween::reverse() const { return create(_duration, _key, _to, _from); }

void ActionTween::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Null for a target of another type, which also clears the delegate of an earlier run.
    _delegate = dynamic_cast<ActionTweenDelegate*>(target);
    if (target && !_delegate) log("ge: ActionTween: the target does not take tween values");
}

void ActionTween::update(float time) {
    if (!_delegate || !_target) return;
    // Exact at both ends.
    const float value = time >= 1.0f ? _to : _from + (_to - _from) * time;
    _delegate->updateTweenAction(value, _key);
}

}  // namespace ge
