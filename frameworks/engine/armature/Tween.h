#pragma once
// The per-bone part of armature playback: given the bone's track of the
// current movement it finds the pair of key frames around the play head,
// eases between them, writes the values into the bone's tween data, and on
// reaching a key frame switches the bone's display, z order and blend
// function, starts movements of a nested armature and reports the frame's
// event to the player. Main thread only.
#include "armature/ArmatureData.h"
#include "armature/ProcessBase.h"
#include "core/RefPtr.h"
#include "core/WeakRef.h"

namespace studio {

class ArmatureAnimation;
class Bone;

class Tween : public ProcessBase {
public:
    static Tween* create(Bone* bone);
    Tween() = default;
    ~Tween() override;

    virtual bool init(Bone* bone);
    // Starts the track after a transition of `transitionFrames` from the
    // bone's current pose. A null or empty track is refused.
    virtual void play(MovementBoneData* track, int transitionFrames, int tweenFrames, int loop, int easing);
    using ProcessBase::play;
    // Jumps to the frame (clamped to the track) and plays on from there.
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    virtual void setTrack(MovementBoneData* track) { _track = track; }
    virtual MovementBoneData* getTrack() const { return _track; }

    void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    ArmatureAnimation* getAnimation() const { return _animation; }

    // The bone is going away: the tween forgets it.
    void detachBone();

protected:
    void handleProgress() override;
    // The eased progress within the span around `progress`; moves to a new
    // span (queueing the events of the key frames passed) when needed.
    virtual float updateSpan(float progress);
    virtual void setSpan(FrameData* from, FrameData* to, bool limit);
    // Writes fromFrame + progress × delta into the target (the tween data
    // when null) and returns it.
    virtual FrameData* applyTween(float progress, FrameData* target);
    virtual void applyColorTween(float progress, FrameData* target);
    virtual void enterKeyFrame(FrameData* keyFrame);

private:
    void resetSpan();
    FrameData* frameAt(int index) const;

    MovementBoneData* _track = nullptr;  // not retained: held by the animation record
    FrameData* _tweenData = nullptr;     // the bone's
    ge::RefPtr<FrameData> _fromFrame;
    ge::RefPtr<FrameData> _delta;
    ge::WeakRef<Bone> _bone;
    int _frameEasing = 0;
    int _spanFrames = 0;
    int _spanStart = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    ge::WeakRef<ArmatureAnimation> _animation;  // not retained
    bool _pastLastFrame = false;
};

}  // namespace studio
