#include "actions/ActionInterval.h"

#include <algorithm>
#include <cfloat>

namespace ge {

bool ActionInterval::initWithDuration(float duration) {
    _duration = duration == 0.0f ? FLT_EPSILON : duration;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const { return _elapsed >= _duration; }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    float progress = _elapsed / std::max(_duration, FLT_EPSILON);
    update(std::clamp(progress, 0.0f, 1.0f));
}

}  // namespace ge
