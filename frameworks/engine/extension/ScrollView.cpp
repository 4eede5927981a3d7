/*
 * Implements a scrolling window by moving and scaling one container node inside the view. Children
 * added to the view are passed on to that container, and the scroll offset is simply the
 * container's position, usually zero or negative. Touches feed setContentOffset and setZoomScale,
 * which apply the limits and inform the delegate; a release hands the last drag step to a
 * scheduled deceleration that finally pulls the container back in range. Timed scrolls move the
 * container by an action while a scheduled callback reports progress. Drawing is bracketed by two
 * render commands that set the scissor rectangle and put back the previous state.
 */
#include "extension/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "actions/ActionInstant.h"
#include "actions/ActionInterval.h"
#include "actions/ActionTween.h"
#include "core/Director.h"
#include "core/Touch.h"
#include "platform-linux/Device.h"
#include "platform-linux/GLView.h"
#include "renderer/Renderer.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerTouch.h"

#include <GLES2/gl2.h>

namespace ge::extension {

namespace {

// Makes the drag threshold a physical distance rather than a pixel count. With a view scale of 2
// and 160 dpi, 16 points give 16 * 2 / 160 = 0.2 inches. Without a view the scale counts as 1, and
// a dpi of zero or less falls back to 160, which avoids dividing by zero.
float pointsToInches(float points) {
    GLView* view = Director::getInstance()->getOpenGLView();
    const float scale = view ? (view->getScaleX() + view->getScaleY()) / 2 : 1.0f;
    const int dpi = Device::getDPI();
    return points * scale / static_cast<float>(dpi > 0 ? dpi : 160);
}

bool correctsX(ScrollView::Direction d) {
    return d == ScrollView::Direction::HORIZONTAL || d == ScrollView::Direction::BOTH;
}
bool correctsY(ScrollView::Direction d) {
    return d == ScrollView::Direction::VERTICAL || d == ScrollView::Direction::BOTH;
}

}  // namespace

ScrollView::ScrollView() = default;

ScrollView::~ScrollView() {
    // The container may outlive the view (a script may hold it): its timed
    // scroll would call back into this view.
    if (_container) _container->stopAllActions();
}

ScrollView* ScrollView::create(Size size, Node* container) {
    return createWith<ScrollView>(&ScrollView::initWithViewSize, size, container);
}

ScrollView* ScrollView::create() { return createWith<ScrollView>(&ScrollView::init); }

// The null container makes initWithViewSize create a layer, so a view made this way can take
// children at once.
bool ScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

std::string ScrollView::getDescription() const { return "ScrollView"; }

bool ScrollView::initWithViewSize(Size size, Node* container) {
    if (!Layer::init()) return false;
    // A container that cannot become this view's child gets a layer of the
    // view's own in its place.
    _container = mayKeep(container, Keeping::AsChild, "ScrollView::initWithViewSize") ? container : nullptr;
    // The offset arithmetic treats the container's position as its lower left corner, hence the
    // zero anchor that is not ignored.
    if (!_container) {
        _container = Layer::create();
        _container->ignoreAnchorPointForPosition(false);
        _container->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    _viewSize = size;
    // Calls the Node version because this class's setContentSize resizes the container instead of
    // the view.
    Node::setContentSize(size);
    setTouchEnabled(true);
    _touches.reserve(15);
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2(0.0f, 0.0f));
    _touchLength = 0.0f;
    // _container must already be set here: addChild recognises it and attaches it to the view
    // itself rather than to the container.
    addChild(_container);
    _container->markAsPartOf(this);
    // Equal limits pin the zoom at 1 until setMinScale or setMaxScale widens the range.
    _minScale = _maxScale = 1.0f;
    return true;
}

void ScrollView::setTouchEnabled(bool enabled) {
    // Removing the old listener first keeps repeated enabling from registering two, which would
    // handle each touch twice.
    if (_touchListener && _eventDispatcher) _eventDispatcher->removeEventListener(_touchListener);
    _touchListener = nullptr;
    _touchEnabled = enabled;
    if (enabled) {
        if (!_eventDispatcher) return;
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _touchListener = listener;
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    } else {
        // With the listener gone no end event will arrive, so the drag state is cleared here.
        // Otherwise the view would keep stale touch pointers and count itself as dragging.
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
    }
}

// Starts at the parent, so the view's own flag is not looked at; isVisibleWithAncestors adds that
// check.
bool ScrollView::hasVisibleParents() const {
    for (const Node* p = getParent(); p; p = p->getParent()) {
        if (!p->isVisible()) return false;
    }
    return true;
}

bool ScrollView::isNodeVisible(Node* node) {
    if (!node || !_container) return false;
    const Vec2 offset = getContentOffset();
    const float scale = getZoomScale();
    if (scale == 0.0f) return false;
    // Converts the window into container coordinates, the space in which a direct child's bounding
    // box is given. For a 200 x 200 view at offset (0, -300) and scale 2 the rectangle is (0, 150,
    // 100, 100).
    Rect viewRect(-offset.x / scale, -offset.y / scale, _viewSize.width / scale, _viewSize.height / scale);
    return viewRect.intersectsRect(node->getBoundingBox());
}

void ScrollView::pause(Ref*) {
    if (!_container) return;
    _container->pause();
    // Reaches the container's direct children only; deeper nodes are not paused by this loop.
    for (Node* child : _container->getChildren()) child->pause();
}

void ScrollView::resume(Ref*) {
    if (!_container) return;
    for (Node* child : _container->getChildren()) child->resume();
    _container->resume();
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimationDuration);
        return;
    }
    if (!_container) return;
    // A bounceable view may rest past its edges for the moment, so only a non-bounceable one is
    // clamped. The lower limit is applied last and wins when the content is smaller than the view.
    if (!_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    _container->setPosition(offset);
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration) {
    if (!_container) return;
    auto* scroll = MoveTo::create(duration, offset);
    // The action runs on the container, which a script may keep past the view.
    auto* done = CallFuncN::create([self = WeakRef<ScrollView>(this)](Node* node) {
        if (ScrollView* view = self.get()) view->stoppedAnimatedScroll(node);
    });
    _container->runAction(Sequence::create(scroll, done, nullptr));
    // MoveTo changes the container's position without passing through setContentOffset, so the
    // delegate would hear nothing during the scroll. This callback reports it until
    // stoppedAnimatedScroll or a drag ends it.
    schedule(static_cast<SEL_SCHEDULE>(&ScrollView::performedAnimatedScroll));
}

Vec2 ScrollView::getContentOffset() { return _container ? _container->getPosition() : Vec2::ZERO; }

void ScrollView::setZoomScale(float scale) {
    if (!_container || _container->getScale() == scale) return;
    Vec2 center;
    if (_touchLength == 0.0f) {
        center.set(_viewSize.width * 0.5f, _viewSize.height * 0.5f);
        center = convertToWorldSpace(center);
    } else {
        center = _touchPoint;
    }
    // Remembers which content point lies under the centre, so that it can be put back there after
    // scaling. For an untouched, unscaled 200-wide view at the world origin with its container at
    // 0, going from 1 to 2 moves content point 100 to 200; the offset is -100 and the centre stays
    // put.
    const Vec2 oldCenter = _container->convertToNodeSpace(center);
    _container->setScale(std::max(_minScale, std::min(_maxScale, scale)));
    const Vec2 newCenter = _container->convertToWorldSpace(oldCenter);
    const Vec2 offset = center - newCenter;
    if (_delegate) _delegate->scrollViewDidZoom(this);
    setContentOffset(_container->getPosition() + offset);
}

void ScrollView::setZoomScale(float scale, bool animated) {
    if (animated) {
        setZoomScaleInDuration(scale, kAnimationDuration);
    } else {
        setZoomScale(scale);
    }
}

void ScrollView::setZoomScaleInDuration(float scale, float duration) {
    if (duration > 0.0f) {
        if (_container && _container->getScale() != scale) {
            // The tween runs on the view, not the container, and its values come back through
            // updateTweenAction. The scale at the start of the call is its starting value.
            runAction(ActionTween::create(duration, "zoomScale", _container->getScale(), scale));
        }
    } else {
        setZoomScale(scale);
    }
}

float ScrollView::getZoomScale() { return _container ? _container->getScale() : 1.0f; }

// Ignores the key, so any tween run on the view changes its zoom.
void ScrollView::updateTweenAction(float value, const std::string&) { setZoomScale(value); }

Vec2 ScrollView::maxContainerOffset() { return Vec2(0.0f, 0.0f); }

// The offset at which the content's far edges meet the view's. A 200-high view with 500-high
// content at scale 1 gives -300, so y runs from -300 to 0. Content smaller than the view gives a
// positive value, above the maximum of 0.
Vec2 ScrollView::minContainerOffset() {
    if (!_container) return Vec2::ZERO;
    const Size& size = _container->getContentSize();
    return Vec2(_viewSize.width - size.width * _container->getScaleX(),
                _viewSize.height - size.height * _container->getScaleY());
}

// Widens the offset range by a fifth of the view on both sides. With a 200-high view and a range
// of -300 to 0, deceleration may run between -340 and 40. The values are stored, so they reflect
// the sizes and scale at the time of this call.
void ScrollView::updateInset() {
    if (!_container) return;
    _maxInset = maxContainerOffset();
    _maxInset.set(_maxInset.x + _viewSize.width * kInsetRatio, _maxInset.y + _viewSize.height * kInsetRatio);
    _minInset = minContainerOffset();
    _minInset.set(_minInset.x - _viewSize.width * kInsetRatio, _minInset.y - _viewSize.height * kInsetRatio);
}

void ScrollView::setViewSize(Size size) {
    _viewSize = size;
    Node::setContentSize(size);
}

void ScrollView::setContainer(Node* container) {
    if (!container || container == _container) return;
    if (!mayKeep(container, Keeping::AsChild, "ScrollView::setContainer")) return;
    const RefPtr<Node> keep(container);  // it may be one of the children removed below
    if (_container) {
        // Ends a timed scroll on the outgoing container, which would otherwise still report to
        // this view if something else keeps that node alive.
        _container->stopAllActions();
        _container->letGoOfPart();
    }
    removeAllChildrenWithCleanup(true);
    // Must precede addChild, which would otherwise send the new container into the old one.
    _container = container;
    _container->ignoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2(0.0f, 0.0f));
    addChild(_container);
    _container->markAsPartOf(this);
    setViewSize(_viewSize);
}

void ScrollView::setContentSize(const Size& size) {
    if (_container) {
        _container->setContentSize(size);
        updateInset();
    }
}

const Size& ScrollView::getContentSize() const { return _container ? _container->getContentSize() : _contentSize; }

// Brings an overshot offset back on the axes the direction allows: with a range of -300 to 0, y =
// 25 becomes 0 and y = -320 becomes -300. An offset already in range causes no call and no
// delegate notice. Here the upper limit is applied last, so undersized content ends at 0.
void ScrollView::relocateContainer(bool animated) {
    if (!_container) return;
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    const Vec2 old = _container->getPosition();
    float x = old.x;
    float y = old.y;
    if (correctsX(_direction)) x = std::min(std::max(x, minOffset.x), maxOffset.x);
    if (correctsY(_direction)) y = std::min(std::max(y, minOffset.y), maxOffset.y);
    if (y != old.y || x != old.x) setContentOffset(Vec2(x, y), animated);
}

// One step of the glide after a release, repeated by the scheduler. A new drag ends it at once, so
// finger and glide never both move the container.
void ScrollView::deaccelerateScrolling(float) {
    if (_dragging || !_container) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::deaccelerateScrolling));
        return;
    }
    _container->setPosition(_container->getPosition() + _scrollDistance);
    Vec2 maxInset;
    Vec2 minInset;
    if (_bounceable) {
        // These bounds date from the last updateInset, which setContentSize calls.
        maxInset = _maxInset;
        minInset = _minInset;
    } else {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }
    const float newX = _container->getPosition().x;
    const float newY = _container->getPosition().y;
    _scrollDistance = _scrollDistance * kDecelerationRate;
    // Sets the position a second time to get the clamping of a non-bounceable view and the
    // delegate notice.
    setContentOffset(Vec2(newX, newY));
    // Each step keeps 95 percent of the last, so a release at 20 points per step falls below the
    // stop value of 1 on the 59th step if no edge is met first.
    const bool moving = std::fabs(_scrollDistance.x) > kDecelerationStop || std::fabs(_scrollDistance.y) > kDecelerationStop;
    const bool inside = minInset.y < newY && newY < maxInset.y && minInset.x < newX && newX < maxInset.x;
    if (!(moving && inside)) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::deaccelerateScrolling));
        // Animated, so content that glided past an edge slides back instead of jumping.
        relocateContainer(true);
    }
}

void ScrollView::performedAnimatedScroll(float) {
    // The drag reports its own movement through setContentOffset, so these notices stop.
    if (_dragging) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::performedAnimatedScroll));
        return;
    }
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

void ScrollView::stoppedAnimatedScroll(Node*) {
    unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::performedAnimatedScroll));
    // One last notice, since the container has now reached its target.
    if (_delegate) _delegate->scrollViewDidScroll(this);
}

void ScrollView::addChild(Node* child, int zOrder, int tag) {
    // The container itself, or a child added while there is no container, goes to the view; other
    // children go to the container and therefore scroll.
    if (_container != child && _container) {
        _container->addChild(child, zOrder, tag);
    } else {
        Layer::addChild(child, zOrder, tag);
    }
}

void ScrollView::addChild(Node* child, int zOrder, const std::string& name) {
    if (_container != child && _container) {
        _container->addChild(child, zOrder, name);
    } else {
        Layer::addChild(child, zOrder, name);
    }
}

Rect ScrollView::getViewRectInWorld() {
    Vec2 origin = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (Node* p = getParent(); p; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // A mirrored view extends left from its origin. With origin x 300, width 200 and scale -1, the
    // left edge becomes 100 and the width stays 200, as a rectangle test or scissor needs.
    if (scaleX < 0.0f) {
        origin.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        origin.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(origin.x, origin.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

void ScrollView::onBeforeDraw() {
    if (!_clippingToBounds) return;
    _scissorRestored = false;
    const Rect frame = getViewRectInWorld();
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) return;
    if (view->isScissorEnabled()) {
        // Records that an outer scissor, such as that of an enclosing scroll view, was active, so
        // onAfterDraw restores it instead of switching the test off.
        _scissorRestored = true;
        _parentScissorRect = view->getScissorRect();
        if (frame.intersectsRect(_parentScissorRect)) {
            // Narrows to the overlap, so a nested view can't draw outside its parent's window. A
            // frame spanning 50 to 250 within a parent spanning 100 to 400 leaves 100 to 250, a
            // width of 150.
            const float x = std::max(frame.origin.x, _parentScissorRect.origin.x);
            const float y = std::max(frame.origin.y, _parentScissorRect.origin.y);
            const float xx = std::min(frame.getMaxX(), _parentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), _parentScissorRect.getMaxY());
            view->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void ScrollView::onAfterDraw() {
    if (!_clippingToBounds) return;
    if (_scissorRestored) {
        GLView* view = Director::getInstance()->getOpenGLView();
        if (view) {
            view->setScissorInPoints(_parentScissorRect.origin.x, _parentScissorRect.origin.y,
                                     _parentScissorRect.size.width, _parentScissorRect.size.height);
        }
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible() || !isVisitableByVisitingCamera()) return;
    // The scissor commands bracket the node's own visit: children with a
    // negative z, the view, the other children.
    _beforeDrawCommand.init(_globalZOrder);
    // The command objects are members because the renderer is given their addresses, which must
    // remain valid until it runs them.
    _beforeDrawCommand.func = [this] { onBeforeDraw(); };
    renderer->addCommand(&_beforeDrawCommand, this);
    Layer::visit(renderer, parentTransform, parentFlags);
    _afterDrawCommand.init(_globalZOrder);
    _afterDrawCommand.func = [this] { onAfterDraw(); };
    renderer->addCommand(&_afterDrawCommand, this);
}

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    if (!isVisibleWithAncestors()) return false;
    const Rect frame = getViewRectInWorld();
    // Once a drag has begun, further fingers are refused, so a pinch has to start before the first
    // finger has moved past the threshold.
    if (_touches.size() >= kMaxTouches || _touchMoved || !frame.containsPoint(touch->getLocation())) return false;
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) _touches.push_back(touch);
    if (_touches.size() == 1) {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        _dragging = true;
        _scrollDistance = Vec2::ZERO;
        _touchLength = 0.0f;
    } else if (_touches.size() == 2) {
        _touchPoint = convertTouchToNodeSpace(_touches[0]).getMidpoint(convertTouchToNodeSpace(_touches[1]));
        // Measured in container space, which lets onTouchMoved compare later distances with this
        // one without updating it.
        _touchLength = _container ? _container->convertTouchToNodeSpace(_touches[0])
                                        .distance(_container->convertTouchToNodeSpace(_touches[1]))
                                  : 0.0f;
        // Two fingers zoom and do not drag; onTouchMoved picks its branch by this flag.
        _dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    if (!isVisibleWithAncestors() || !_container) return;
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) return;
    if (_touches.size() == 1 && _dragging) {
        const Vec2 newPoint = convertTouchToNodeSpace(_touches[0]);
        Vec2 move = newPoint - _touchPoint;
        const Vec2 position = _container->getPosition();
        const Vec2 minOffset = minContainerOffset();
        const bool outsideX = !(minOffset.x <= position.x && position.x <= 0.0f);
        const bool outsideY = !(minOffset.y <= position.y && position.y <= 0.0f);
        float distance = 0.0f;
        switch (_direction) {
            case Direction::HORIZONTAL:
                distance = move.x;
                if (outsideX) move.x *= kBounceFactor;
                break;
            case Direction::VERTICAL:
                distance = move.y;
                if (outsideY) move.y *= kBounceFactor;
                break;
            default:
                distance = std::sqrt(move.x * move.x + move.y * move.y);
                if (outsideX) move.x *= kBounceFactor;
                if (outsideY) move.y *= kBounceFactor;
                break;
        }
        if (!_touchMoved) {
            // Returns without updating _touchPoint, so small moves add up until they pass the
            // threshold. At scale 1 and 160 dpi a total of 6 points is ignored and 8 starts the
            // drag.
            if (std::fabs(pointsToInches(distance)) < kMoveInch) return;
            // Drops the distance used up by the threshold, so the content doesn't jump when the
            // drag starts.
            move = Vec2::ZERO;
        }
        _touchPoint = newPoint;
        _touchMoved = true;
        if (_direction == Direction::HORIZONTAL) move.y = 0.0f;
        if (_direction == Direction::VERTICAL) move.x = 0.0f;
        // Kept as the speed for deaccelerateScrolling, after the rubber-band factor and the
        // direction have been applied.
        _scrollDistance = move;
        setContentOffset(_container->getPosition() + move);
    } else if (_touches.size() == 2 && !_dragging && _touchLength != 0.0f) {
        const float length = _container->convertTouchToNodeSpace(_touches[0])
                                 .distance(_container->convertTouchToNodeSpace(_touches[1]));
        // If the fingers spread from 100 to 150 at scale 1, the scale becomes 1.5. Measured in the
        // enlarged container the distance is then 100 again, so a repeated event without movement
        // leaves 1.5 unchanged.
        setZoomScale(getZoomScale() * length / _touchLength);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    if (!isVisibleWithAncestors()) return;
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it != _touches.end()) {
        if (_touches.size() == 1 && _touchMoved) {
            // Decided before the touch is erased, while the count still includes it. _dragging is
            // cleared below, before the scheduled step checks it.
            schedule(static_cast<SEL_SCHEDULE>(&ScrollView::deaccelerateScrolling));
        }
        _touches.erase(it);
    }
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

// Clears the touch as a release does, but starts no deceleration.
void ScrollView::onTouchCancelled(Touch* touch, Event*) {
    if (!isVisibleWithAncestors()) return;
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it != _touches.end()) _touches.erase(it);
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

}  // namespace ge::extension
