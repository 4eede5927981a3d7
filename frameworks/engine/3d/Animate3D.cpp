/*
 * Plays an animation's curves on a sprite's bones as a timed action and cross-fades two animates
 * on one sprite. startWithTarget binds bones to curves and uses the three static maps, keyed by
 * sprite, to decide whether this animate runs at once or fades in over the one already running.
 * step scales time by the speed, and update turns the action's 0 to 1 progress into a fade weight
 * and a curve position, then writes the bound bones. The maps hold plain pointers, so entries must
 * be taken out before an animate or a sprite is gone.
 */
#include "3d/Animate3D.h"

#include <cmath>

#include "3d/Skeleton3D.h"
#include "3d/Sprite3D.h"
#include "core/Log.h"

namespace ge {

const float Animate3D::transitionTime = 0.1f;
std::unordered_map<Sprite3D*, Animate3D*> Animate3D::fadingInAnimates;
std::unordered_map<Sprite3D*, Animate3D*> Animate3D::fadingOutAnimates;
std::unordered_map<Sprite3D*, Animate3D*> Animate3D::runningAnimates;

namespace {

void eraseEveryEntryOf(std::unordered_map<Sprite3D*, Animate3D*>& map, const Animate3D* animate) {
    for (auto it = map.begin(); it != map.end();) {
        it = it->second == animate ? map.erase(it) : std::next(it);
    }
}

}  // namespace

Animate3D* Animate3D::create(Animation3D* animation) {
    if (!animation) {
        log("ge: Animate3D::create: no animation");
        return nullptr;
    }
    return createWith<Animate3D>(&Animate3D::initWithAnimation, animation);
}

Animate3D* Animate3D::create(Animation3D* animation, float fromTime, float duration) {
    // A range must start within the animation and last a finite, non-negative
    // time: anything else would give a negative or undefined duration.
    const float length = animation ? animation->getDuration() : 0.0f;
    if (animation && (!(fromTime >= 0.0f) || !(duration >= 0.0f) || !std::isfinite(duration) ||
                      (length > 0.0f && !(fromTime <= length)))) {
        log("ge: Animate3D::create: the range from %g for %g does not lie in the animation of %g s; refused",
            static_cast<double>(fromTime), static_cast<double>(duration), static_cast<double>(length));
        return nullptr;
    }
    Animate3D* animate = create(animation);
    if (animate) animate->setRange(fromTime, duration);
    return animate;
}

Animate3D* Animate3D::createWithFrames(Animation3D* animation, int32_t startFrame, int32_t endFrame,
                                       float frameRate) {
    // Written as a negation so that a NaN rate is refused too; a rate of 0 would divide by zero
    // below.
    if (!(frameRate > 0.0f)) {
        log("ge: Animate3D::createWithFrames: the frame rate %g is not positive", static_cast<double>(frameRate));
        return nullptr;
    }
    const float perFrame = 1.0f / frameRate;
    // Frames 15 to 45 at 30 per second give a fromTime of 0.5 and a duration of 1. An endFrame
    // before startFrame gives a negative duration, which create refuses.
    const float fromTime = perFrame * static_cast<float>(startFrame);
    const float duration = perFrame * static_cast<float>(endFrame - startFrame);
    return create(animation, fromTime, duration);
}

bool Animate3D::initWithAnimation(Animation3D* animation) {
    _animation = animation;
    ActionInterval::initWithDuration(animation->getDuration());
    _duration = animation->getDuration();  // a length of 0 stays 0
    return true;
}

void Animate3D::setRange(float fromTime, float duration) {
    const float length = _animation->getDuration();
    const float rest = length - fromTime;
    // Cuts the range at the animation's end. With a length of 4, a start of 3 and a duration of 2,
    // rest is 1, so _start becomes 0.75, _span 0.25 and _duration 1.
    const float d = rest < duration ? rest : duration;
    // An animation of no length has no range to choose: it stays whole.
    if (length > 0.0f) {
        _start = fromTime / length;
        _span = d / length;
        _duration = d;
    }
}

Animate3D::~Animate3D() { removeFromStateMap(); }

void Animate3D::setSpeed(float speed) {
    _absoluteSpeed = std::fabs(speed);
    _playReverse = speed < 0.0f;
}

void Animate3D::setWeight(float weight) { _weight = std::fabs(weight); }

Animate3D* Animate3D::clone() const {
    // A fresh animate on the same animation, given this one's range, speed, direction, weight and
    // elapsed time. The target, the bound bones and the fade state are not copied; startWithTarget
    // sets them up.
    Animate3D* copy = create(_animation.get());
    copy->_elapsed = _elapsed;
    copy->_absoluteSpeed = _absoluteSpeed;
    copy->_weight = _weight;
    copy->_start = _start;
    copy->_span = _span;
    copy->_playReverse = _playReverse;
    copy->_duration = _duration;
    return copy;
}

Animate3D* Animate3D::reverse() const {
    Animate3D* copy = clone();
    copy->_playReverse = !_playReverse;
    return copy;
}

void Animate3D::startWithTarget(Node* target) {
    auto* sprite = dynamic_cast<Sprite3D*>(target);
    ActionInterval::startWithTarget(target);
    _boneCurves.clear();
    if (!sprite || !sprite->getSkeleton()) {
        // Only a 3D sprite with a skeleton can be animated.
        removeFromStateMap();
        _sprite = nullptr;
        log("ge: Animate3D: the target is not a 3D sprite with a skeleton");
        return;
    }
    // On a new sprite the entries under the old one would be left behind. On the same sprite they
    // stay, which lets a restart find itself running below and keep its state and weight.
    if (_sprite != sprite) removeFromStateMap();
    _sprite = sprite;

    Skeleton3D* skeleton = sprite->getSkeleton();
    const auto count = static_cast<unsigned int>(skeleton->getBoneCount());
    for (unsigned int i = 0; i < count; ++i) {
        Bone3D* bone = skeleton->getBoneByIndex(i);
        // Bones are matched by name; a bone the animation has no record for is left out, and
        // update does not touch it.
        if (Animation3D::BoneCurves* curves = _animation->findBoneCurves(bone->getName())) {
            _boneCurves.emplace_back(bone, curves);
        }
    }
    if (_boneCurves.empty()) log("warning: no animation finde for the skeleton");

    auto running = runningAnimates.find(sprite);
    if (running != runningAnimates.end()) {
        if (running->second == this) return;
        Animate3D* other = running->second;
        // The other animate keeps its running entry while it fades out; update replaces that entry
        // once this one reaches full weight.
        fadingOutAnimates[sprite] = other;
        other->_state = Animate3DState::FadeOut;
        other->_weight = 1.0f;
        other->_accumulatedTransitionTime = 0.0f;
        other->_lastTime = 0.0f;
        fadingInAnimates[sprite] = this;
        _accumulatedTransitionTime = 0.0f;
        _lastTime = 0.0f;
        _state = Animate3DState::FadeIn;
        _weight = 0.0f;
    } else {
        runningAnimates[sprite] = this;
        _state = Animate3DState::Running;
        _weight = 1.0f;
    }
}

void Animate3D::stop() {
    removeFromStateMap();
    _sprite = nullptr;
    ActionInterval::stop();
}

// Time is scaled here, so fades, which update measures from progress times _duration, also pass
// faster at a higher speed.
void Animate3D::step(float dt) { ActionInterval::step(dt * _absoluteSpeed); }

void Animate3D::update(float t) {
    if (!_sprite) return;
    // A _lastTime of 0 means there is no earlier progress to measure from, so that update just
    // records t.
    if (_state == Animate3DState::FadeIn && _lastTime > 0.0f) {
        // Progress times _duration is seconds: with a duration of 2, going from 0.10 to 0.12 adds
        // 0.04, which raises the weight by 0.4 at a transition time of 0.1.
        _accumulatedTransitionTime += (t - _lastTime) * _duration;
        _weight = _accumulatedTransitionTime / transitionTime;
        if (_weight >= 1.0f) {
            _accumulatedTransitionTime = transitionTime;
            _weight = 1.0f;
            _state = Animate3DState::Running;
            fadingInAnimates.erase(_sprite);
            runningAnimates[_sprite] = this;
        }
    } else if (_state == Animate3DState::FadeOut && _lastTime > 0.0f) {
        _accumulatedTransitionTime += (t - _lastTime) * _duration;
        _weight = 1.0f - _accumulatedTransitionTime / transitionTime;
        if (_weight <= 0.0f) {
            _accumulatedTransitionTime = transitionTime;
            _weight = 0.0f;
            fadingOutAnimates.erase(_sprite);
        }
    }
    _lastTime = t;

    if (_weight > 0.0f && !_boneCurves.empty()) {
        float u = _playReverse ? 1.0f - t : t;
        // Maps progress into the chosen range, as a fraction of the whole animation. With _start
        // 0.75 and _span 0.25, a t of 0.5 gives 0.875; played in reverse, a t of 0 gives 1.
        u = _start + u * _span;
        float translation[3];
        float rotation[4];
        float scale[3];
        for (const auto& [bone, curves] : _boneCurves) {
            // A pointer stays null where the bone has no such curve, so values left over from the
            // bone before are not passed on.
            const float* t3 = nullptr;
            const float* r4 = nullptr;
            const float* s3 = nullptr;
            if (curves->translation) {
                curves->translation->evaluate(u, translation, CurveEvaluation::Linear);
                t3 = translation;
            }
            if (curves->rotation) {
                curves->rotation->evaluate(u, rotation, CurveEvaluation::QuaternionSlerp);
                r4 = rotation;
            }
            if (curves->scale) {
                curves->scale->evaluate(u, scale, CurveEvaluation::Linear);
                s3 = scale;
            }
            bone->setAnimationValue(t3, r4, s3, this, _weight);
        }
    }
}

void Animate3D::removeFromStateMap() {
    // Every entry that names this animate goes, not only the one of its
    // current state: a faded-out animate can still be its sprite's running
    // entry, and none may outlive it. Entries naming other animates stay.
    eraseEveryEntryOf(fadingInAnimates, this);
    eraseEveryEntryOf(fadingOutAnimates, this);
    eraseEveryEntryOf(runningAnimates, this);
}

void Animate3D::removeSprite(Sprite3D* sprite) {
    fadingInAnimates.erase(sprite);
    fadingOutAnimates.erase(sprite);
    runningAnimates.erase(sprite);
}

}  // namespace ge
