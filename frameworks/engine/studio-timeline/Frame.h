#pragma once
// Key frames of a timeline: each class sets one property of the timeline's
// node when playback enters it and, when it tweens, interpolates linearly
// towards the next key frame's value in between (apply, percent 0 at this
// frame and 1 at the next). The differences are taken once, on entering, so
// apply never reads the node's current property.
#include <cstdint>
#include <string>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/WeakRef.h"
#include "core/math/Color.h"
#include "core/math/Vec2.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"
#include "scene/SpriteFrame.h"

namespace ge {
class Sprite;
}  // namespace ge

namespace studio::timeline {

class Timeline;

class Frame : public ge::Ref {
public:
    // A frame moved within its timeline has the timeline put its frames back
    // in order before it next plays.
    virtual void setFrameIndex(unsigned int frameIndex) { moveTo(frameIndex); }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }
    virtual void setTimeline(Timeline* timeline) { _timeline = timeline; }
    virtual Timeline* getTimeline() const { return _timeline; }
    virtual void setNode(ge::Node* node) { _node = node; }
    virtual ge::Node* getNode() const { return _node.get(); }
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }
    // Entered even when playback steps over it within one tick.
    virtual bool isEnterWhenPassed() const { return _enterWhenPassed; }

    virtual void onEnter(Frame* nextFrame, int currentFrameIndex) {}
    virtual void apply(float percent) {}
    virtual Frame* clone() = 0;

    // Hands this frame to the owning action's frame-event listener.
    void raiseEvent();
    void copyBaseProperties(const Frame* other);

protected:
    Frame() = default;
    void moveTo(unsigned int frameIndex);

    unsigned int _frameIndex = 0;
    bool _tween = true;
    bool _enterWhenPassed = false;
    ge::WeakRef<Timeline> _timeline;  // the owner; not retained
    // Retained: a frame given a node outside a timeline (by a script) must
    // not outlive it.
    ge::RefPtr<ge::Node> _node;
};

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();
    VisibleFrame() = default;
    bool isVisible() const { return _visible; }
    void setVisible(bool visible) { _visible = visible; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

private:
    bool _visible = true;
};

// What a texture key frame names is resolved when it is named (as the
// timeline's file is read), within the load in progress, which is charged for
// it: playing the frame reads no file, however often it is entered.
class TextureFrame : public Frame {
public:
    static TextureFrame* create();
    TextureFrame() = default;
    const std::string& getTextureName() const { return _textureName; }
    // Names a sprite frame or an image file and resolves it at once: the
    // sprite frame of that name, else the image file of that name (through
    // the texture cache), else nothing.
    void setTextureName(const std::string& textureName);
    // Also keeps the node as a sprite when it is one.
    void setNode(ge::Node* node) override;
    // A sprite frame of that name in the cache wins (it may have been added
    // since); else what the name resolved to.
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    // The copy shares what this frame resolved.
    Frame* clone() override;

private:
    ge::WeakRef<ge::Sprite> _sprite;
    std::string _textureName;
    ge::RefPtr<ge::SpriteFrame> _spriteFrame;
    ge::RefPtr<ge::Texture2D> _texture;
};

class RotationFrame : public Frame {
public:
    static RotationFrame* create();
    RotationFrame() = default;
    float getRotation() const { return _rotation; }
    void setRotation(float rotation) { _rotation = rotation; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() override;

private:
    float _rotation = 0.0f;
    float _betweenRotation = 0.0f;
};

class SkewFrame : public Frame {
public:
    static SkewFrame* create();
    SkewFrame() = default;
    float getSkewX() const { return _skewX; }
    void setSkewX(float skewX) { _skewX = skewX; }
    float getSkewY() const { return _skewY; }
    void setSkewY(float skewY) { _skewY = skewY; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() override;

protected:
    // Skew, or rotation skew in the subclass.
    virtual void setOnNode(float x, float y);

    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _betweenSkewX = 0.0f;
    float _betweenSkewY = 0.0f;
};

class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();
    RotationSkewFrame() = default;
    Frame* clone() override;

protected:
    void setOnNode(float x, float y) override;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();
    PositionFrame() = default;
    const ge::Vec2& getPosition() const { return _position; }
    void setPosition(const ge::Vec2& position) { _position = position; }
    float getX() const { return _position.x; }
    void setX(float x) { _position.x = x; }
    float getY() const { return _position.y; }
    void setY(float y) { _position.y = y; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() override;

private:
    ge::Vec2 _position;
    float _betweenX = 0.0f;
    float _betweenY = 0.0f;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();
    ScaleFrame() = default;
    float getScaleX() const { return _scaleX; }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleY() const { return _scaleY; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    void setScale(float scale) { _scaleX = _scaleY = scale; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() override;

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _betweenScaleX = 0.0f;
    float _betweenScaleY = 0.0f;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();
    AnchorPointFrame() = default;
    const ge::Vec2& getAnchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const ge::Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

private:
    ge::Vec2 _anchorPoint{0.5f, 0.5f};
};

// Carries an inner action's type and start frame; it acts on nothing.
class InnerActionFrame : public Frame {
public:
    static InnerActionFrame* create();
    InnerActionFrame() = default;
    int getInnerActionType() const { return _innerActionType; }
    void setInnerActionType(int type) { _innerActionType = type; }
    int getStartFrameIndex() const { return _startFrameIndex; }
    void setStartFrameIndex(int index) { _startFrameIndex = index; }
    Frame* clone() override;

private:
    int _innerActionType = 0;
    int _startFrameIndex = 0;
};

class ColorFrame : public Frame {
public:
    static ColorFrame* create();
    ColorFrame() = default;
    uint8_t getAlpha() const { return _alpha; }
    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    const ge::Color3B& getColor() const { return _color; }
    void setColor(const ge::Color3B& color) { _color = color; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() override;

private:
    uint8_t _alpha = 255;
    ge::Color3B _color{255, 255, 255};
    int _betweenAlpha = 0;
    int _betweenRed = 0;
    int _betweenGreen = 0;
    int _betweenBlue = 0;
};

class EventFrame : public Frame {
public:
    // Made by create, an event frame is entered when passed.
    static EventFrame* create();
    EventFrame() = default;
    bool init();
    const std::string& getEvent() const { return _event; }
    void setEvent(const std::string& event) { _event = event; }
    // Raises the event unless playback is still before this frame.
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

private:
    std::string _event;
};

class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();
    ZOrderFrame() = default;
    int getZOrder() const { return _zOrder; }
    void setZOrder(int zOrder) { _zOrder = zOrder; }
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

private:
    int _zOrder = 0;
};

}  // namespace studio::timeline
