#pragma once
// Frame animations: a list of sprite frames, each shown for a number of
// delay units, with the length of one unit in seconds.
#include <string>

#include "core/Clonable.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "core/math/Geometry.h"

namespace ge {

class SpriteFrame;
class Texture2D;

class AnimationFrame : public Ref, public Clonable {
public:
    // The sprite frame is retained; the user information is copied.
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    // Not retained for the caller.
    SpriteFrame* getSpriteFrame() const { return _spriteFrame.get(); }
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

    // With a clone of the sprite frame.
    AnimationFrame* clone() const override;

    AnimationFrame() = default;
    ~AnimationFrame() override;

private:
    RefPtr<SpriteFrame> _spriteFrame;
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

class Animation : public Ref, public Clonable {
public:
    // No frames, no delay, one loop.
    static Animation* create();
    // The total delay units are the sum of the frames' units.
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops = 1);
    // One frame of one unit per sprite frame.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             unsigned int loops = 1);

    bool init();
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops);
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops);

    // Appends a frame of one unit.
    void addSpriteFrame(SpriteFrame* frame);
    // A frame covering the whole texture of the file (texture cache); a file
    // that cannot be loaded adds nothing and logs.
    void addSpriteFrameWithFile(const std::string& filename);
    // A frame of a texture rectangle (points); a null texture adds nothing.
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    // One loop in seconds: total delay units x delay per unit.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    // Replaces the frames; the total delay units stay as they were.
    void setFrames(const Vector<AnimationFrame*>& frames) { _frames = frames; }

    // The same frames, delay, loops and restore flag.
    Animation* clone() const override;

    Animation() = default;

private:
    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    unsigned int _loops = 1;
    bool _restoreOriginalFrame = false;
    Vector<AnimationFrame*> _frames;
};

}  // namespace ge
