#pragma once
// The key frames of one property of the nodes carrying one action tag, in
// ascending frame order (frames a script adds or moves out of order are put
// back in order before the timeline next plays or jumps). Playing forward
// walks the frames (entering every frame that is entered when passed, each
// once a loop, never before its frame); jumping searches for the frame that
// holds the target frame number and enters it, an event frame only when the
// jump lands on its own frame. A step to a frame behind the current key
// frame is a jump.
#include "core/RefPtr.h"
#include "core/Vector.h"
#include "studio-timeline/Frame.h"

namespace studio::timeline {

class ActionTimeline;

class Timeline : public ge::Ref {
public:
    static Timeline* create();
    Timeline() = default;
    ~Timeline() override;

    // Jumps to a frame number: enters the key frame holding it, then applies.
    virtual void gotoFrame(int frameIndex);
    // Plays forward to a frame number.
    virtual void stepToFrame(int frameIndex);

    virtual const ge::Vector<Frame*>& getFrames() const { return _frames; }
    virtual void addFrame(Frame* frame);
    // Inserts before position `index` (clamped to the end).
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }
    // Holds the node (retained) and hands it to every frame; null lets it go.
    virtual void setNode(ge::Node* node);
    virtual ge::Node* getNode() const { return _node.get(); }
    virtual void setActionTimeline(ActionTimeline* action) { _actionTimeline = action; }
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    // Same tag and a clone of every frame; no node, no action.
    virtual Timeline* clone();

    // The current key frame at `frameIndex`'s share of the way to the next.
    virtual void apply(int frameIndex);

    // A frame of this timeline changed its frame number: the frames are put
    // back in order before the timeline next plays or jumps.
    void frameIndexChanged() { _framesChanged = true; }

protected:
    virtual void seekKeyFrame(int frameIndex);
    virtual void advanceKeyFrame(int frameIndex);

private:
    // Makes `from` current and enters it (retained while it runs: an event
    // listener may change the timeline).
    void enter(Frame* from, Frame* to, int frameIndex);
    // Puts the frames in frame order after a change and places the forward
    // walk after the current key frame.
    void settleFrames();

    ge::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr;
    int _currentKeyFrameIndex = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    int _betweenDuration = 0;
    bool _framesChanged = false;  // frames added, removed or moved since the last step
    int _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr;  // the owner; not retained
    ge::RefPtr<ge::Node> _node;
};

}  // namespace studio::timeline
