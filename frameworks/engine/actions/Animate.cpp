/*
 * Maps the action's progress to a frame of an Animation and sets it on a Sprite. setAnimation lays
 * out the start times, startWithTarget resets the position, and update moves _nextFrame forward
 * through them, so both must have run before update. stop puts back the frame that startWithTarget
 * kept, if there is one.
 */
#include "actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "actions/Animation.h"
#include "core/Log.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace ge {

Animate* Animate::create(Animation* animation) {
    if (!animation || animation->getFrames().empty()) {
        log("ge: Animate::create: %s", animation ? "the animation has no frames" : "no animation");
        return nullptr;
    }
    return createWith<Animate>(&Animate::initWithAnimation, animation);
}

Animate::~Animate() = default;

bool Animate::initWithAnimation(Animation* animation) {
    const float oneLoop = animation->getDuration();
    // The action spans all loops: 0.5 seconds in 3 loops make 1.5.
    ActionInterval::initWithDuration(oneLoop * static_cast<float>(animation->getLoops()));
    setAnimation(animation);
    return true;
}

void Animate::setAnimation(Animation* animation) {
    if (!animation) {
        log("ge: Animate::setAnimation: no animation");
        return;
    }
    // Setting the same object again returns early, so the start times aren't laid out anew for
    // frames added to it since.
    if (animation == _animation) return;
    _animation = animation;

    // Where each frame starts within a loop, from the units before it. With
    // no units at all the frames share the loop evenly.
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // Delay units of 1, 2 and 1 total 4 and give the starts 0, 0.25 and 0.75.
    float total = 0.0f;
    for (AnimationFrame* frame : frames) total += frame->getDelayUnits();
    _splitTimes.clear();
    float before = 0.0f;
    for (size_t i = 0; i < frames.size(); ++i) {
        const float start = total > 0.0f ? before / total : static_cast<float>(i) / static_cast<float>(frames.size());
        _splitTimes.push_back(start);
        before += frames.at(i)->getDelayUnits();
    }
}

Animate* Animate::clone() const { return create(_animation ? _animation->clone() : nullptr); }

Animate* Animate::reverse() const {
    if (!_animation) return nullptr;
    Vector<AnimationFrame*> frames;
    const Vector<AnimationFrame*>& forward = _animation->getFrames();
    for (size_t i = forward.size(); i-- > 0;) frames.pushBack(forward.at(i)->clone());
    Animation* backwards = Animation::create(frames, _animation->getDelayPerUnit(), _animation->getLoops());
    backwards->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(backwards);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _originalFrame = nullptr;
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (target && !sprite) log("ge: Animate: the target is not a sprite");
    if (sprite && _animation && _animation->getRestoreOriginalFrame()) {
        _originalFrame = sprite->getSpriteFrame();
    }
    _nextFrame = 0;
    _currentFrameIndex = -1;
    _executedLoops = 0;
}

void Animate::stop() {
    // Done before the base class's stop because it still reads _target.
    if (_originalFrame) {
        if (auto* sprite = dynamic_cast<Sprite*>(_target.get())) sprite->setSpriteFrame(_originalFrame.get());
        _originalFrame = nullptr;
    }
    ActionInterval::stop();
}

void Animate::update(float time) {
    auto* sprite = dynamic_cast<Sprite*>(_target.get());
    if (!sprite || !_animation) return;

    // Progress within the current loop; a new loop starts from frame 0.
    if (time < 1.0f) {
        time *= static_cast<float>(_animation->getLoops());
        const auto loop = static_cast<unsigned int>(time);
        if (loop > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        time = std::fmod(time, 1.0f);
    }

    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    // The smaller size keeps both lookups in range if frames were added after the layout.
    const int count = static_cast<int>(std::min(frames.size(), _splitTimes.size()));
    // Starts after the last frame shown, so a frame isn't set twice in a loop. A long time step
    // passes through several frames and ends on the latest one due.
    for (int i = _nextFrame; i < count; ++i) {
        if (_splitTimes[static_cast<size_t>(i)] > time) break;
        // An entry without a sprite frame leaves the previous image up but still counts as shown.
        if (SpriteFrame* frame = frames.at(static_cast<size_t>(i))->getSpriteFrame()) sprite->setSpriteFrame(frame);
        _currentFrameIndex = i;
        _nextFrame = i + 1;
    }
}

}  // namespace ge
