#include "editor-support/skel/SkeletonAnimation.h"

#include <cmath>

#include "core/Log.h"
#include "core/RefPtr.h"

namespace skel {
namespace {

void forwardNotification(skAnimationState* state, int trackIndex, int type, skEvent* event, int loopCount) {
    static_cast<SkeletonAnimation*>(state->rendererObject)->onAnimationStateEvent(trackIndex, type, event, loopCount);
}

void disposeTrackEntry(skTrackEntry* entry) {
    delete static_cast<TrackEntryListeners*>(entry->rendererObject);
    entry->rendererObject = nullptr;
    _skTrackEntry_dispose(entry);
}

void dispatch(const StartListener& start, const EndListener& end, const CompleteListener& complete,
              const EventListener& event, int trackIndex, int type, skEvent* skelEvent, int loopCount) {
    // Copies: a listener may replace itself while it runs.
    switch (type) {
        case SK_ANIMATION_START:
            if (StartListener copy = start) copy(trackIndex);
            break;
        case SK_ANIMATION_END:
            if (EndListener copy = end) copy(trackIndex);
            break;
        case SK_ANIMATION_COMPLETE:
            if (CompleteListener copy = complete) copy(trackIndex, loopCount);
            break;
        case SK_ANIMATION_EVENT:
            if (EventListener copy = event) copy(trackIndex, skelEvent);
            break;
        default: break;
    }
}

}  // namespace

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                     float scale) {
    return ge::createWith<SkeletonAnimation>(&SkeletonAnimation::initWithFile, skeletonDataFile, atlasFile, scale);
}

bool SkeletonAnimation::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    if (!SkeletonRenderer::initWithFile(skeletonDataFile, atlasFile, scale)) return false;
    _ownsAnimationStateData = true;
    _state = skAnimationState_create(skAnimationStateData_create(_skeleton->data));
    _state->rendererObject = this;
    _state->listener = forwardNotification;
    _state->disposeTrackEntry = disposeTrackEntry;
    return true;
}

SkeletonAnimation::~SkeletonAnimation() {
    if (_state) {
        // Entries are disposed with the state; their notifications must not
        // reach this node any more.
        _state->listener = nullptr;
        skAnimationStateData* data = _state->data;
        skAnimationState_dispose(_state);
        if (_ownsAnimationStateData) skAnimationStateData_dispose(data);
    }
}

void SkeletonAnimation::update(float delta) {
    if (!_state) return;
    // A listener may release the last reference to this node.
    ge::RefPtr<SkeletonAnimation> keepAlive(this);
    SkeletonRenderer::update(delta);
    delta *= _timeScale;
    skAnimationState_update(_state, delta);
    skAnimationState_apply(_state, _skeleton);
    skSkeleton_updateWorldTransform(_skeleton);
}

void SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration) {
    if (_state) skAnimationStateData_setMixByName(_state->data, fromAnimation.c_str(), toAnimation.c_str(), duration);
}

skAnimation* SkeletonAnimation::findAnimationForTrack(int trackIndex, const std::string& name) const {
    if (!_state) return nullptr;
    skAnimation* animation = skSkeletonData_findAnimation(_skeleton->data, name.c_str());
    if (!animation) {
        ge::log("Skel: Animation not found: %s", name.c_str());
        return nullptr;
    }
    if (trackIndex < 0 || trackIndex >= kMaxTracks) {
        ge::log("Skel: track %d is out of range (0 to %d)", trackIndex, kMaxTracks - 1);
        return nullptr;
    }
    return animation;
}

skTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    skAnimation* animation = findAnimationForTrack(trackIndex, name);
    if (!animation) return nullptr;
    ge::RefPtr<SkeletonAnimation> keepAlive(this);
    return skAnimationState_setAnimation(_state, trackIndex, animation, loop);
}

skTrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    if (!std::isfinite(delay)) {
        ge::log("Skel: the delay %f of %s is not a finite number", static_cast<double>(delay), name.c_str());
        return nullptr;
    }
    skAnimation* animation = findAnimationForTrack(trackIndex, name);
    if (!animation) return nullptr;
    return skAnimationState_addAnimation(_state, trackIndex, animation, loop, delay);
}

void SkeletonAnimation::clearTracks() {
    if (!_state) return;
    ge::RefPtr<SkeletonAnimation> keepAlive(this);
    skAnimationState_clearTracks(_state);
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    if (!_state) return;
    ge::RefPtr<SkeletonAnimation> keepAlive(this);
    skAnimationState_clearTrack(_state, trackIndex);
}

void SkeletonAnimation::onAnimationStateEvent(int trackIndex, int type, skEvent* event, int loopCount) {
    dispatch(_startListener, _endListener, _completeListener, _eventListener, trackIndex, type, event, loopCount);
}

void SkeletonAnimation::onTrackEntryEvent(int trackIndex, int type, skEvent* event, int loopCount) {
    skTrackEntry* entry = _state ? skAnimationState_getCurrent(_state, trackIndex) : nullptr;
    if (!entry || !entry->rendererObject || type >= 4) return;
    // A copy: the entry (and its listeners) may go while one runs.
    TrackEntryListeners listeners = *static_cast<TrackEntryListeners*>(entry->rendererObject);
    dispatch(listeners.startListener, listeners.endListener, listeners.completeListener, listeners.eventListener,
             trackIndex, type, event, loopCount);
}

}  // namespace skel
