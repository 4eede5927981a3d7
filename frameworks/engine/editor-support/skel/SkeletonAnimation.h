#pragma once
// The skeleton renderer with an animation state: every frame it advances
// the state, applies it to the skeleton and recomputes the world
// transforms, and it turns the state's notifications into calls of four
// listeners.
#include <functional>
#include <string>

#include "editor-support/skel/AnimationState.h"
#include "editor-support/skel/SkeletonRenderer.h"

namespace skel {

using StartListener = std::function<void(int trackIndex)>;
using EndListener = std::function<void(int trackIndex)>;
using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
using EventListener = std::function<void(int trackIndex, skEvent* event)>;

// Listeners for one track entry alone (an entry's rendererObject).
struct TrackEntryListeners {
    StartListener startListener;
    EndListener endListener;
    CompleteListener completeListener;
    EventListener eventListener;
};

class SkeletonAnimation : public SkeletonRenderer {
public:
    // Null, with a log line, when either file cannot be read.
    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                             float scale = 1);
    ~SkeletonAnimation() override;

    void update(float delta) override;

    // Nothing when either animation is not found.
    void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    // The new track entry; null (logged, the track unchanged) when the
    // skeleton has no animation of that name or the track index is out of
    // range.
    skTrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    skTrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    void clearTracks();
    void clearTrack(int trackIndex = 0);

    // Each replaces the previous listener of its kind; an empty one clears it.
    void setStartListener(const StartListener& listener) { _startListener = listener; }
    void setEndListener(const EndListener& listener) { _endListener = listener; }
    void setCompleteListener(const CompleteListener& listener) { _completeListener = listener; }
    void setEventListener(const EventListener& listener) { _eventListener = listener; }

    skAnimationState* getState() const { return _state; }

    virtual void onAnimationStateEvent(int trackIndex, int type, skEvent* event, int loopCount);
    virtual void onTrackEntryEvent(int trackIndex, int type, skEvent* event, int loopCount);

protected:
    friend struct ge::CreateAccess;
    SkeletonAnimation() = default;
    bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) override;

private:
    // The animation of that name for a track; null (logged) when the
    // skeleton lacks it or the track is out of range.
    skAnimation* findAnimationForTrack(int trackIndex, const std::string& name) const;

    skAnimationState* _state = nullptr;
    bool _ownsAnimationStateData = true;
    StartListener _startListener;
    EndListener _endListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
};

}  // namespace skel
