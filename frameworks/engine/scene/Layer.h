#pragma once
// Layers: window-sized nodes that can take input. A Layer binds touch,
// keyboard and accelerometer listeners to itself on request and turns their
// callbacks into overridable operations, which by default hand the events to
// the script engine. LayerColor fills its rectangle with one colour,
// LayerGradient with a two-colour gradient, and LayerMultiplex shows one of
// its layers at a time.
#include <vector>

#include "core/math/Color.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "renderer/CustomCommand.h"
#include "renderer/TextureProtocol.h"
#include "renderer/Types.h"
#include "scene/Node.h"

namespace ge {

class Acceleration;
class Event;
class EventListener;
class GLProgramState;
class Touch;

class Layer : public Node {
public:
    // Touch modes: one callback per batch of touches, or one per touch.
    static constexpr int TOUCH_MODE_ALL_AT_ONCE = 0;
    static constexpr int TOUCH_MODE_ONE_BY_ONE = 1;

    static Layer* create();

    bool init() override;
    std::string getDescription() const override;

    // One by one: a true answer claims the touch.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);
    virtual void onKeyPressed(int keyCode, Event* event);
    virtual void onKeyReleased(int keyCode, Event* event);

    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    // A new mode or swallow flag takes a new listener when touch is on.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    // Only while the accelerometer is on and the layer is running.
    virtual void setAccelerometerInterval(double seconds);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

    Layer();
    ~Layer() override;

protected:
    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    EventListener* _touchListener = nullptr;  // held by the dispatcher
    EventListener* _keyboardListener = nullptr;
    EventListener* _accelerationListener = nullptr;
    int _touchMode = TOUCH_MODE_ALL_AT_ONCE;
    bool _swallowsTouches = true;

private:
    void removeListener(EventListener** listener);
};

// A rectangle of one colour (the node's colour and opacity), drawn blended.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the window.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, float width, float height);
    // The colour over the window.
    static LayerColor* create(const Color4B& color);

    bool init() override;
    bool initWithColor(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color);
    std::string getDescription() const override;

    void setContentSize(const Size& size) override;
    void changeWidthAndHeight(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool fillsContentSize() const override { return true; }

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    LayerColor();
    ~LayerColor() override = default;

protected:
    void updateColor() override;
    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc;
    // Corners in node space: bottom-left, bottom-right, top-left, top-right.
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    // The frame's transform and flags for the command's callback.
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
    // The corners after the model-view transform, as drawn.
    Vec3 _noMVPVertices[4];
};

// A two-colour gradient: the node's colour at the start, the end colour at
// the far side, along a vector (default: top to bottom).
class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black.
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    bool init() override;
    bool initWithColor(const Color4B& start, const Color4B& end);
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);
    std::string getDescription() const override;

    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return _realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }
    // Stretches diagonal vectors so the far corners reach the pure colours.
    void setCompressedInterpolation(bool compressed);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

    LayerGradient() = default;
    ~LayerGradient() override = default;

protected:
    void updateColor() override;

    Color3B _endColor = Color3B::BLACK;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector = Vec2(0, -1);
    bool _compressedInterpolation = true;
};

// Shows one layer of a list at a time, as its only child.
class LayerMultiplex : public Layer {
public:
    static LayerMultiplex* create();
    // Shows the first layer; an empty list gives null.
    static LayerMultiplex* createWithArray(const std::vector<Layer*>& layers);

    bool init() override;
    bool initWithArray(const std::vector<Layer*>& layers);
    std::string getDescription() const override;

    void addLayer(Layer* layer);
    // Replaces the shown layer; an index outside the list or at a released
    // slot is refused with a log line.
    void switchTo(int n);
    // The same, and the multiplex lets go of the layer it stops showing.
    void switchToAndReleaseMe(int n);

    int getEnabledLayer() const { return _enabledLayer; }
    size_t getLayerCount() const { return _layers.size(); }

    LayerMultiplex() = default;
    ~LayerMultiplex() override;

protected:
    bool canSwitchTo(int n) const;

    int _enabledLayer = 0;
    std::vector<Layer*> _layers;  // retained; null where released
};

}  // namespace ge
