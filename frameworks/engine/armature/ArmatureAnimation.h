#pragma once
// Plays the movements (named clips) of one armature: starts every bone's
// tween on its track, keeps the movement's own frame clock, plays lists of
// movements one after another, and tells listeners when a movement starts,
// completes or completes a loop and when a key frame with an event is
// passed. Events are queued while the armature advances and delivered
// together at the end of the update, frame events first, so listeners see a
// consistent pose. Main thread only.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "armature/ArmatureData.h"
#include "armature/ProcessBase.h"
#include "armature/Tween.h"
#include "core/RefPtr.h"
#include "core/Vector.h"
#include "core/WeakRef.h"

namespace studio {

class Armature;
class Bone;

enum MovementEventType : int {
    Started = 0,
    Completed = 1,
    LoopCompleted = 2,
};

class ArmatureAnimation : public ProcessBase {
public:
    using MovementEventListener = std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameEventListener = std::function<void(Bone*, const std::string&, int, int)>;

    static ArmatureAnimation* create(Armature* armature);
    ArmatureAnimation() = default;
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);

    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const { return _speedScale; }

    // Transition frames -1: the movement's own; loop < 0: the movement's
    // own. A name the animation record does not hold is refused with a log
    // line, as is an index outside its movement names.
    virtual void play(const std::string& movementName, int transitionFrames = -1, int loop = -1);
    virtual void playWithIndex(int index, int transitionFrames = -1, int loop = -1);
    // Plays the movements one after another, each once; `loop` starts the
    // list again after its last name. A list holding an unknown movement is
    // refused, as is an empty list.
    virtual void playWithNames(const std::vector<std::string>& names, int transitionFrames = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& indexes, int transitionFrames = -1, bool loop = true);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;

    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return _animationData.get(); }
    virtual ge::Ref* getUserObject() const { return _userObject.get(); }
    virtual void setUserObject(ge::Ref* object) { _userObject = object; }

    int getMovementCount() const;
    // Empty while nothing plays.
    std::string getCurrentMovementID() const;

    // An empty function removes the listener; queued events then drop.
    void setMovementEventCallFunc(MovementEventListener listener);
    void setFrameEventCallFunc(FrameEventListener listener);
    void queueMovementEvent(Armature* armature, MovementEventType type, const std::string& movementName);
    void queueFrameEvent(Bone* bone, const std::string& eventName, int keyFrameIndex, int currentFrameIndex);
    bool isSuppressingFrameEvents() const { return _suppressFrameEvents; }

    void playNextInPlaylist();
    // The armature is going away (its bones with it).
    void detachArmature();

protected:
    void handleProgress() override;

private:
    struct QueuedMovementEvent {
        Armature* armature;
        MovementEventType type;
        std::string movementName;
    };
    struct QueuedFrameEvent {
        ge::RefPtr<Bone> bone;  // a listener may remove bones while earlier events are delivered
        std::string eventName;
        int keyFrameIndex;
        int currentFrameIndex;
    };

    void playPlaylistEntry(size_t index);
    void deliverEvents();

    ge::RefPtr<AnimationData> _animationData;
    float _speedScale = 1.0f;
    MovementData* _currentMovement = nullptr;  // not retained: held by the animation record
    ge::WeakRef<Armature> _armature;             // not retained: the armature owns its player
    std::string _movementID;
    ge::Vector<Tween*> _tweens;
    bool _suppressFrameEvents = false;
    std::deque<QueuedFrameEvent> _frameEventQueue;
    std::deque<QueuedMovementEvent> _movementEventQueue;
    std::vector<std::string> _playlist;
    bool _playlistActive = false;
    bool _playlistLoops = false;
    size_t _playlistIndex = 0;
    int _playlistTransitionFrames = -1;
    ge::RefPtr<ge::Ref> _userObject;
    MovementEventListener _movementEventListener;
    FrameEventListener _frameEventListener;
};

}  // namespace studio
