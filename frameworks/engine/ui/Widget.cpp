/*
 * Gives a scene node what user interface elements share: a size and position tied to the parent's
 * size, touch handling with press states, and copying together with child widgets. A size change
 * flows down: setContentSize ends in onSizeChanged, which updates the widget children, whose own
 * setContentSize carries it further. A touch flows up: the listener calls the onTouch methods,
 * which keep the highlight, offer the phase to the parent widgets and run the user's callbacks.
 * The highlight left at the end decides between click and cancel. Outside a running scene sizes
 * and fractions are mostly just stored, and onEnter works them out.
 */
#include "ui/Widget.h"

#include "core/Log.h"
#include "core/Touch.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerTouch.h"
#include "ui/Layout.h"

namespace ge::ui {

// Focus.cpp: forgets the focused widget and the navigation controller when
// that widget is destroyed.
void forgetFocus(Widget* widget);

namespace {

// Fractions of a parent size; a dimension that is not positive gives 0.
float fraction(float value, float parent) { return parent > 0.0f ? value / parent : 0.0f; }

}  // namespace

Widget::Widget() = default;

// The listener's lambdas hold a plain this pointer, so the listener has to leave the dispatcher
// before the widget is gone. The focus pointer is not retained either and is cleared for the same
// reason.
Widget::~Widget() {
    if (_touchListener && _eventDispatcher) _eventDispatcher->removeEventListener(_touchListener.get());
    forgetFocus(this);
}

Widget* Widget::create() { return createWith<Widget>(&Widget::init); }

Ref* Widget::createInstance() { return create(); }

std::string Widget::getDescription() const { return "Widget"; }

// The renderer is made before the press state hooks and the size query, because subclass overrides
// of those may use it.
bool Widget::init() {
    if (!ProtectedNode::init()) return false;
    onFocusChanged = [this](Widget* lost, Widget* gained) { handleFocusChange(lost, gained); };
    initRenderer();
    setBright(true);
    onPressStateChangedToNormal();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // _ignoreSize starts as false, so this call gets past the equality check and takes the
    // renderer's size as the first content size.
    ignoreContentAdaptWithSize(true);
    return true;
}

// ---------------------------------------------------------------- lifecycle

void Widget::onEnter() {
    // Without a parent the update would measure against a zero size, and a PERCENT widget would
    // shrink to 0 x 0, so a root widget keeps what it has.
    if (_parent) updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // The hook runs ahead of the base visit so that a subclass can fit its renderers to the
    // current size before they are drawn. A hidden widget skips this work too.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// The search begins at the node's parent, so a widget passed in is not its own answer, and calling
// again with the result climbs one widget at a time. A null node gives null.
Widget* Widget::getAncestorWidget(Node* node) const {
    for (Node* parent = node ? node->getParent() : nullptr; parent; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(parent)) return widget;
    }
    return nullptr;
}

// ---------------------------------------------------------------- states

void Widget::setEnabled(bool enabled) { _enabled = enabled; }

void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        // Resetting to NONE defeats the equality check in setBrightStyle. Otherwise a widget that
        // was NORMAL before it was dimmed would keep its disabled look when made bright again.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

// The press state hook runs only on a real change of style; NONE is stored without calling a hook.
void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) return;
    _brightStyle = style;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        onPressStateChangedToNormal();
        break;
    case BrightStyle::HIGHLIGHT:
        onPressStateChangedToPressed();
        break;
    default:
        break;
    }
}

// Repeated calls with the same value stop at once, so a stream of move events inside the widget
// does not restyle it each time. A widget that is not bright still records the flag, which
// onTouchEnded reads, but shows the disabled look.
void Widget::setHighlighted(bool highlight) {
    if (highlight == _highlight) return;
    _highlight = highlight;
    if (!_bright) {
        onPressStateChangedToDisabled();
    } else {
        setBrightStyle(highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    }
}

// ---------------------------------------------------------------- size and position

Size Widget::parentSize() const { return _parent ? _parent->getContentSize() : Size::ZERO; }

// Stores a size, lets the renderer's size override it where asked, and passes the change on to the
// children. While running it also refreshes _customSize and the fractions; before that only
// _customSize is kept, since updateSizeAndPosition sets the rest on entering.
void Widget::setContentSize(const Size& requested) {
    // A negative or NaN side is taken as 0, with a log line.
    Size contentSize = requested;
    // Each comparison with NaN is false, so the negated test catches NaN as well as negatives; a
    // plain width < 0 would let NaN through. A request of -5 x 20 becomes 0 x 20.
    if (!(requested.width >= 0.0f) || !(requested.height >= 0.0f)) {
        contentSize = Size(requested.width >= 0.0f ? requested.width : 0.0f,
                           requested.height >= 0.0f ? requested.height : 0.0f);
        log("ge: Widget::setContentSize: %g x %g is no size; %g x %g is used", static_cast<double>(requested.width),
            static_cast<double>(requested.height), static_cast<double>(contentSize.width),
            static_cast<double>(contentSize.height));
    }
    ProtectedNode::setContentSize(contentSize);
    bool rendererChanged = false;
    // With _unifySize the renderer counts as changed on each call, so the early return below is
    // not taken and the children are updated even for an unchanged size.
    if (_unifySize) {
        rendererChanged = true;
    } else if (_ignoreSize) {
        // In this class getVirtualRendererSize returns _contentSize itself, so the requested size
        // stands. The replacement below takes effect when a subclass reports another size.
        const Size rendererSize = getVirtualRendererSize();
        if (!_contentSize.equals(rendererSize)) {
            // A direct write: the anchor in points keeps the requested size's value.
            _contentSize = rendererSize;
            rendererChanged = true;
        }
    }
    if (_running) {
        if (_customSize.equals(contentSize)) {
            // Asking again for the stored size ends here and spares the whole subtree another
            // update.
            if (!rendererChanged) return;
        } else {
            _customSize = contentSize;
            const Size parent = parentSize();
            // A 50 x 50 widget in a 200 x 100 parent gets the fractions 0.25 and 0.5. A parent
            // side of 0 gives 0 for that side alone.
            _sizePercent = Vec2(fraction(contentSize.width, parent.width), fraction(contentSize.height, parent.height));
        }
    } else {
        _customSize = contentSize;
    }
    onSizeChanged();
}

void Widget::setSizePercent(const Vec2& percent) {
    _sizePercent = percent;
    Size size = _customSize;
    // Outside a running scene the parent's size is not consulted: the current custom size is
    // applied again and the fraction waits for updateSizeAndPosition. While running, 0.5 and 0.1
    // of a 400 x 300 parent make 200 x 30.
    if (_running) {
        const Size parent = parentSize();
        size = Size(parent.width * percent.x, parent.height * percent.y);
    }
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    // setContentSize has just stored its argument as the custom size, which is the renderer's size
    // when _ignoreSize is set. The computed size is put back so that it is there once adapting to
    // the renderer is turned off.
    _customSize = size;
}

void Widget::updateSizeAndPosition() { updateSizeAndPosition(parentSize()); }

// For size and position alike, the type tells which form is the source: ABSOLUTE keeps the points
// and recomputes the fraction, PERCENT keeps the fraction and recomputes the points. The size is
// settled first.
void Widget::updateSizeAndPosition(const Size& parent) {
    switch (_sizeType) {
    case SizeType::ABSOLUTE:
        setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
        _sizePercent = Vec2(fraction(_customSize.width, parent.width), fraction(_customSize.height, parent.height));
        break;
    case SizeType::PERCENT: {
        const Size size(parent.width * _sizePercent.x, parent.height * _sizePercent.y);
        setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
        // As in setSizePercent, this replaces the renderer's size that setContentSize may have
        // stored.
        _customSize = size;
        break;
    }
    }
    Vec2 position = getPosition();
    switch (_positionType) {
    case PositionType::ABSOLUTE:
        // Unlike the size fractions, which are guarded side by side, one side that is not positive
        // clears both position fractions.
        if (parent.width <= 0.0f || parent.height <= 0.0f) {
            _positionPercent = Vec2::ZERO;
        } else {
            _positionPercent = Vec2(position.x / parent.width, position.y / parent.height);
        }
        break;
    case PositionType::PERCENT:
        // A fraction of 0.1 and 0.2 puts the widget at 30, 40 in a 300 x 200 parent, and at 60, 80
        // once the parent has grown to 600 x 400.
        position = Vec2(parent.width * _positionPercent.x, parent.height * _positionPercent.y);
        break;
    }
    setPosition(position);
}

// Keeps the fraction in step with the points, but only in a running scene under a parent that is a
// widget. In other cases the stored fraction is left alone, so a position set before entering does
// not wipe it.
void Widget::setPosition(const Vec2& position) {
    if (_running) {
        if (auto* parent = dynamic_cast<Widget*>(_parent)) {
            const Size size = parent->getContentSize();
            if (size.width <= 0.0f || size.height <= 0.0f) {
                _positionPercent = Vec2::ZERO;
            } else {
                _positionPercent = Vec2(position.x / size.width, position.y / size.height);
            }
        }
    }
    ProtectedNode::setPosition(position);
}

// Before the widget runs, the fraction is only stored; updateSizeAndPosition applies it if the
// position type is PERCENT. The immediate move needs a direct parent that is a widget.
void Widget::setPositionPercent(const Vec2& percent) {
    _positionPercent = percent;
    if (_running) {
        if (auto* parent = dynamic_cast<Widget*>(_parent)) {
            const Size size = parent->getContentSize();
            setPosition(Vec2(size.width * percent.x, size.height * percent.y));
        }
    }
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    // A unified size takes no part in the switch: the flag stays as it was and the custom size is
    // applied again.
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore) return;
    _ignoreSize = ignore;
    setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
}

// Lets a subclass report a new renderer size. The reported size is used if the widget follows its
// renderer; otherwise the custom size is applied again.
void Widget::updateSizeFromRenderer(const Size& size) {
    setContentSize((_unifySize || _ignoreSize) ? size : _customSize);
}

// Reaches direct children only. Deeper widgets follow when a child's own setContentSize gets here,
// so a plain node in between ends the chain.
void Widget::onSizeChanged() {
    // A copy: a child's resize may change this list.
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) widget->updateSizeAndPosition();
    }
}

// The four boundaries are in the parent's coordinates and leave out scale and rotation. At x 100
// with anchor 0.5 and width 40, left is 80 and right is 120.
float Widget::getLeftBoundary() const { return getPosition().x - _anchorPoint.x * _contentSize.width; }
float Widget::getBottomBoundary() const { return getPosition().y - _anchorPoint.y * _contentSize.height; }
float Widget::getRightBoundary() const { return getLeftBoundary() + _contentSize.width; }
float Widget::getTopBoundary() const { return getBottomBoundary() + _contentSize.height; }

// Gives the world position of the anchor point, not of the lower left corner.
Vec2 Widget::getWorldPosition() const {
    return convertToWorldSpace(Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

void Widget::refreshDisplayedRGBA() {
    setColor(getColor());
    setOpacity(getOpacity());
}

// ---------------------------------------------------------------- flipping

void Widget::setFlippedX(bool flippedX) {
    // The scale has to be read before the flag changes. With a scale of 2, the getter gives 2 and
    // the setter then stores -2. Read afterwards, the getter would give -2, the setter would store
    // 2, and nothing would flip.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

// The sign for flipping exists only in the base class's value. The getter takes it off again, so
// callers see the scale they set whether or not the widget is flipped.
void Widget::setScaleX(float scaleX) { ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX); }

float Widget::getScaleX() const {
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

void Widget::setScaleY(float scaleY) { ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY); }

float Widget::getScaleY() const {
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

// Goes through the setters of this class so that a flip on either axis survives a uniform scale.
void Widget::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

// Reports the horizontal scale even when the vertical one differs.
float Widget::getScale() const { return getScaleX(); }

void Widget::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

// ---------------------------------------------------------------- touches

void Widget::setTouchEnabled(bool enabled) {
    // Without this check a second enabling call would register another listener and lose the
    // pointer to the first, which could then no longer be removed.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        // Each enabling makes a new listener that swallows touches, so a setting made through
        // setSwallowTouches does not outlast turning touch off and on.
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener.get(), this);
    } else {
        if (_touchListener && _eventDispatcher) _eventDispatcher->removeEventListener(_touchListener.get());
        _touchListener = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow) {
    // The setting lives in the listener, so this has an effect only after touch has been enabled.
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const { return _touchListener && _touchListener->isSwallowTouches(); }

// Tests in the widget's own coordinates, so its position, scale and rotation are already accounted
// for. The edges count as inside.
bool Widget::hitTest(const Vec2& worldPoint) const {
    const Vec2 point = convertToNodeSpace(worldPoint);
    return point.x >= 0.0f && point.y >= 0.0f && point.x <= _contentSize.width && point.y <= _contentSize.height;
}

bool Widget::isAncestorsEnabled() const {
    // The cast only meets the parameter type of getAncestorWidget; nothing is changed. The
    // widget's own flag is not looked at here, and onTouchBegan tests it separately.
    for (Widget* ancestor = getAncestorWidget(const_cast<Widget*>(this)); ancestor;
         ancestor = getAncestorWidget(ancestor)) {
        if (!ancestor->isEnabled()) return false;
    }
    return true;
}

bool Widget::isAncestorsVisible() const {
    // Unlike the enabled test, this includes plain nodes, since a hidden node of either kind hides
    // what is below it.
    for (const Node* node = _parent; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

// Finds the nearest clipping layout, then asks that layout the same question, so nested clipping
// areas must all contain the point. With no clipping layout the answer is true. Each widget asked
// also records in _affectByClipping whether such a layout was found.
bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) {
    _affectByClipping = false;
    Layout* clippingParent = nullptr;
    for (Node* node = _parent; node; node = node->getParent()) {
        auto* widget = dynamic_cast<Widget*>(node);
        // The first plain node ends the search, so a clipping layout above it has no say.
        if (!widget) break;
        auto* layout = dynamic_cast<Layout*>(widget);
        if (layout && layout->isClippingEnabled()) {
            clippingParent = layout;
            break;
        }
    }
    if (!clippingParent) return true;
    _affectByClipping = true;
    if (!clippingParent->hitTest(worldPoint)) return false;
    return clippingParent->isClippingParentContainsPoint(worldPoint);
}

// Claims the touch only if the widget and its ancestors are enabled and visible and the point is
// inside it and its clipping layouts. Returning false leaves the touch to other listeners, and the
// later phases do not come here.
bool Widget::onTouchBegan(Touch* touch, Event*) {
    _hitted = false;
    if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible()) {
        _touchBeganPosition = touch->getLocation();
        _hitted = hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition);
    }
    if (!_hitted) return false;
    setHighlighted(true);
    // The callbacks below may remove this widget.
    RefPtr<Widget> guard(this);
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    RefPtr<Widget> guard(this);
    _touchMovePosition = touch->getLocation();
    // Only the widget's own area counts now, not the clipping layouts. Sliding out drops the
    // highlight and sliding back restores it, so a touch that returns before release can still
    // click.
    setHighlighted(hitTest(_touchMovePosition));
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    RefPtr<Widget> guard(this);
    _touchEndPosition = touch->getLocation();
    // The ancestors are told before the highlight is read. One that clears the sender's highlight
    // in interceptTouchEvent thereby turns this release into a cancel.
    if (_propagateTouchEvents) propagateTouchEvent(TouchEventType::ENDED, this, touch);
    // Saved because the next call clears the flag that the choice below depends on.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

// Treated like a release outside the widget, except that the ancestors are not told.
void Widget::onTouchCancelled(Touch*, Event*) {
    RefPtr<Widget> guard(this);
    setHighlighted(false);
    cancelUpEvent();
}

// Starts at the direct parent, so the widget's own interceptTouchEvent is not asked. A plain node
// as parent stops the event.
void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    if (auto* parent = dynamic_cast<Widget*>(_parent)) parent->interceptTouchEvent(event, sender, touch);
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // By default the phase just travels upward with the original sender. An override that does not
    // pass it on ends the journey there.
    if (auto* parent = dynamic_cast<Widget*>(_parent)) parent->interceptTouchEvent(event, sender, touch);
}

void Widget::pushDownEvent() {
    RefPtr<Widget> guard(this);
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::BEGAN);
}

void Widget::moveEvent() {
    RefPtr<Widget> guard(this);
    if (_touchEventCallback) _touchEventCallback(this, TouchEventType::MOVED);
}

// The touch callback hears ENDED before the click callback runs.
void Widget::releaseUpEvent() {
    RefPtr<Widget> guard(this);
    // Copies: a callback may replace the callbacks while it runs.
    if (ccWidgetTouchCallback touch = _touchEventCallback) touch(this, TouchEventType::ENDED);
    // Read after the touch callback has returned, so a click callback it has just set or cleared
    // already counts.
    if (ccWidgetClickCallback click = _clickEventCallback) click(this);
}

void Widget::cancelUpEvent() {
    RefPtr<Widget> guard(this);
    if (ccWidgetTouchCallback touch = _touchEventCallback) touch(this, TouchEventType::CANCELED);
}

// ---------------------------------------------------------------- layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter) return;
    // One parameter is held per layout kind: a second of the same kind replaces the first, while
    // other kinds stay stored. The kind set last becomes the one getLayoutParameter returns. A
    // null parameter removes nothing.
    _layoutParameterDictionary[static_cast<int>(parameter->getLayoutType())] = parameter;
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const {
    auto found = _layoutParameterDictionary.find(static_cast<int>(_layoutParameterType));
    return found == _layoutParameterDictionary.end() ? nullptr : found->second.get();
}

// ---------------------------------------------------------------- clone

Widget* Widget::clone() {
    // The virtual call lets a subclass supply an instance of its own class. Properties come before
    // children, so the copies are added to a parent that already has its size.
    Widget* widget = createCloneInstance();
    if (!widget) return nullptr;
    widget->copyProperties(this);
    widget->copyClonedWidgetChildren(this);
    return widget;
}

Widget* Widget::createCloneInstance() { return create(); }

void Widget::copyClonedWidgetChildren(Widget* model) {
    const Vector<Node*> children = model->getChildren();
    for (Node* child : children) {
        // Plain node children are left out of the copy. Each child widget clones its own subtree
        // before it is added.
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* copy = widget->clone()) addChild(copy);
        }
    }
}

// Runs on the copy and reads from the model. The order matters where a setter also changes other
// fields: the raw fields are written after the setter that would overwrite them.
void Widget::copyProperties(Widget* model) {
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Written directly, because ignoreContentAdaptWithSize would resize the copy at once.
    // setContentSize reads it next, so it has to be in place by then.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // setContentSize stored the model's content size as the custom size; this puts back the
    // model's own value, which differs if the model follows its renderer.
    _customSize = model->_customSize;
    _sizeType = model->getSizeType();
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    // getScaleX gives the scale without the flip, and setFlippedX below adds the sign. A flipped
    // model with a stored -2 hands over 2, and the copy ends at -2 as well.
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    _touchEventCallback = model->_touchEventCallback;
    _clickEventCallback = model->_clickEventCallback;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;
    copySpecialProperties(model);
    for (auto& [type, parameter] : model->_layoutParameterDictionary) {
        // The copy gets parameters of its own, so changing a margin on one widget does not move
        // the other.
        if (parameter) setLayoutParameter(parameter->clone());
    }
    // The kind set last on the model stays the current one.
    if (model->getLayoutParameter()) _layoutParameterType = model->_layoutParameterType;
    // The user object is shared with the model, not cloned.
    setUserObject(model->getUserObject());
}

}  // namespace ge::ui
