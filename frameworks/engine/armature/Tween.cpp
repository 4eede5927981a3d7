/*
 * Drives one bone through its key frame track. Each clock step reaches handleProgress, which
 * settles the playback stage; in the main stage updateSpan then finds the surrounding key frames
 * and setSpan loads the start pose and the difference that applyTween mixes into the bone's tween
 * data. That record belongs to the bone and is also the start pose when a new movement blends in.
 * Entering a key frame can change the display and so release the bone, which is why the weak bone
 * pointer is tested again after such calls.
 */
#include "armature/Tween.h"

#include <cmath>

#include "actions/ActionEase.h"
#include "armature/Armature.h"
#include "armature/ArmatureAnimation.h"
#include "armature/Bone.h"
#include "armature/TransformUtil.h"
#include "core/Log.h"

namespace studio {

Tween* Tween::create(Bone* bone) {
    auto* tween = new Tween();
    if (!tween->init(bone)) {
        delete tween;
        return nullptr;
    }
    tween->autorelease();
    return tween;
}

Tween::~Tween() = default;

bool Tween::init(Bone* bone) {
    if (!bone) return false;
    _fromFrame = ge::RefPtr<FrameData>::adopt(new FrameData());
    _delta = ge::RefPtr<FrameData>::adopt(new FrameData());
    _bone = bone;
    _tweenData = bone->getTweenData();
    // A negative display index marks a record without a pose to blend from; setSpan then uses the
    // other frame if that one has a display.
    if (_tweenData) _tweenData->displayIndex = -1;
    _animation = bone->getArmature() ? bone->getArmature()->getAnimation() : nullptr;
    return true;
}

void Tween::detachBone() {
    _bone = nullptr;
    _tweenData = nullptr;
    _track = nullptr;
    _animation = nullptr;
    // Marking the process complete makes update return early from now on.
    ProcessBase::stop();
}

FrameData* Tween::frameAt(int index) const { return _track ? _track->getFrameData(index) : nullptr; }

void Tween::resetSpan() {
    _spanFrames = 0;
    _spanStart = 0;
    _fromIndex = 0;
    _toIndex = 0;
}

void Tween::play(MovementBoneData* track, int transitionFrames, int tweenFrames, int loop, int easing) {
    if (!_bone || !_tweenData || !track || track->frames.empty()) {
        ge::log("studio: Tween::play needs a bone and a track with key frames");
        return;
    }
    ProcessBase::play(transitionFrames, tweenFrames, loop, easing);
    _loopState = loop != 0 ? EnterLoop : EnterOnce;
    resetSpan();
    _pastLastFrame = false;

    // Kept for the comparison below: replaying the same track starts from its first key frame
    // instead of blending from the current pose.
    MovementBoneData* previous = _track;
    setTrack(track);
    _durationFrames = static_cast<int>(track->duration);

    FrameData* first = track->frames.at(0);
    _tweenData->displayIndex = first->displayIndex;
    Armature* armature = _bone->getArmature();
    if (armature && armature->getArmatureData() && armature->getArmatureData()->version >= 0.3f && _bone->getBoneData()) {
        // The pose becomes relative to the bone's own data. Scales are subtracted too, so 1 is
        // added back to make an unchanged scale neutral: 2 against a bone scale of 1.5 gives 1.5.
        TransformUtil::subtractValues(*_tweenData, *_bone->getBoneData());
        _tweenData->scaleX += 1.0f;
        _tweenData->scaleY += 1.0f;
    }

    // A track without length has one pose to reach: blend to it over the transition, or start on
    // it when there is none.
    if (_durationFrames == 0) {
        _loopState = SingleFrame;
        setSpan(transitionFrames == 0 ? first : _tweenData, first, true);
        _frameEasing = 0;
    } else if (track->frames.size() > 1) {
        _tweenFrames = static_cast<int>(track->scale * static_cast<float>(tweenFrames));
        if (loop != 0 && track->delay != 0.0f) {
            // A delayed loop starts partway through, at 0.75 for a delay of 0.25, so the
            // transition must aim at the pose there. `_delta` serves as scratch space for that
            // pose before setSpan turns it into the difference.
            const float p = updateSpan(1.0f - track->delay);
            setSpan(_tweenData, applyTween(p, _delta.get()), true);
        } else if (track == previous || transitionFrames == 0) {
            setSpan(first, first, true);
        } else {
            setSpan(_tweenData, first, true);
        }
    }
    if (!_bone) return;  // a key frame's display change let go of the bone
    applyTween(0.0f, nullptr);
}

void Tween::gotoAndPlay(int frameIndex) {
    // This has to come first: it makes the main stage's length current, and the frame time below
    // is scaled by it. Frame 5 of a 21-frame track gives progress 0.25, or frame time 10 in a
    // stage of 40.
    seekFrame(frameIndex);
    resetSpan();
    _playing = true;
    _complete = false;
    _paused = false;
    // A track of one frame has no span to seek in.
    _progress = _durationFrames > 1 ? static_cast<float>(frameIndex) / static_cast<float>(_durationFrames - 1) : 0.0f;
    _frameTime = static_cast<float>(_stageFrames) * _progress;
}

void Tween::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    // Pausing comes last because gotoAndPlay clears the paused flag.
    pause();
}

void Tween::handleProgress() {
    if (!_bone || !_track || _track->frames.empty()) return;
    float p = _progress;
    enum class Next { Transition, Span, Apply } next = Next::Transition;
    bool decided = false;
    if (p >= 1.0f) {
        switch (_loopState) {
        case SingleFrame:
            _progress = 1.0f;
            _complete = true;
            _playing = false;
            p = 1.0f;
            next = Next::Apply;
            decided = true;
            break;
        case EnterOnce:
            _loopState = Once;
            if (_tweenFrames >= 1) {
                // Time beyond the transition carries into the main stage, rescaled to its length.
                // Progress 1.5 of a 10-frame transition is 5 frames over, which is 0.25 of a
                // 20-frame main stage. If the excess covers the whole main stage, or that stage
                // has no length, the case falls through and playback completes.
                p = (p - 1.0f) * static_cast<float>(_stageFrames) / static_cast<float>(_tweenFrames);
                _progress = p;
                if (p < 1.0f) {
                    _stageFrames = _tweenFrames;
                    _frameTime = p * static_cast<float>(_tweenFrames);
                    resetSpan();
                    break;
                }
            }
            [[fallthrough]];
        case Once:
            _progress = 1.0f;
            _complete = true;
            _playing = false;
            p = 1.0f;
            next = Next::Span;
            decided = true;
            break;
        case EnterLoop:
            _loopState = Looping;
            _stageFrames = _tweenFrames > 1 ? _tweenFrames : 1;
            // A loop drops the overshoot and starts at its delay point, the pose that play aimed
            // the transition at.
            if (_track->delay != 0.0f) {
                _frameTime = (1.0f - _track->delay) * static_cast<float>(_stageFrames);
                p = _progress = _frameTime / static_cast<float>(_stageFrames);
            } else {
                _progress = _frameTime = p = 0.0f;
            }
            resetSpan();
            break;
        default:
            // The progress stays at 1 or more for this step, so without a delay updateSpan can
            // still reach the last key frame and queue its event. The next step continues from the
            // wrapped frame time.
            _frameTime = _stageFrames > 0 ? std::fmod(_frameTime, static_cast<float>(_stageFrames)) : 0.0f;
            break;
        }
    }
    if (!decided) {
        // Negative states are still heading for a single pose, so the span set by play is applied
        // directly without a key frame search.
        if (_loopState < 0) {
            if (p < 1.0f) {
                // The transition eases out from the pose the bone had.
                p = static_cast<float>(std::sin(static_cast<double>(p) * 1.5707963267948966));
                _progress = p;
            }
            next = Next::Apply;
        } else {
            next = Next::Span;
        }
    }
    if (next == Next::Span) {
        p = updateSpan(p);
        if (!_bone) return;
    }
    // Under kNoTweenEasing the pose is not rewritten during the span.
    if (_frameEasing != kNoTweenEasing) applyTween(p, nullptr);
}

float Tween::updateSpan(float p) {
    if (!_track || _track->frames.empty() || !_bone) return _progress;
    if (p > 1.0f && _track->delay != 0.0f) p = std::fmod(p, 1.0f);
    const float played = p * static_cast<float>(_durationFrames - 1);

    // The current span is kept while the play head is inside it, its end excluded. After resetSpan
    // the length is 0, so the next call always searches.
    if (played < static_cast<float>(_spanStart) || played >= static_cast<float>(_spanStart + _spanFrames)) {
        FrameData* first = _track->frames.at(0);
        // Ahead of the first key frame its pose is simply held.
        if (played < static_cast<float>(first->frameIndex)) {
            setSpan(first, first, true);
            return _progress;
        }
        const int lastIndex = static_cast<int>(_track->frames.size()) - 1;
        FrameData* last = _track->frames.at(static_cast<size_t>(lastIndex));
        if (played >= static_cast<float>(last->frameIndex)) {
            // The first step past the last key frame still runs the search, so that frame is
            // entered and its event queued; later steps just hold it.
            if (_pastLastFrame) {
                setSpan(last, last, true);
                return _progress;
            }
            _pastLastFrame = true;
        } else {
            _pastLastFrame = false;
        }

        FrameData* from = nullptr;
        FrameData* to = nullptr;
        // Each pass visits one key frame; a track can be walked at most once
        // around before the play head's span is found.
        for (int guard = 0; guard <= lastIndex + 1; ++guard) {
            // The search resumes at the end of the old span, so events of skipped key frames are
            // queued in order. With keys at 0, 5, 10 and 15, a jump from the first span to 12
            // visits 5, then stops at 10 with a progress of (12 - 10) / 5 = 0.4.
            _fromIndex = (_toIndex >= 0 && _toIndex <= lastIndex) ? _toIndex : 0;
            from = _track->frames.at(static_cast<size_t>(_fromIndex));
            _spanStart = from->frameIndex;
            _toIndex = _fromIndex + 1 > lastIndex ? 0 : _fromIndex + 1;
            to = _track->frames.at(static_cast<size_t>(_toIndex));
            if (!from->eventName.empty() && _animation && !_animation->isSuppressingFrameEvents()) {
                _animation->queueFrameEvent(_bone, from->eventName, from->frameIndex, static_cast<int>(played));
            }
            // After the last key frame `to` wraps to the first, where the range test cannot match;
            // `_pastLastFrame` ends the search there.
            if (played == static_cast<float>(from->frameIndex) || (_pastLastFrame && _fromIndex == lastIndex) ||
                (played >= static_cast<float>(from->frameIndex) && played < static_cast<float>(to->frameIndex))) {
                break;
            }
        }
        _spanFrames = to->frameIndex - from->frameIndex;
        _frameEasing = from->easing;
        setSpan(from, to, false);
        if (!_bone) return _progress;
    }

    float q = _spanFrames != 0 ? (played - static_cast<float>(_spanStart)) / static_cast<float>(_spanFrames) : 0.0f;
    // A key frame without its own easing uses the one given to play.
    const int kind = _frameEasing != 0 ? _frameEasing : _easing;
    if (kind != 0 && kind != kNoTweenEasing && !_pastLastFrame) {
        // The custom curve reads four control values; a file may give fewer.
        const float* params = _fromFrame->easingParamCount >= 4 ? _fromFrame->easingParams.get() : nullptr;
        q = ge::easingCurveValue(kind, params, q);
    }
    return q;
}

void Tween::setSpan(FrameData* from, FrameData* to, bool limit) {
    if (!from || !to || !_tweenData) return;
    // When only one of the frames has a display, its pose is used for the start, and `to` is
    // differenced with itself rather than with a frame that shows nothing.
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        _fromFrame->copy(to);
        _delta->computeDifference(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        _fromFrame->copy(from);
        _delta->computeDifference(to, to, limit);
    } else {
        _fromFrame->copy(from);
        _delta->computeDifference(from, to, limit);
    }
    if (!from->tweened) {
        _tweenData->copy(from);
        // The flag must stay set because play can pass this record as `from`, and applyTween holds
        // an untweened start frame at its first pose.
        _tweenData->tweened = true;
    }
    // Last, since the display change may release the bone.
    enterKeyFrame(from);
}

FrameData* Tween::applyTween(float p, FrameData* target) {
    if (!target) target = _tweenData;
    if (!target || !_bone) return target;
    // An untweened start frame holds its pose for the whole span. Otherwise x 10 with a difference
    // of 20 gives 15 at progress 0.25.
    const float t = _fromFrame->tweened ? p : 0.0f;
    target->x = _fromFrame->x + t * _delta->x;
    target->y = _fromFrame->y + t * _delta->y;
    target->skewX = _fromFrame->skewX + t * _delta->skewX;
    target->skewY = _fromFrame->skewY + t * _delta->skewY;
    target->scaleX = _fromFrame->scaleX + t * _delta->scaleX;
    target->scaleY = _fromFrame->scaleY + t * _delta->scaleY;
    _bone->setTransformDirty(true);
    if (_delta->hasColor) applyColorTween(t, target);
    return target;
}

void Tween::applyColorTween(float t, FrameData* target) {
    // Channels are mixed as floats and truncated: 0 with a difference of 255 gives 127 at half
    // way.
    target->a = static_cast<int>(static_cast<float>(_fromFrame->a) + t * static_cast<float>(_delta->a));
    target->r = static_cast<int>(static_cast<float>(_fromFrame->r) + t * static_cast<float>(_delta->r));
    target->g = static_cast<int>(static_cast<float>(_fromFrame->g) + t * static_cast<float>(_delta->g));
    target->b = static_cast<int>(static_cast<float>(_fromFrame->b) + t * static_cast<float>(_delta->b));
    if (_bone) _bone->updateColor();
}

void Tween::enterKeyFrame(FrameData* keyFrame) {
    if (!keyFrame || !_bone) return;
    // The bone outlives this step even if a display change lets it go.
    ge::RefPtr<Bone> bone(_bone);
    DisplayManager* displays = bone->getDisplayManager();
    // A display forced on the bone is not overridden by key frames.
    if (displays && !displays->isForceChangeDisplay()) displays->changeDisplayWithIndex(keyFrame->displayIndex, false);
    if (_tweenData) _tweenData->zOrder = keyFrame->zOrder;
    bone->updateZOrder();
    bone->setBlendFunc(ge::BlendFunc{keyFrame->blendFunc.src, keyFrame->blendFunc.dst});
    Armature* child = bone->getChildArmature();
    // A key frame that names no movement leaves the nested armature's playback alone.
    if (child && !keyFrame->movementName.empty() && child->getAnimation()) {
        child->getAnimation()->play(keyFrame->movementName, -1, -1);
    }
}

}  // namespace studio
