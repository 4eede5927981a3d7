#pragma once
// Key frames of UI animations: a frame index, an easing type with its
// parameters, and one value of one of five kinds (move, scale, rotation,
// tint, fade). Each kind makes the interval action that brings a node to its
// value over a duration, wrapped in the easing its type selects.
#include <vector>

#include "core/Ref.h"
#include "core/math/Color.h"
#include "core/math/Vec2.h"

namespace ge {
class ActionInterval;
}

namespace studio {

enum FrameType { kKeyframeMove = 0, kKeyframeScale, kKeyframeRotate, kKeyframeTint, kKeyframeFade, kKeyframeMax };

class ActionFrame : public ge::Ref {
public:
    ActionFrame() = default;
    ~ActionFrame() override = default;

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setFrameTime(float time) { _time = time; }
    float getFrameTime() const { return _time; }
    void setFrameType(int type) { _frameType = type; }
    int getFrameType() const { return _frameType; }
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }

    // The frame's action over `duration` (autoreleased), eased; null for the
    // base class.
    virtual ge::ActionInterval* getAction(float duration);
    // The same, relative to the frame before it where the kind needs it.
    virtual ge::ActionInterval* getAction(float duration, ActionFrame* from);
    virtual void setEasingParameter(const std::vector<float>& parameters);
    const std::vector<float>& getEasingParameter() const { return _parameters; }
    // Wraps an action in the easing of the frame's type (-1 Bezier, 0
    // linear, 1..30 the named curves; any other code leaves it linear).
    virtual ge::ActionInterval* getEasingAction(ge::ActionInterval* action);

protected:
    int _frameType = 0;
    int _frameIndex = 0;
    float _time = 0.0f;
    int _easingType = 0;
    std::vector<float> _parameters;
};

class ActionMoveFrame : public ActionFrame {
public:
    ActionMoveFrame() { _frameType = kKeyframeMove; }
    void setPosition(const ge::Vec2& position) { _position = position; }
    ge::Vec2 getPosition() const { return _position; }
    ge::ActionInterval* getAction(float duration) override;

private:
    ge::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    ActionScaleFrame() { _frameType = kKeyframeScale; }
    void setScaleX(float scale) { _scaleX = scale; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scale) { _scaleY = scale; }
    float getScaleY() const { return _scaleY; }
    ge::ActionInterval* getAction(float duration) override;

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame {
public:
    ActionRotationFrame() { _frameType = kKeyframeRotate; }
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    ge::ActionInterval* getAction(float duration) override;
    // Turns by the difference to the frame before it.
    ge::ActionInterval* getAction(float duration, ActionFrame* from) override;

private:
    float _rotation = 0.0f;
};

class ActionTintFrame : public ActionFrame {
public:
    ActionTintFrame() { _frameType = kKeyframeTint; }
    void setColor(const ge::Color3B& color) { _color = color; }
    ge::Color3B getColor() const { return _color; }
    ge::ActionInterval* getAction(float duration) override;

private:
    ge::Color3B _color = ge::Color3B(255, 255, 255);
};

class ActionFadeFrame : public ActionFrame {
public:
    ActionFadeFrame() { _frameType = kKeyframeFade; }
    void setOpacity(int opacity) { _opacity = static_cast<float>(opacity); }
    int getOpacity() const { return static_cast<int>(_opacity); }
    ge::ActionInterval* getAction(float duration) override;

private:
    float _opacity = 255.0f;
};

}  // namespace studio
