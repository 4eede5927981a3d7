/*
 * Scrolls a larger inner container inside a clipping view by changing that container's position.
 * Touches arrive directly or from a child through interceptTouchEvent, become pressBegan,
 * pressMoved and pressEnded, and a release hands over to a bounce or to inertia. update advances
 * those motions frame by frame: an auto-scroll step goes through scrollInnerContainer, which
 * limits the offset and reports events, and a scroll that stops may start a bounce. With y
 * pointing up and the container anchored at its bottom left, the top of the content shows when y
 * is the view height minus the inner height. Jumps set the position directly and report no events.
 */
#include "ui/ScrollView.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Touch.h"

namespace ge::ui {

namespace {
// Slows a flick by 1000 units per second each second; the value is negative because it is added to
// the starting speed.
constexpr float kAutoScrollAcceleration = -1000.0f;
// In seconds. A press has to last longer than this to flick, which also keeps the division by
// _slidTime away from zero.
constexpr float kMinInertiaSlideTime = 0.016f;
constexpr float kMaxInertiaSpeed = 1000.0f;
// Seconds a bounce takes whatever its length, because its speed is computed from the distance to
// cover.
constexpr float kBounceTime = 0.2f;
const Vec2 kUp(0.0f, 1.0f);
const Vec2 kDown(0.0f, -1.0f);
const Vec2 kLeft(-1.0f, 0.0f);
const Vec2 kRight(1.0f, 0.0f);
}  // namespace

ScrollView::ScrollView() { setTouchEnabled(true); }
ScrollView::~ScrollView() = default;

ScrollView* ScrollView::create() { return createWith<ScrollView>([](ScrollView* v) { return v->init(); }); }

Ref* ScrollView::createInstance() { return create(); }

std::string ScrollView::getDescription() const { return "ScrollView"; }

bool ScrollView::init() {
    if (!Layout::init()) return false;
    setClippingEnabled(true);
    // The container comes from initRenderer and stays null if its creation failed, so it is tested
    // here and before nearly every later use. Its own touch handling is switched off so that the
    // scroll view handles the drags.
    if (_innerContainer) _innerContainer->setTouchEnabled(false);
    return true;
}

void ScrollView::initRenderer() {
    Layout::initRenderer();
    _innerContainer = Layout::create();
    if (!_innerContainer) return;
    // White and full opacity are the neutral values for cascading, so the container passes the
    // view's colour and opacity on to the children unchanged.
    _innerContainer->setColor(Color3B(255, 255, 255));
    _innerContainer->setOpacity(255);
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    // It has to be a protected child: the addChild overloads of this class forward to
    // _innerContainer, which is already set, and would add the container to itself.
    addProtectedChild(_innerContainer, 1, 1);
    _innerContainer->markAsPartOf(this);
}

// The motion code switches on this value and not on _direction, so the snap directions need no
// cases of their own. Only BOTH maps to BOTH, which is why code that tests _direction for BOTH
// directly agrees with it.
ScrollView::Direction ScrollView::axis() const {
    switch (_direction) {
    case Direction::VERTICAL:
    case Direction::SNAP_HORIZONTAL:
        return Direction::VERTICAL;
    case Direction::HORIZONTAL:
    case Direction::SNAP_VERTICAL:
        return Direction::HORIZONTAL;
    case Direction::BOTH:
        return Direction::BOTH;
    default:
        return Direction::NONE;
    }
}

// ---------------------------------------------------------------- children

void ScrollView::addChild(Node* child) {
    if (child) addChild(child, child->getLocalZOrder(), child->getTag());
}
void ScrollView::addChild(Node* child, int localZOrder) {
    if (child) addChild(child, localZOrder, child->getTag());
}
void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    // Without an inner container the child is dropped silently.
    if (_innerContainer) _innerContainer->addChild(child, localZOrder, tag);
}
void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_innerContainer) _innerContainer->addChild(child, localZOrder, name);
}
Node* ScrollView::getChildByTag(int tag) const {
    return _innerContainer ? _innerContainer->getChildByTag(tag) : nullptr;
}
Node* ScrollView::getChildByName(const std::string& name) const {
    return _innerContainer ? _innerContainer->getChildByName(name) : nullptr;
}
// The fallback to the view's own list exists because a reference has to be returned even when
// there is no container.
Vector<Node*>& ScrollView::getChildren() { return _innerContainer ? _innerContainer->getChildren() : _children; }
const Vector<Node*>& ScrollView::getChildren() const {
    // The cast selects the const overload; the member pointer still points to a non-const Layout
    // inside a const method.
    return _innerContainer ? static_cast<const Layout*>(_innerContainer)->getChildren() : _children;
}
ssize_t ScrollView::getChildrenCount() const { return _innerContainer ? _innerContainer->getChildrenCount() : 0; }
void ScrollView::removeChild(Node* child, bool cleanup) {
    if (_innerContainer) _innerContainer->removeChild(child, cleanup);
}
void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (_innerContainer) _innerContainer->removeAllChildrenWithCleanup(cleanup);
}
void ScrollView::setLayoutType(Type type) {
    if (_innerContainer) _innerContainer->setLayoutType(type);
}
Layout::Type ScrollView::getLayoutType() const {
    return _innerContainer ? _innerContainer->getLayoutType() : Type::ABSOLUTE;
}
// Only clears the dirty flag. The added children live in the inner container, which holds the
// layout type and arranges them itself.
void ScrollView::doLayout() { _doLayoutDirty = false; }

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    const Type type = getLayoutType();
    if (_innerContainer && (type == Type::VERTICAL || type == Type::HORIZONTAL)) {
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    // Other layout types, and a view without a container, go straight to Widget's search and
    // bypass Layout's.
    return Widget::findNextFocusedWidget(direction, current);
}

// ---------------------------------------------------------------- sizes

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // The bottom and left boundaries stay at 0, so only the top and right ones follow the size.
    // With bounce on, content may be pulled a third of the view inwards: at a height of 300 its
    // bottom edge may rise to 100 and its top edge may sink to 200.
    _topBoundary = h;
    _rightBoundary = w;
    _bounceTopBoundary = h - h / 3.0f;
    _bounceBottomBoundary = h / 3.0f;
    _bounceLeftBoundary = w / 3.0f;
    _bounceRightBoundary = w - w / 3.0f;
    if (!_innerContainer) return;
    const Size inner = _innerContainer->getContentSize();
    // The container is never left smaller than the view here, otherwise opposite edges could both
    // lie inside the view and the bounce would have no resting place.
    _innerContainer->setContentSize(Size(std::max(inner.width, w), std::max(inner.height, h)));
    // Resizing the view therefore resets the scroll position to the top left: a view 300 high with
    // an inner height of 1000 gets y = -700.
    _innerContainer->setPosition(Vec2(0.0f, h - _innerContainer->getContentSize().height));
}

const Size& ScrollView::getInnerContainerSize() const {
    // The result is a reference, so the fallback has to be the long-lived Size::ZERO and not a
    // temporary.
    return _innerContainer ? _innerContainer->getContentSize() : Size::ZERO;
}

// Resizes the content, tries to keep its top edge in place, then pulls back any edge that ended up
// inside the view. The shift goes through scrollInnerContainer, so listeners get a SCROLLING event
// from a resize unless the direction is NONE or, for HORIZONTAL, the right edge is still outside
// the view.
void ScrollView::setInnerContainerSize(const Size& size) {
    if (!_innerContainer) return;
    const Size old = _innerContainer->getContentSize();
    float width = size.width;
    float height = size.height;
    if (width < _contentSize.width) {
        log("Inner width <= scrollview width, it will be force sized!");
        width = _contentSize.width;
    }
    if (height < _contentSize.height) {
        log("Inner height <= scrollview height, it will be force sized!");
        height = _contentSize.height;
    }
    _innerContainer->setContentSize(Size(width, height));
    // Has to be read after the resize and before the shift: it tells whether the new width leaves
    // the right edge at or inside the view's right edge, the case in which the container moves
    // sideways.
    const bool rightInside = _innerContainer->getRightBoundary() <= _contentSize.width;
    switch (axis()) {
    case Direction::VERTICAL:
        // Growing from 300 to 400 gives an offset of -100: with the container anchored at its
        // bottom, the extra height would push the top edge up, and this brings it down again.
        scrollInnerContainer(0.0f, old.height - height);
        break;
    case Direction::HORIZONTAL:
        if (rightInside) scrollInnerContainer(old.width - width, 0.0f);
        break;
    case Direction::BOTH:
        scrollInnerContainer(rightInside ? old.width - width : 0.0f, old.height - height);
        break;
    default:
        break;
    }
    const Vec2 anchor = _innerContainer->getAnchorPoint();
    const Size inner = _innerContainer->getContentSize();
    // These four corrections are needed because bounce limits let the shift above stop with an
    // edge inside the view. As the size is at least the view's, aligning one edge cannot expose
    // the opposite one. With anchor x 0, view width 200 and inner width 500, a right edge inside
    // the view is fixed by x = 200 - 500 = -300.
    if (_innerContainer->getLeftBoundary() > 0.0f) {
        _innerContainer->setPositionX(anchor.x * inner.width);
    }
    if (_innerContainer->getRightBoundary() < _contentSize.width) {
        _innerContainer->setPositionX(_contentSize.width - (1.0f - anchor.x) * inner.width);
    }
    if (_innerContainer->getBottomBoundary() > 0.0f) {
        _innerContainer->setPositionY(anchor.y * inner.height);
    }
    if (_innerContainer->getTopBoundary() < _contentSize.height) {
        _innerContainer->setPositionY(_contentSize.height - (1.0f - anchor.y) * inner.height);
    }
}

// ---------------------------------------------------------------- events

void ScrollView::dispatchEvent(EventType type) {
    // A callback may release the last outside reference to this view; the guard keeps it alive
    // until both callbacks have run.
    RefPtr<ScrollView> guard(this);
    // Copies: a callback may replace the callbacks while it runs.
    if (ccScrollViewCallback callback = _eventCallback) callback(this, type);
    // Copied only after the first callback has returned, so a change that callback makes to this
    // one already counts. The event arrives as its number, so the values of EventType matter to
    // this listener.
    if (ccWidgetEventCallback editor = _ccEventCallback) editor(this, static_cast<int>(type));
}

// ---------------------------------------------------------------- moves

void ScrollView::moveInnerContainer(float offsetX, float offsetY) {
    if (!_innerContainer) return;
    // Applies no limits; scrollInnerContainer and bounceInnerContainer shorten the offset before
    // they call this.
    _moveChildPoint = _innerContainer->getPosition() + Vec2(offsetX, offsetY);
    _innerContainer->setPosition(_moveChildPoint);
}

// Shortens the offset so that no edge passes its limit, then moves the container. Landing exactly
// on a limit counts as reaching it, so a zero offset at a limit can return false too. With a view
// 300 high and bounce on, the bottom limit is 100: a bottom edge at 90 with offset 20 moves by 10,
// reports SCROLL_TO_BOTTOM and returns false. An auto-scroll takes false as its signal to stop.
bool ScrollView::scrollInnerContainer(float offsetX, float offsetY) {
    // Sent before the edges are read, so a callback that moves the container is taken into
    // account. It is sent even when the direction allows no movement.
    dispatchEvent(EventType::SCROLLING);
    if (!_innerContainer) return true;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float top = _innerContainer->getTopBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    const float left = _innerContainer->getLeftBoundary();
    const float right = _innerContainer->getRightBoundary();
    float dx = offsetX;
    float dy = offsetY;
    bool free = true;
    auto checkBottom = [&] {
        if (bottom + dy >= bottomLimit) {
            dy = bottomLimit - bottom;
            // The limit events go out before the container moves, so a listener still sees the old
            // position.
            dispatchEvent(EventType::SCROLL_TO_BOTTOM);
            free = false;
        }
    };
    auto checkTop = [&] {
        if (top + dy <= topLimit) {
            dy = topLimit - top;
            dispatchEvent(EventType::SCROLL_TO_TOP);
            free = false;
        }
    };
    auto checkRight = [&] {
        if (right + dx <= rightLimit) {
            dx = rightLimit - right;
            dispatchEvent(EventType::SCROLL_TO_RIGHT);
            free = false;
        }
    };
    auto checkLeft = [&] {
        if (left + dx >= leftLimit) {
            dx = leftLimit - left;
            dispatchEvent(EventType::SCROLL_TO_LEFT);
            free = false;
        }
    };
    switch (axis()) {
    case Direction::VERTICAL:
        checkBottom();
        // Works on the dy that checkBottom may just have shortened, since the lambdas share dx and
        // dy.
        checkTop();
        moveInnerContainer(0.0f, dy);
        break;
    case Direction::HORIZONTAL:
        checkRight();
        checkLeft();
        moveInnerContainer(dx, 0.0f);
        break;
    case Direction::BOTH:
        // With both axes free, only the limits lying in the direction of travel are checked, so an
        // axis that does not move reports no event and does not end the scroll.
        if (dx > 0) checkLeft();
        if (dx < 0) checkRight();
        if (dy > 0) checkBottom();
        if (dy < 0) checkTop();
        moveInnerContainer(dx, dy);
        break;
    default:
        break;
    }
    return free;
}

// Unlike a scroll, a bounce aims at the view's real edges from the inside: content moving right
// stops when its right edge meets the view's right edge. With a view 300 wide, a right edge at 280
// and an offset of 30, it moves 20, reports BOUNCE_RIGHT and returns false, which makes stepBounce
// end the bounce.
bool ScrollView::bounceInnerContainer(float offsetX, float offsetY) {
    if (!_innerContainer) return false;
    const float top = _innerContainer->getTopBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    const float left = _innerContainer->getLeftBoundary();
    const float right = _innerContainer->getRightBoundary();
    float dx = offsetX;
    float dy = offsetY;
    // No movement counts as still bouncing, so a frame with a dt of zero does not end the bounce
    // early.
    if (dx == 0 && dy == 0) return true;
    bool free = true;
    if (dx > 0 && right + dx >= _rightBoundary) {
        dx = _rightBoundary - right;
        dispatchEvent(EventType::BOUNCE_RIGHT);
        free = false;
    }
    if (dx < 0 && left + dx <= _leftBoundary) {
        dx = _leftBoundary - left;
        dispatchEvent(EventType::BOUNCE_LEFT);
        free = false;
    }
    if (dy > 0 && top + dy >= _topBoundary) {
        dy = _topBoundary - top;
        dispatchEvent(EventType::BOUNCE_TOP);
        free = false;
    }
    if (dy < 0 && bottom + dy <= _bottomBoundary) {
        dy = _bottomBoundary - bottom;
        dispatchEvent(EventType::BOUNCE_BOTTOM);
        free = false;
    }
    moveInnerContainer(dx, dy);
    return free;
}

// ---------------------------------------------------------------- auto-scroll

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float time, bool attenuated) {
    // Sets up the state that stepAutoScroll consumes; the container itself first moves on the next
    // update, except in the instant case below.
    if (!_innerContainer) return;
    // No time to move in (or none given): go there at once.
    if (!(time > 0.0f)) {
        jumpToPosition(destination);
        return;
    }
    _needCheckAutoScrollDestination = false;
    _autoScrollDestination = destination;
    const Vec2 v = destination - _innerContainer->getPosition();
    const float distance = v.length();
    _autoScrollDir = v.getNormalized();
    if (attenuated) {
        // These values make the speed fall to zero just as the distance is covered. For 100 units
        // in 2 seconds the starting speed is 100 and the acceleration -50: the speed is 0 at 2
        // seconds, after 100 * 2 - 50 * 4 / 2 = 100 units.
        _autoScrollAcceleration = -(2.0f * distance) / (time * time);
        _autoScrollOriginalSpeed = 2.0f * distance / time;
    } else {
        // A constant speed does not run out by itself, so each step has to be compared with the
        // destination.
        _needCheckAutoScrollDestination = true;
        _autoScrollAcceleration = kAutoScrollAcceleration;
        _autoScrollOriginalSpeed = distance / time;
    }
    _autoScrollAddUpTime = 0;
    _isAutoScrollSpeedAttenuated = attenuated;
    _autoScroll = true;
}

// Ends the scroll and lets the content bounce back if it stopped past an edge. The state is
// cleared first because startBounceIfNeeded sends events: a callback that starts a new scroll
// there would otherwise have it wiped.
void ScrollView::stopAutoScroll() {
    _autoScroll = false;
    _autoScrollAddUpTime = 0;
    _autoScrollOriginalSpeed = 0;
    startBounceIfNeeded();
}

// Moves the container by one frame's share of the current auto-scroll, whether it came from a
// flick or from a request, and stops when the speed runs out, the destination is reached or a
// limit is hit.
void ScrollView::stepAutoScroll(float dt) {
    const float t0 = _autoScrollAddUpTime;
    _autoScrollAddUpTime = t0 + dt;
    if (_isAutoScrollSpeedAttenuated) {
        // The step in which the speed would reach zero or turn negative ends the scroll without
        // moving; going on would run the content backwards. A start at the destination has speed 0
        // and so ends on its first step.
        if (_autoScrollOriginalSpeed + _autoScrollAcceleration * (t0 + dt) <= 0) {
            stopAutoScroll();
            return;
        }
        // Distance under constant deceleration between t0 and t0 + dt, which is the speed halfway
        // through the step times dt. With speed 200, acceleration -200, t0 = 0 and dt = 0.1 this
        // is (200 - 10) * 0.1 = 19.
        const float length = (_autoScrollOriginalSpeed + _autoScrollAcceleration * (2.0f * t0 + dt) * 0.5f) * dt;
        if (!scrollInnerContainer(_autoScrollDir.x * length, _autoScrollDir.y * length)) stopAutoScroll();
    } else if (_needCheckAutoScrollDestination) {
        float dx = _autoScrollDir.x * dt * _autoScrollOriginalSpeed;
        float dy = _autoScrollDir.y * dt * _autoScrollOriginalSpeed;
        const bool notReached = clampAutoScrollStep(dx, dy);
        // The shortened last step is still carried out before the stop, so the container lands on
        // the destination and not one step short of it.
        const bool moved = scrollInnerContainer(dx, dy);
        if (!notReached || !moved) stopAutoScroll();
    } else if (!scrollInnerContainer(_autoScrollDir.x * dt * _autoScrollOriginalSpeed,
                                     _autoScrollDir.y * dt * _autoScrollOriginalSpeed)) {
        stopAutoScroll();
    }
}

// Shortens a constant-speed step that would overshoot the destination and returns false once it is
// reached. On a vertical scroll the bottom edge is compared: at -50 with a step of 80 and a target
// of 0, the step becomes 50 and the result is false.
bool ScrollView::clampAutoScrollStep(float& dx, float& dy) {
    if (!_innerContainer) return true;
    const Vec2 d = _autoScrollDestination;
    bool notReached = true;
    auto atLeast = [&](float edge, float& offset, float target) {
        if (edge + offset >= target) {
            offset = target - edge;
            notReached = false;
        }
    };
    auto atMost = [&](float edge, float& offset, float target) {
        if (edge + offset <= target) {
            offset = target - edge;
            notReached = false;
        }
    };
    const float left = _innerContainer->getLeftBoundary();
    const float right = _innerContainer->getRightBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    const float top = _innerContainer->getTopBoundary();
    switch (axis()) {
    case Direction::VERTICAL:
        if (_autoScrollDir.y > 0) {
            atLeast(bottom, dy, d.y);
        } else {
            atMost(bottom, dy, d.y);
        }
        break;
    case Direction::HORIZONTAL:
        if (_autoScrollDir.x > 0) {
            atLeast(left, dx, d.x);
        } else {
            atMost(left, dx, d.x);
        }
        break;
    case Direction::BOTH:
        if (dx > 0) atLeast(left, dx, d.x);
        if (dx < 0) atMost(right, dx, d.x);
        if (dy > 0) atLeast(bottom, dy, d.y);
        if (dy < 0) atMost(top, dy, d.y);
        break;
    default:
        break;
    }
    return notReached;
}

// Places the container at once, with no event and no bounce. On the axes that scroll, a coordinate
// at or below zero is raised to view size minus inner size, so the top or right edge is not pulled
// inside the view: with heights 300 and 1000, y = -900 becomes -700. Positive coordinates are used
// as given.
void ScrollView::jumpToPosition(const Vec2& destination) {
    if (!_innerContainer) return;
    const Size inner = _innerContainer->getContentSize();
    float x = destination.x;
    float y = destination.y;
    const Direction a = axis();
    if ((a == Direction::VERTICAL || a == Direction::BOTH) && y <= 0) {
        y = std::max(y, _contentSize.height - inner.height);
    }
    if ((a == Direction::HORIZONTAL || a == Direction::BOTH) && x <= 0) {
        x = std::max(x, _contentSize.width - inner.width);
    }
    _innerContainer->setPosition(Vec2(x, y));
}

// ---------------------------------------------------------------- drag end and bounce

void ScrollView::endDragTracking() {
    // Content already past an edge goes back instead of flying on, so the bounce is tried before
    // inertia.
    if (startBounceIfNeeded()) return;
    if (!_inertiaScrollEnabled || !(_slidTime > kMinInertiaSlideTime)) return;
    // Both points are converted to the view's own space, so the speed is in the units the
    // container moves in even when the view is scaled.
    const Vec2 b = convertToNodeSpace(_touchBeganPosition);
    const Vec2 e = convertToNodeSpace(_touchEndPosition);
    float distance = 0;
    Vec2 direction;
    switch (axis()) {
    case Direction::VERTICAL:
        distance = e.y - b.y;
        direction = distance < 0 ? kDown : kUp;
        break;
    case Direction::HORIZONTAL:
        distance = e.x - b.x;
        direction = distance < 0 ? kLeft : kRight;
        break;
    case Direction::BOTH:
        direction = (e - b).getNormalized();
        distance = (e - b).length();
        break;
    default:
        break;
    }
    // This is the average speed over the whole press, not the speed at release. 300 units in 0.2
    // seconds would be 1500 and is capped at 1000; at the flick's deceleration that runs for 1
    // second and covers at most 500 units. If the direction is NONE the speed is 0 and the first
    // step ends the scroll.
    const float speed = std::min(std::abs(distance) / _slidTime, kMaxInertiaSpeed);
    _autoScrollAddUpTime = 0;
    _autoScrollDir = direction;
    _isAutoScrollSpeedAttenuated = true;
    _needCheckAutoScrollDestination = false;
    _autoScrollOriginalSpeed = speed;
    _autoScroll = true;
    _autoScrollAcceleration = kAutoScrollAcceleration;
    _slidTime = 0;
}

// Refreshes the four flags from the container's current edges and reports each edge found inside
// the view. The comparisons are strict, so content resting exactly on an edge needs no bounce.
void ScrollView::checkBounceEdges() {
    if (!_innerContainer) return;
    _bottomBounceNeeded = _innerContainer->getBottomBoundary() > _bottomBoundary;
    if (_bottomBounceNeeded) dispatchEvent(EventType::SCROLL_TO_BOTTOM);
    _topBounceNeeded = _innerContainer->getTopBoundary() < _topBoundary;
    if (_topBounceNeeded) dispatchEvent(EventType::SCROLL_TO_TOP);
    _rightBounceNeeded = _innerContainer->getRightBoundary() < _rightBoundary;
    if (_rightBounceNeeded) dispatchEvent(EventType::SCROLL_TO_RIGHT);
    _leftBounceNeeded = _innerContainer->getLeftBoundary() > _leftBoundary;
    if (_leftBounceNeeded) dispatchEvent(EventType::SCROLL_TO_LEFT);
}

// Works out the shortest way back for content pulled past an edge or a corner. Returns false if
// nothing has to move, if bounce is off or if there is no container; endDragTracking then goes on
// to inertia.
bool ScrollView::startBounceIfNeeded() {
    if (!_bounceEnabled || !_innerContainer) return false;
    checkBounceEdges();
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // Read after checkBounceEdges, whose events may have led a callback to move the container.
    const float l = _innerContainer->getLeftBoundary();
    const float r = _innerContainer->getRightBoundary();
    const float b = _innerContainer->getBottomBoundary();
    const float t = _innerContainer->getTopBoundary();
    Vec2 v;
    // Corners are tested before the single edges, otherwise only one of the two gaps would be
    // closed.
    if (_topBounceNeeded && _leftBounceNeeded) {
        v = Vec2(0 - l, h - t);
    } else if (_topBounceNeeded && _rightBounceNeeded) {
        v = Vec2(w - r, h - t);
    } else if (_topBounceNeeded) {
        v = Vec2(0, h - t);
    } else if (_bottomBounceNeeded && _leftBounceNeeded) {
        v = Vec2(0 - l, 0 - b);
    } else if (_bottomBounceNeeded && _rightBounceNeeded) {
        v = Vec2(w - r, 0 - b);
    } else if (_bottomBounceNeeded) {
        v = Vec2(0, 0 - b);
    } else if (_leftBounceNeeded) {
        v = Vec2(0 - l, 0);
    } else if (_rightBounceNeeded) {
        v = Vec2(w - r, 0);
    } else {
        return false;
    }
    // A top edge at 240 in a view 300 high leaves a gap of 60, so the speed is 60 / 0.2 = 300
    // units per second.
    _bounceOriginalSpeed = v.length() / kBounceTime;
    _bounceDir = v.getNormalized();
    _bouncing = true;
    return true;
}

void ScrollView::stopBounce() {
    _bouncing = false;
    _bounceOriginalSpeed = 0;
    _leftBounceNeeded = _topBounceNeeded = _rightBounceNeeded = _bottomBounceNeeded = false;
}

void ScrollView::stepBounce(float dt) {
    // Written as a negated comparison so that NaN ends the bounce as well as zero.
    if (!(_bounceOriginalSpeed > 0)) {
        stopBounce();
        return;
    }
    if (!bounceInnerContainer(_bounceDir.x * dt * _bounceOriginalSpeed, _bounceDir.y * dt * _bounceOriginalSpeed)) {
        stopBounce();
    }
}

// ---------------------------------------------------------------- frames and touches

void ScrollView::onEnter() {
    Layout::onEnter();
    // update drives auto-scrolls and bounces and measures the press time, so without this only
    // drags and jumps would move the content.
    scheduleUpdate();
}

// The auto-scroll goes first, so a bounce started by its end makes its first step in the same
// frame. The guard covers the whole method because the one in dispatchEvent ends with each event,
// while the steps go on using members afterwards.
void ScrollView::update(float dt) {
    RefPtr<ScrollView> guard(this);
    if (_autoScroll) stepAutoScroll(dt);
    if (_bouncing) stepBounce(dt);
    if (_bePressed) _slidTime += dt;
}

// Stops whatever is moving, so the content stays under the finger. The scroll state is cleared by
// hand because stopAutoScroll could start a bounce during the press.
void ScrollView::pressBegan(Touch*) {
    _autoScroll = false;
    _autoScrollAddUpTime = 0;
    _autoScrollOriginalSpeed = 0;
    if (_bouncing) stopBounce();
    _slidTime = 0;
    _bePressed = true;
}

void ScrollView::pressMoved(Touch* touch) {
    // Converting both points and subtracting gives the movement in the view's own units, so the
    // content keeps up with the finger when the view is scaled or rotated.
    const Vec2 delta = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    switch (axis()) {
    case Direction::VERTICAL:
        scrollInnerContainer(0.0f, delta.y);
        break;
    case Direction::HORIZONTAL:
        scrollInnerContainer(delta.x, 0.0f);
        break;
    case Direction::BOTH:
        scrollInnerContainer(delta.x, delta.y);
        break;
    default:
        break;
    }
}

void ScrollView::pressEnded(Touch*) {
    endDragTracking();
    _bePressed = false;
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    RefPtr<ScrollView> guard(this);
    const bool pass = Layout::onTouchBegan(touch, event);
    // _hitted is read after the Layout handler has processed the touch. When a child's touch is
    // being intercepted, interceptTouchEvent has already begun the press, and a second one here
    // would handle the touch twice.
    if (!_isInterceptTouch && _hitted) pressBegan(touch);
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    RefPtr<ScrollView> guard(this);
    Layout::onTouchMoved(touch, event);
    if (!_isInterceptTouch) pressMoved(touch);
}

// The Layout handler runs before pressEnded because the flick is computed from the recorded start
// and end positions, and in this class only interceptTouchEvent records them. The flag is tested
// before it is cleared, so an intercepted touch is not ended a second time here.
void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<ScrollView> guard(this);
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch) pressEnded(touch);
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<ScrollView> guard(this);
    Layout::onTouchCancelled(touch, event);
    if (!_isInterceptTouch) pressEnded(touch);
    _isInterceptTouch = false;
}

// Runs a press on behalf of a child widget that received the touch. It records the start and end
// positions itself, since endDragTracking needs them for the flick.
void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    RefPtr<ScrollView> guard(this);
    const Vec2 p = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        // Makes the view's own touch handlers leave this press alone.
        _isInterceptTouch = true;
        _touchBeganPosition = p;
        pressBegan(touch);
        break;
    case TouchEventType::MOVED:
        _touchMovePosition = p;
        // The distance is measured from where the child was touched and must exceed the offset:
        // with the default of 5, a move by (3, 4) is exactly 5 and does not scroll yet. Only the
        // latest movement is applied after that, so the content does not jump by the distance
        // already covered.
        if (sender->getTouchBeganPosition().distance(p) > _childFocusCancelOffset) {
            sender->setHighlighted(false);
            pressMoved(touch);
        }
        break;
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        // Has to be stored before pressEnded, which reads it to compute the flick.
        _touchEndPosition = p;
        pressEnded(touch);
        if (sender->isSwallowTouches()) _isInterceptTouch = false;
        break;
    }
}

// ---------------------------------------------------------------- programmatic scrolls

bool ScrollView::checkBothDirection() const {
    // The corner scrolls and jumps call this first and do nothing when it returns false.
    if (_direction == Direction::BOTH) return true;
    log("Scroll diretion is not both!");
    return false;
}

namespace {
// Zero stands in when there is no container, so targets can be computed without a test; the scroll
// and jump functions themselves then return early.
Vec2 innerPosition(const Layout* inner) { return inner ? inner->getPosition() : Vec2::ZERO; }
Size innerSize(const Layout* inner) { return inner ? inner->getContentSize() : Size::ZERO; }
}  // namespace

// At y = 0 the content's bottom edge lies on the view's. The current x is passed along so that the
// content does not drift sideways.
void ScrollView::scrollToBottom(float time, bool attenuated) {
    startAutoScrollToDestination(Vec2(innerPosition(_innerContainer).x, 0.0f), time, attenuated);
}
// With a view 300 high and an inner height of 1000 the target is y = -700, which puts the
// content's top edge on the view's.
void ScrollView::scrollToTop(float time, bool attenuated) {
    startAutoScrollToDestination(
        Vec2(innerPosition(_innerContainer).x, _contentSize.height - innerSize(_innerContainer).height), time,
        attenuated);
}
void ScrollView::scrollToLeft(float time, bool attenuated) {
    startAutoScrollToDestination(Vec2(0.0f, innerPosition(_innerContainer).y), time, attenuated);
}
void ScrollView::scrollToRight(float time, bool attenuated) {
    startAutoScrollToDestination(
        Vec2(_contentSize.width - innerSize(_innerContainer).width, innerPosition(_innerContainer).y), time,
        attenuated);
}
void ScrollView::scrollToTopLeft(float time, bool attenuated) {
    if (!checkBothDirection()) return;
    startAutoScrollToDestination(Vec2(0.0f, _contentSize.height - innerSize(_innerContainer).height), time,
                                 attenuated);
}
void ScrollView::scrollToTopRight(float time, bool attenuated) {
    if (!checkBothDirection()) return;
    const Size inner = innerSize(_innerContainer);
    startAutoScrollToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height), time,
                                 attenuated);
}
void ScrollView::scrollToBottomLeft(float time, bool attenuated) {
    if (!checkBothDirection()) return;
    startAutoScrollToDestination(Vec2::ZERO, time, attenuated);
}
void ScrollView::scrollToBottomRight(float time, bool attenuated) {
    if (!checkBothDirection()) return;
    startAutoScrollToDestination(Vec2(_contentSize.width - innerSize(_innerContainer).width, 0.0f), time,
                                 attenuated);
}
namespace {

// Percentages from outside: NaN is taken as 0, and values are clamped to
// 0 ... 100, with a log line either way.
float checkedPercent(float percent, const char* function) {
    if (percent >= 0.0f && percent <= 100.0f) return percent;
    // Both comparisons above are false for NaN, and so is this one, which is how NaN ends up as 0.
    const float clamped = percent > 100.0f ? 100.0f : 0.0f;
    log("ge: ScrollView::%s: %g%% is outside 0 ... 100; %g%% is used", function, static_cast<double>(percent),
        static_cast<double>(clamped));
    return clamped;
}

}  // namespace

// 0 percent is the top and 100 the bottom. With heights 300 and 1000, minY is -700, so 25 percent
// gives -700 + 175 = -525.
void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    percent = checkedPercent(percent, "scrollToPercentVertical");
    const float minY = _contentSize.height - innerSize(_innerContainer).height;
    startAutoScrollToDestination(Vec2(innerPosition(_innerContainer).x, minY - minY * percent / 100.0f), time,
                                 attenuated);
}
// 0 percent is the left edge and 100 the right. With an inner width of 600 in a view 200 wide, 50
// percent gives x = -(400 * 50 / 100) = -200.
void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    percent = checkedPercent(percent, "scrollToPercentHorizontal");
    const float w = innerSize(_innerContainer).width - _contentSize.width;
    startAutoScrollToDestination(Vec2(-(w * percent / 100.0f), innerPosition(_innerContainer).y), time, attenuated);
}
void ScrollView::scrollToPercentBothDirection(const Vec2& percentIn, float time, bool attenuated) {
    // Percentages are checked before the direction, so a bad one is logged even when no scroll
    // follows. A direction other than BOTH is ignored without a log line, unlike in the corner
    // functions.
    const Vec2 percent(checkedPercent(percentIn.x, "scrollToPercentBothDirection"),
                       checkedPercent(percentIn.y, "scrollToPercentBothDirection"));
    if (_direction != Direction::BOTH) return;
    const Size inner = innerSize(_innerContainer);
    const float minY = _contentSize.height - inner.height;
    const float w = inner.width - _contentSize.width;
    startAutoScrollToDestination(Vec2(-(w * percent.x / 100.0f), minY - minY * percent.y / 100.0f), time,
                                 attenuated);
}

void ScrollView::jumpToBottom() { jumpToPosition(Vec2(innerPosition(_innerContainer).x, 0.0f)); }
void ScrollView::jumpToTop() {
    jumpToPosition(Vec2(innerPosition(_innerContainer).x, _contentSize.height - innerSize(_innerContainer).height));
}
void ScrollView::jumpToLeft() { jumpToPosition(Vec2(0.0f, innerPosition(_innerContainer).y)); }
void ScrollView::jumpToRight() {
    jumpToPosition(Vec2(_contentSize.width - innerSize(_innerContainer).width, innerPosition(_innerContainer).y));
}
void ScrollView::jumpToTopLeft() {
    if (!checkBothDirection()) return;
    jumpToPosition(Vec2(0.0f, _contentSize.height - innerSize(_innerContainer).height));
}
void ScrollView::jumpToTopRight() {
    if (!checkBothDirection()) return;
    const Size inner = innerSize(_innerContainer);
    jumpToPosition(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height));
}
void ScrollView::jumpToBottomLeft() {
    if (!checkBothDirection()) return;
    jumpToPosition(Vec2::ZERO);
}
void ScrollView::jumpToBottomRight() {
    if (!checkBothDirection()) return;
    jumpToPosition(Vec2(_contentSize.width - innerSize(_innerContainer).width, 0.0f));
}
// Uses the same mapping as scrollToPercentVertical, so a percentage leads to the same target
// whether the content jumps or scrolls.
void ScrollView::jumpToPercentVertical(float percent) {
    percent = checkedPercent(percent, "jumpToPercentVertical");
    const float minY = _contentSize.height - innerSize(_innerContainer).height;
    jumpToPosition(Vec2(innerPosition(_innerContainer).x, minY - minY * percent / 100.0f));
}
void ScrollView::jumpToPercentHorizontal(float percent) {
    percent = checkedPercent(percent, "jumpToPercentHorizontal");
    const float w = innerSize(_innerContainer).width - _contentSize.width;
    jumpToPosition(Vec2(-(w * percent / 100.0f), innerPosition(_innerContainer).y));
}
void ScrollView::jumpToPercentBothDirection(const Vec2& percentIn) {
    const Vec2 percent(checkedPercent(percentIn.x, "jumpToPercentBothDirection"),
                       checkedPercent(percentIn.y, "jumpToPercentBothDirection"));
    if (_direction != Direction::BOTH) return;
    const Size inner = innerSize(_innerContainer);
    const float minY = _contentSize.height - inner.height;
    const float w = inner.width - _contentSize.width;
    jumpToPosition(Vec2(-(w * percent.x / 100.0f), minY - minY * percent.y / 100.0f));
}

// ---------------------------------------------------------------- cloning

Widget* ScrollView::createCloneInstance() { return create(); }

// Copies the settings but not the scroll position or any motion under way. A widget that is not a
// ScrollView leaves this one unchanged, and Layout's properties are not copied either.
void ScrollView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (!model) return;
    Layout::copySpecialProperties(widget);
    // The size is raised to this view's own if it is smaller. The resize can send scroll events,
    // and as the model's callbacks are assigned only further down, they are not called for it on a
    // fresh clone.
    setInnerContainerSize(model->getInnerContainerSize());
    setDirection(model->_direction);
    _bounceEnabled = model->_bounceEnabled;
    _inertiaScrollEnabled = model->_inertiaScrollEnabled;
    _eventCallback = model->_eventCallback;
    _ccEventCallback = model->_ccEventCallback;
}

}  // namespace ge::ui
