/*
 * Implements the layer nodes: input binding, a flat or gradient rectangle, and a container that
 * swaps between layers. The input setters create or drop a dispatcher listener whose callbacks
 * land in the virtual handlers, and the default handlers pack the event for the script engine. For
 * the coloured layers, colour changes refill four cached corner colours, draw() queues a command
 * and stores the transformed corners, and onDraw() later sends both arrays to GL. The corner
 * arrays, transform and flags are members because the queued command reads them after draw() has
 * returned. The multiplex retains each layer it lists and makes the shown one its child.
 */
#include "scene/Layer.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>

#include "core/Director.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "core/math/Vec4.h"
#include "platform-linux/Device.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerAcceleration.h"
#include "scene/EventListenerKeyboard.h"
#include "scene/EventListenerTouch.h"

namespace ge {

namespace {

// Action codes of touch events sent to the script engine.
enum TouchAction { kTouchBegan = 0, kTouchMoved = 1, kTouchEnded = 2, kTouchCancelled = 3 };

// Text that does not fit in the 64 bytes is cut off, since snprintf never writes past the size it
// is given and still ends the string with a null.
std::string describe(const char* className, int tag) {
    char text[64];
    std::snprintf(text, sizeof(text), "<%s | Tag = %d>", className, tag);
    return text;
}

// Gives 0 when there is no script engine, which onTouchBegan reads as an unclaimed touch. The
// event and the data behind it sit on the stack, so they are valid only until the call returns.
int sendToScripts(int eventType, void* data) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) return 0;
    ScriptEvent event{eventType, data};
    return engine->sendEvent(&event);
}

}  // namespace

// ================================================================ Layer

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() = default;

Layer* Layer::create() { return createWith<Layer>(&Layer::init); }

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const { return describe("Layer", _tag); }

// Takes the address of the member so that it can clear it: a null member is what lets
// setTouchEnabled create a fresh listener. Without a dispatcher the pointer is simply dropped.
void Layer::removeListener(EventListener** listener) {
    if (!*listener) return;
    if (_eventDispatcher) _eventDispatcher->removeEventListener(*listener);
    *listener = nullptr;
}

// The flag changes first and an unchanged value returns at once, so calling this twice with true
// binds one listener. Mode and swallow flag are read only while the listener is built, which is
// why their setters switch touch off and on again.
void Layer::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        removeListener(&_touchListener);
        return;
    }
    // Without a dispatcher the flag stays on but nothing is bound.
    if (_touchListener || !_eventDispatcher) return;
    // The callbacks call through the virtual operations, so subclasses get them.
    if (_touchMode == TOUCH_MODE_ONE_BY_ONE) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(_swallowsTouches);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _touchListener = listener;
    } else {
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        _touchListener = listener;
    }
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Layer::setTouchMode(int mode) {
    // A refused mode leaves the current mode and listener as they were.
    if (mode != TOUCH_MODE_ALL_AT_ONCE && mode != TOUCH_MODE_ONE_BY_ONE) {
        log("ge: Layer::setTouchMode: %d is no touch mode (0 all at once, 1 one by one); refused", mode);
        return;
    }
    if (_touchMode == mode) return;
    _touchMode = mode;
    if (_touchEnabled) {
        // Off and then on, because a lone setTouchEnabled(true) would return early with touch
        // already enabled. Both calls are virtual, so a subclass that overrides the setter sees
        // the two of them.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// The flag reaches a listener only in one-by-one mode. In all-at-once mode the listener is still
// rebuilt, but the value just waits for a later mode change.
void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) return;
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setKeyboardEnabled(bool enabled) {
    if (_keyboardEnabled == enabled) return;
    _keyboardEnabled = enabled;
    // The old listener goes before a new one is made, so the member never loses track of one that
    // is still bound.
    removeListener(&_keyboardListener);
    if (!enabled || !_eventDispatcher) return;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](int keyCode, Event* event) { onKeyPressed(keyCode, event); };
    listener->onKeyReleased = [this](int keyCode, Event* event) { onKeyReleased(keyCode, event); };
    _keyboardListener = listener;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) return;
    _accelerometerEnabled = enabled;
    // The sensor is switched even when there is no dispatcher to bind a listener to.
    Device::setAccelerometerEnabled(enabled);
    removeListener(&_accelerationListener);
    if (!enabled || !_eventDispatcher) return;
    auto* listener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
    _accelerationListener = listener;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

// A value given while the accelerometer is off or the layer is not running is dropped, not
// remembered, so it has to be set again once both hold.
void Layer::setAccelerometerInterval(double seconds) {
    if (_accelerometerEnabled && _running) Device::setAccelerometerInterval(static_cast<float>(seconds));
}

// A layer not scripted in Lua claims each touch it is offered, so a subclass that wants only some
// touches must override this. For a Lua layer the script's answer decides, and any nonzero result
// claims the touch.
bool Layer::onTouchBegan(Touch* touch, Event* event) {
    if (_scriptType != kScriptTypeLua) return true;
    TouchScriptData data{kTouchBegan, this, touch, event};
    return sendToScripts(kTouchEvent, &data) != 0;
}

void Layer::onTouchMoved(Touch* touch, Event* event) {
    if (_scriptType != kScriptTypeLua) return;
    TouchScriptData data{kTouchMoved, this, touch, event};
    sendToScripts(kTouchEvent, &data);
}

void Layer::onTouchEnded(Touch* touch, Event* event) {
    if (_scriptType != kScriptTypeLua) return;
    TouchScriptData data{kTouchEnded, this, touch, event};
    sendToScripts(kTouchEvent, &data);
}

void Layer::onTouchCancelled(Touch* touch, Event* event) {
    if (_scriptType != kScriptTypeLua) return;
    TouchScriptData data{kTouchCancelled, this, touch, event};
    sendToScripts(kTouchEvent, &data);
}

// Batches have no claim to answer, so the script's result is ignored. The payload carries a
// pointer to the caller's vector, not a copy of the touches.
void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType != kScriptTypeLua) return;
    TouchesScriptData data{kTouchBegan, this, &touches, event};
    sendToScripts(kTouchesEvent, &data);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType != kScriptTypeLua) return;
    TouchesScriptData data{kTouchMoved, this, &touches, event};
    sendToScripts(kTouchesEvent, &data);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType != kScriptTypeLua) return;
    TouchesScriptData data{kTouchEnded, this, &touches, event};
    sendToScripts(kTouchesEvent, &data);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType != kScriptTypeLua) return;
    TouchesScriptData data{kTouchCancelled, this, &touches, event};
    sendToScripts(kTouchesEvent, &data);
}

void Layer::onKeyPressed(int, Event*) {}

// Key releases are what scripts receive; the default press handler does nothing. The payload
// points at this call's own copy of the key code, so it must be read before the call returns.
void Layer::onKeyReleased(int keyCode, Event*) {
    if (_scriptType == kScriptTypeNone) return;
    BasicScriptData data{this, &keyCode};
    sendToScripts(kKeypadEvent, &data);
}

void Layer::onAcceleration(Acceleration* acceleration, Event*) {
    if (_scriptType == kScriptTypeNone) return;
    BasicScriptData data{this, acceleration};
    sendToScripts(kAccelerometerEvent, &data);
}

// ================================================================ LayerColor

LayerColor::LayerColor() : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED) {
    // The callback reads the members when it runs, so it uses the values of the latest draw(). It
    // holds a plain pointer to the layer and must not run once the layer is gone.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
}

LayerColor* LayerColor::create() { return createWith<LayerColor>(&LayerColor::init); }

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return createWith<LayerColor>([&](LayerColor* layer) { return layer->initWithColor(color, width, height); });
}

LayerColor* LayerColor::create(const Color4B& color) {
    return createWith<LayerColor>([&](LayerColor* layer) { return layer->initWithColor(color); });
}

bool LayerColor::init() {
    const Size& size = Director::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& size = Director::getInstance()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

// Both updateColor() and setContentSize() are virtual here, so a subclass must have its own fields
// ready before calling this, as LayerGradient does.
bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    Node::setContentSize(Director::getInstance()->getWinSize());
    // Replaces the constructor's premultiplied blending, since updateColor() stores colours that
    // are not multiplied by their alpha.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    for (Vec2& vertex : _squareVertices) vertex = Vec2(0, 0);
    updateColor();
    // Comes after the corners are zeroed, as it fills in three of them; the other way round the
    // rectangle would collapse to a point.
    setContentSize(Size(width, height));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const { return describe("LayerColor", _tag); }

// Corner 0 stays at the origin. A size of 200 x 100 gives (0,0), (200,0), (0,100) and (200,100),
// the order the triangle strip in onDraw() needs.
void LayerColor::setContentSize(const Size& size) {
    _squareVertices[1] = Vec2(size.width, 0);
    _squareVertices[2] = Vec2(0, size.height);
    _squareVertices[3] = Vec2(size.width, size.height);
    Layer::setContentSize(size);
}

void LayerColor::changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }

void LayerColor::changeWidth(float width) { setContentSize(Size(width, _contentSize.height)); }

void LayerColor::changeHeight(float height) { setContentSize(Size(_contentSize.width, height)); }

// Bytes become floats from 0 to 1, so opacity 51 is stored as 0.2. The displayed values are used,
// not the real ones.
void LayerColor::updateColor() {
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors) corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _customCommand.init(_globalZOrder, transform, flags);
    _drawTransform = transform;
    _drawFlags = flags;
    // The command is queued before the loop below fills the corners, so this relies on the
    // renderer running it only after draw() has returned.
    if (renderer) renderer->addCommand(&_customCommand, this);

    for (int i = 0; i < 4; ++i) {
        Vec4 corner(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        _modelViewTransform.transformVector(&corner);
        // Dividing by w applies perspective here on the CPU, as only three components per corner
        // are passed on. With an affine transform w is 1 and the division changes nothing.
        _noMVPVertices[i] = Vec3(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t) {
    // Without a program nothing is drawn and nothing is counted.
    if (!_glProgramState || !_glProgramState->getGLProgram()) return;
    GLProgram* program = _glProgramState->getGLProgram();
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR);
    // The corners are client-side arrays: no buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A stride of 0 tells GL the elements are tightly packed, so Vec3 must stay exactly three
    // floats and Color4F exactly four.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Four vertices in strip order make two triangles, corners 0-1-2 and 1-2-3, which together
    // cover the rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

// ================================================================ LayerGradient

LayerGradient* LayerGradient::create() { return createWith<LayerGradient>(&LayerGradient::init); }

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return createWith<LayerGradient>([&](LayerGradient* layer) { return layer->initWithColor(start, end); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    return createWith<LayerGradient>([&](LayerGradient* layer) { return layer->initWithColor(start, end, vector); });
}

bool LayerGradient::init() { return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255)); }

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0, -1));
}

// The gradient fields are set first because the base call at the end runs
// LayerGradient::updateColor(), which reads them. The start alpha goes into _startOpacity while
// the node's own opacity starts at 255, so that later opacity changes fade both ends together.
bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const { return describe("LayerGradient", _tag); }

// The corner colours are cached, so each gradient setter has to recompute them for the change to
// show.
void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity) {
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity) {
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector) {
    _alongVector = vector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed) {
    _compressedInterpolation = compressed;
    updateColor();
}

void LayerGradient::updateColor() {
    // Fills the corners with the node's colour first, so a zero-length vector, which has no
    // direction, leaves a flat colour instead of dividing by zero.
    LayerColor::updateColor();

    const float h = _alongVector.length();
    if (h == 0) return;

    constexpr float c = 1.4142135f;
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // Scales the direction until |x| + |y| equals c, so that the extreme corners reach the
        // pure colours. For (0,-1) the mix then runs from 0 to 1 down the height; unscaled it
        // would span only about 0.15 to 0.85. A 45-degree vector already has that sum and stays as
        // it is.
        const float h2 = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * h2 * c, u.y * h2 * c);
    }

    // The node's opacity scales the alpha of both ends: start opacity 200 under node opacity 128
    // gives about 100/255, or 0.39.
    const float opacity = _displayedOpacity / 255.0f;
    const Color4F start(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _startOpacity * opacity / 255.0f);
    const Color4F end(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                      _endOpacity * opacity / 255.0f);

    // A t of 1 gives the start colour and 0 the end colour.
    auto mix = [&](float t) {
        return Color4F(end.r + (start.r - end.r) * t, end.g + (start.g - end.g) * t, end.b + (start.b - end.b) * t,
                       end.a + (start.a - end.a) * t);
    };
    // Each weight is the corner's position against the direction, brought into 0 to 1. With the
    // default (0,-1) compressed to (0,-c), both bottom corners get (c - c) / 2c = 0, the end
    // colour, and both top corners get 2c / 2c = 1, the start colour. With (1,1) the bottom-left
    // gets 1, the top-right 0 and the other two 0.5.
    _squareColors[0] = mix((c + u.x + u.y) / (2.0f * c));  // bottom-left
    _squareColors[1] = mix((c - u.x + u.y) / (2.0f * c));  // bottom-right
    _squareColors[2] = mix((c + u.x - u.y) / (2.0f * c));  // top-left
    _squareColors[3] = mix((c - u.x - u.y) / (2.0f * c));  // top-right
}

// ================================================================ LayerMultiplex

LayerMultiplex* LayerMultiplex::create() { return createWith<LayerMultiplex>(&LayerMultiplex::init); }

LayerMultiplex* LayerMultiplex::createWithArray(const std::vector<Layer*>& layers) {
    return createWith<LayerMultiplex>(&LayerMultiplex::initWithArray, layers);
}

LayerMultiplex::~LayerMultiplex() {
    // Layers not on show are no children: this is what stops their actions and timers.
    for (Layer* layer : _layers) {
        if (layer) layer->cleanup();
    }
    // A second pass, so that no layer loses its hold here until each listed one has been cleaned
    // up.
    for (Layer* layer : _layers) {
        if (layer) layer->release();
    }
}

bool LayerMultiplex::init() {
    setContentSize(Director::getInstance()->getWinSize());
    _enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithArray(const std::vector<Layer*>& layers) {
    setContentSize(Director::getInstance()->getWinSize());
    // The first layer must exist because it is shown at once. A later null is skipped by
    // addLayer() and takes no slot: from {A, null, B}, B ends up at index 1.
    if (layers.empty() || !layers[0]) {
        log("ge: LayerMultiplex needs at least one layer");
        return false;
    }
    _layers.reserve(layers.size());
    for (Layer* layer : layers) addLayer(layer);
    _enabledLayer = 0;
    addChild(_layers[0]);
    return true;
}

std::string LayerMultiplex::getDescription() const {
    char text[80];
    std::snprintf(text, sizeof(text), "<LayerMultiplex | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_children.size()));
    return text;
}

// Listing a layer does not show it: after create() and addLayer(), nothing appears until
// switchTo(). The retain is paired with the release in the destructor or in
// switchToAndReleaseMe().
void LayerMultiplex::addLayer(Layer* layer) {
    if (!layer || !mayKeep(layer, Keeping::Beside, "LayerMultiplex::addLayer")) return;
    layer->retain();
    _layers.push_back(layer);
}

bool LayerMultiplex::canSwitchTo(int n) const {
    // The test for a negative index comes first, because cast to size_t it would turn into a huge
    // number.
    if (n < 0 || static_cast<size_t>(n) >= _layers.size() || !_layers[static_cast<size_t>(n)]) {
        log("ge: LayerMultiplex: no layer %d to switch to", n);
        return false;
    }
    return true;
}

// The layer taken down stays in the list and retained, so it can be shown again. Naming the layer
// already on show removes it and adds it back.
void LayerMultiplex::switchTo(int n) {
    if (!canSwitchTo(n)) return;
    if (static_cast<size_t>(_enabledLayer) < _layers.size() && _layers[static_cast<size_t>(_enabledLayer)]) {
        removeChild(_layers[static_cast<size_t>(_enabledLayer)], true);
    }
    _enabledLayer = n;
    addChild(_layers[static_cast<size_t>(n)]);
}

void LayerMultiplex::switchToAndReleaseMe(int n) {
    if (!canSwitchTo(n)) return;
    // Going on would empty the very slot that is about to be shown.
    if (n == _enabledLayer) {
        log("ge: LayerMultiplex: layer %d cannot replace itself and be released", n);
        return;
    }
    if (static_cast<size_t>(_enabledLayer) < _layers.size()) {
        Layer*& shown = _layers[static_cast<size_t>(_enabledLayer)];
        if (shown) {
            removeChild(shown, true);
            // Released only after removeChild(), so the multiplex's own reference keeps the layer
            // alive during the removal.
            shown->release();
            // The slot is emptied, not erased, so the other indices hold. Going from 0 to 2 in {A,
            // B, C} leaves {null, B, C}: the count is still 3, and a later switch to 0 is refused.
            shown = nullptr;
        }
    }
    _enabledLayer = n;
    addChild(_layers[static_cast<size_t>(n)]);
}

}  // namespace ge
