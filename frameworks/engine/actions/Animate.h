#pragma once
// Plays a frame animation on a sprite: each frame is shown from the share of
// the run that the delay units before it take, for the animation's loops.
#include <vector>

#include "actions/ActionInterval.h"
#include "core/RefPtr.h"

namespace ge {

class Animation;
class SpriteFrame;

class Animate : public ActionInterval {
public:
    // Null (and a log line) without an animation or with one of no frames.
    static Animate* create(Animation* animation);
    ~Animate() override;

    Animation* getAnimation() const { return _animation.get(); }
    // Retains the new animation (null is refused) and lays out its frames.
    void setAnimation(Animation* animation);
    // The frame shown last, -1 before the first.
    int getCurrentFrameIndex() const { return _currentFrameIndex; }

    Animate* clone() const override;
    // The frames in opposite order.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    // Puts the first frame back when the animation asks for it.
    void stop() override;
    void update(float time) override;

private:
    bool initWithAnimation(Animation* animation);

    RefPtr<Animation> _animation;
    std::vector<float> _splitTimes;  // progress within a loop at which each frame starts
    int _nextFrame = 0;
    int _currentFrameIndex = -1;
    unsigned int _executedLoops = 0;
    RefPtr<SpriteFrame> _originalFrame;  // held while running
};

}  // namespace ge
