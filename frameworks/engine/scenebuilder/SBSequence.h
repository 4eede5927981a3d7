#pragma once
// The timelines of a builder document: sequences, their animated properties
// and callback and sound channels, keyframes, and the few actions that exist
// only to play them (rotations that do not take the shortest turn, frame
// and sound keyframes, the instant ease).
#include <string>

#include "actions/ActionEase.h"
#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Value.h"
#include "core/Vector.h"

namespace ge {
class SpriteFrame;
}

namespace scenebuilder {

// Property type ids of the file format.
enum class PropertyType : int {
    Position = 0, Size, Point, PointLock, ScaleLock, Degrees, Integer, Float, FloatVar, Check,
    SpriteFrame, Texture, Byte, Color3, Color4FVar, Flip, BlendFunc, FntFile, Text, FontTTF,
    IntegerLabeled, Block, Animation, SBFile, String, BlockControl, FloatScale, FloatXY,
};

enum class PositionType : int {
    RelativeBottomLeft = 0, RelativeTopLeft, RelativeTopRight, RelativeBottomRight, Percent, MultiplyResolution,
};
enum class SizeType : int { Absolute = 0, Percent, RelativeContainer, HorizontalPercent, VerticalPercent, MultiplyResolution };
enum class ScaleType : int { Absolute = 0, MultiplyResolution };
enum class TargetType : int { None = 0, DocumentRoot, Owner };

// The ease of a keyframe's segment; the option (rate or period) is stored
// only for In to ElasticInOut.
enum class EasingType : int {
    Instant = 0, Linear, In, Out, InOut, ElasticIn, ElasticOut, ElasticInOut,
    BounceIn, BounceOut, BounceInOut, BackIn, BackOut, BackInOut,
};

class SBKeyframe : public ge::Ref {
public:
    const ge::Value& getValue() const { return _value; }
    void setValue(const ge::Value& value) { _value = value; }
    ge::Ref* getObject() const { return _object.get(); }
    void setObject(ge::Ref* object) { _object = object; }
    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }
    int getEasingType() const { return _easingType; }
    void setEasingType(int type) { _easingType = type; }
    float getEasingOpt() const { return _easingOpt; }
    void setEasingOpt(float option) { _easingOpt = option; }

private:
    ge::Value _value;
    ge::RefPtr<ge::Ref> _object;
    float _time = 0.0f;
    int _easingType = 0;
    float _easingOpt = 0.0f;
};

class SBSequenceProperty : public ge::Ref {
public:
    virtual bool init() { return true; }
    const char* getName() const { return _name.c_str(); }
    void setName(const char* name) { _name = name ? name : ""; }
    int getType() const { return _type; }
    void setType(int type) { _type = type; }
    ge::Vector<SBKeyframe*>& getKeyframes() { return _keyframes; }

private:
    std::string _name;
    int _type = 0;
    ge::Vector<SBKeyframe*> _keyframes;
};

class SBSequence : public ge::Ref {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const char* getName() const { return _name.c_str(); }
    void setName(const char* name) { _name = name ? name : ""; }
    int getSequenceId() const { return _sequenceId; }
    void setSequenceId(int id) { _sequenceId = id; }
    int getChainedSequenceId() const { return _chainedSequenceId; }
    void setChainedSequenceId(int id) { _chainedSequenceId = id; }
    SBSequenceProperty* getCallbackChannel() const { return _callbackChannel.get(); }
    void setCallbackChannel(SBSequenceProperty* channel) { _callbackChannel = channel; }
    SBSequenceProperty* getSoundChannel() const { return _soundChannel.get(); }
    void setSoundChannel(SBSequenceProperty* channel) { _soundChannel = channel; }

private:
    float _duration = 0.0f;
    std::string _name;
    int _sequenceId = 0;
    int _chainedSequenceId = 0;
    ge::RefPtr<SBSequenceProperty> _callbackChannel;
    ge::RefPtr<SBSequenceProperty> _soundChannel;
};

// Sets a sprite's frame when it fires; without a frame nothing changes.
class SBSetSpriteFrame : public ge::ActionInstant {
public:
    static SBSetSpriteFrame* create(ge::SpriteFrame* spriteFrame);
    void update(float time) override;
    SBSetSpriteFrame* clone() const override;
    SBSetSpriteFrame* reverse() const override;

private:
    ge::RefPtr<ge::SpriteFrame> _spriteFrame;
};

// Plays a sound effect once. Pitch, pan and gain are kept with the effect
// but the effect plays at the engine's defaults.
class SBSoundEffect : public ge::ActionInstant {
public:
    static SBSoundEffect* create(const std::string& soundFile, float pitch, float pan, float gain);
    void update(float time) override;
    SBSoundEffect* clone() const override;
    SBSoundEffect* reverse() const override;
    const std::string& getSoundFile() const { return _soundFile; }

private:
    std::string _soundFile;
    float _pitch = 1.0f;
    float _pan = 0.0f;
    float _gain = 1.0f;
};

// Turns an angle of the target from its current value to a destination,
// along the plain difference (from 350 to 10 it turns back through 340).
class SBRotateTo : public ge::ActionInterval {
public:
    static SBRotateTo* create(float duration, float angle);
    void startWithTarget(ge::Node* target) override;
    void update(float time) override;
    SBRotateTo* clone() const override;
    SBRotateTo* reverse() const override { return nullptr; }

protected:
    virtual float getAngle(ge::Node* node) const;
    virtual void setAngle(ge::Node* node, float angle) const;
    template <typename T>
    static T* createRotation(float duration, float angle);

    float _startAngle = 0.0f;
    float _dstAngle = 0.0f;
    float _diffAngle = 0.0f;
};

class SBRotateXTo : public SBRotateTo {
public:
    static SBRotateXTo* create(float duration, float angle);
    SBRotateXTo* clone() const override;

protected:
    float getAngle(ge::Node* node) const override;
    void setAngle(ge::Node* node, float angle) const override;
};

class SBRotateYTo : public SBRotateTo {
public:
    static SBRotateYTo* create(float duration, float angle);
    SBRotateYTo* clone() const override;

protected:
    float getAngle(ge::Node* node) const override;
    void setAngle(ge::Node* node, float angle) const override;
};

// Jumps the inner action to its end state on the segment's first frame and
// holds it for the segment's duration.
class SBEaseInstant : public ge::ActionEase {
public:
    static SBEaseInstant* create(ge::ActionInterval* action);
    void update(float time) override;
    SBEaseInstant* clone() const override;
    SBEaseInstant* reverse() const override;
};

}  // namespace scenebuilder
