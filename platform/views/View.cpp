/*
 * Keeps a tree in which a parent holds its subviews and they point back with bare pointers, so
 * tree changes must update both sides. Rotation animations live in a map by key and are ended by
 * calls on the shared clock. The angle they show is worked out on demand from the clock's time,
 * and the two superview conversions read it. Point conversion and hit tests are built on those, so
 * touches follow a view while it turns.
 */
#include "views/View.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "views/Clock.h"
#include "views/Gestures.h"
#include "views/ViewController.h"
#include "views/Window.h"

namespace platform::ui {
namespace {
std::atomic<size_t> gLiveViews{0};
}

// The stored location is in root coordinates, which is what a null source means to
// convertPointFrom.
Point Touch::locationInView(const View* view) const {
    if (!view) return location;
    return view->convertPointFrom(location, nullptr);
}

void Responder::touchesBegan(const Touch& touch) {
    if (Responder* next = nextResponder()) next->touchesBegan(touch);
}
void Responder::touchesMoved(const Touch& touch) {
    if (Responder* next = nextResponder()) next->touchesMoved(touch);
}
void Responder::touchesEnded(const Touch& touch) {
    if (Responder* next = nextResponder()) next->touchesEnded(touch);
}
void Responder::touchesCancelled(const Touch& touch) {
    if (Responder* next = nextResponder()) next->touchesCancelled(touch);
}

View::View() { ++gLiveViews; }

View::~View() {
    // A pending end call captures a bare `this`, so it must be cancelled before the view goes.
    // Ended animations have clockCall 0 and need nothing.
    for (auto& entry : _animations)
        if (entry.second.clockCall) Clock::shared().cancel(entry.second.clockCall);
    // Subviews and recognizers may have other holders and outlive this view, so their back
    // pointers are cleared.
    for (auto& subview : _subviews) subview->_superview = nullptr;
    for (auto& recognizer : _recognizers) recognizer->_view = nullptr;
    --gLiveViews;
}

size_t View::liveCount() { return gLiveViews.load(); }

ge::RefPtr<View> View::create(const Rect& frame) {
    auto view = make<View>();
    view->setFrame(frame);
    return view;
}

void View::setFrame(const Rect& frame) { _frame = frame; }

Point View::center() const {
    return {_frame.x + _frame.width * _anchor.x, _frame.y + _frame.height * _anchor.y};
}

void View::setCenter(Point center) {
    _frame.x = center.x - _frame.width * _anchor.x;
    _frame.y = center.y - _frame.height * _anchor.y;
}

// The position is read with the old anchor and set again with the new one. For a frame at (0, 0)
// sized 100 by 40, going from (0.5, 0.5) to (0, 0) keeps position (50, 20) and moves the frame's
// origin there.
void View::setAnchorPoint(Point anchor) {
    Point position = center();
    _anchor = anchor;
    setCenter(position);
}

namespace {
double easedProgress(double t, bool easeOut) {
    t = std::clamp(t, 0.0, 1.0);
    return easeOut ? 1.0 - (1.0 - t) * (1.0 - t) : t;
}
}  // namespace

// Animations don't add up: the one added last wins, even over others still running. A duration of
// 0 or less shows the end value at once.
double View::presentationRotation() const {
    const RunningRotation* shown = nullptr;
    for (auto& entry : _animations)
        if (!shown || entry.second.order > shown->order) shown = &entry.second;
    if (!shown) return _rotation;
    const RotationAnimation& a = shown->animation;
    double t = a.duration > 0 ? (Clock::shared().now() - shown->start) / a.duration : 1.0;
    return shown->from + (double(a.toValue) - shown->from) * easedProgress(t, a.easeOut);
}

void View::addRotationAnimation(const std::string& key, RotationAnimation animation) {
    // Read before the old animation is stopped; afterwards the shown angle could jump back to the
    // view's own and the turn would start from there.
    double from = presentationRotation();
    if (_animations.count(key)) stopAnimation(key, false);
    RunningRotation& running = _animations[key];
    running.animation = std::move(animation);
    running.from = from;
    running.start = Clock::shared().now();
    running.order = ++_animationOrder;
    const uint64_t order = running.order;
    running.clockCall = Clock::shared().after(std::max(0.0, running.animation.duration), [this, key, order] {
        auto it = _animations.find(key);
        // The order number tells this animation from a later one under the same key, whose entry
        // must not be ended by this call.
        if (it == _animations.end() || it->second.order != order) return;
        // Zero marks the animation as ended, so stopAnimation neither cancels it nor reports it
        // again.
        it->second.clockCall = 0;
        // Called once: a kept animation holds no call (nor what it holds).
        auto didStop = std::move(it->second.animation.didStop);
        // A moved-from std::function has an unspecified value, hence the explicit clear.
        it->second.animation.didStop = nullptr;
        // Erased before didStop runs, so the callback finds the key free and may add a new
        // animation under it.
        if (!it->second.animation.keepsEndState) _animations.erase(it);
        ge::RefPtr<View> keep(this);  // the delegate may drop the last holder
        if (didStop) didStop(true);
    });
}

bool View::hasAnimation(const std::string& key) const { return _animations.count(key) != 0; }

// A missing key and an animation to 0 give the same answer; hasAnimation tells them apart.
float View::animationToValue(const std::string& key) const {
    auto it = _animations.find(key);
    return it == _animations.end() ? 0.0f : it->second.animation.toValue;
}

void View::removeAnimation(const std::string& key) {
    if (_animations.count(key)) stopAnimation(key, false);
}

// The entry is moved out and erased first, so didStop sees the key as free. An ended but kept
// animation has no clock call left and is dropped silently, its didStop having run already.
void View::stopAnimation(const std::string& key, bool finished) {
    auto it = _animations.find(key);
    if (it == _animations.end()) return;
    RunningRotation running = std::move(it->second);
    _animations.erase(it);
    if (running.clockCall) {
        Clock::shared().cancel(running.clockCall);
        if (running.animation.didStop) running.animation.didStop(finished);
    }
}

// Turns the point about the anchor, then adds the frame's origin. With frame (10, 20, 100, 40), a
// middle anchor and a quarter turn, (100, 20) lies 50 right of the anchor and lands 50 below it,
// at (60, 90).
Point View::toSuperview(Point p) const {
    const double angle = presentationRotation();
    if (angle == 0) return {p.x + _frame.x, p.y + _frame.y};
    const double ax = _frame.width * _anchor.x, ay = _frame.height * _anchor.y;
    const double dx = p.x - ax, dy = p.y - ay, c = std::cos(angle), s = std::sin(angle);
    return {_frame.x + ax + dx * c - dy * s, _frame.y + ay + dx * s + dy * c};
}

// The inverse of toSuperview: takes off the origin and anchor, then turns by the opposite angle,
// so (60, 90) in that example gives (100, 20) again. Change the two together.
Point View::fromSuperview(Point p) const {
    const double angle = presentationRotation();
    if (angle == 0) return {p.x - _frame.x, p.y - _frame.y};
    const double ax = _frame.width * _anchor.x, ay = _frame.height * _anchor.y;
    const double dx = p.x - _frame.x - ax, dy = p.y - _frame.y - ay, c = std::cos(angle), s = std::sin(angle);
    return {ax + dx * c + dy * s, ay - dx * s + dy * c};
}

// Climbs to the root, then descends to `other`. The loops stop at the view without a superview, so
// a root's own frame and rotation are not applied. The chain is gathered bottom up and therefore
// walked in reverse.
Point View::convertPoint(Point point, const View* other) const {
    for (const View* v = this; v && v->superview(); v = v->superview()) point = v->toSuperview(point);
    if (!other) return point;
    std::vector<const View*> chain;
    for (const View* v = other; v && v->superview(); v = v->superview()) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) point = (*it)->fromSuperview(point);
    return point;
}

Point View::convertPointFrom(Point point, const View* other) const {
    Point inRoot = other ? other->convertPoint(point, nullptr) : point;
    std::vector<const View*> chain;
    for (const View* v = this; v && v->superview(); v = v->superview()) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) inRoot = (*it)->fromSuperview(inRoot);
    return inRoot;
}

// Only the origin is converted; width and height pass through unchanged.
Rect View::convertRect(const Rect& rect, const View* other) const {
    Point origin = convertPoint({rect.x, rect.y}, other);
    return {origin.x, origin.y, rect.width, rect.height};
}

// A view counts as its own descendant, which lets insertSubviewAt refuse self-insertion and cycles
// with one test.
bool View::isDescendantOf(const View* ancestor) const {
    for (const View* v = this; v; v = v->_superview)
        if (v == ancestor) return true;
    return false;
}

bool View::addSubview(View* view) { return insertSubviewAt(view, _subviews.size()); }

bool View::insertSubviewAt(View* view, size_t index) {
    if (!view || isDescendantOf(view)) return false;
    // The old superview may hold the last reference, and removal would then free the view before
    // it is inserted.
    ge::RefPtr<View> keep(view);
    if (view->_superview) view->removeFromSuperview();
    // Clamped after the removal, which may have shortened this same list. Adding again one of
    // three subviews asks for index 3, finds two left and inserts at 2, on top.
    index = std::min(index, _subviews.size());
    _subviews.insert(_subviews.begin() + static_cast<long>(index), keep);
    view->_superview = this;
    return true;
}

void View::removeFromSuperview() {
    View* parent = _superview;
    if (!parent) return;
    // The parent's list may hold the last reference; this one puts off the destructor until the
    // erase is done.
    ge::RefPtr<View> keep(this);
    _superview = nullptr;
    auto& list = parent->_subviews;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void View::bringSubviewToFront(View* view) {
    if (!view || view->_superview != this) return;
    // Holds the view between its removal from the list and its return at the end, the topmost
    // place.
    ge::RefPtr<View> keep(view);
    _subviews.erase(std::remove(_subviews.begin(), _subviews.end(), view), _subviews.end());
    _subviews.push_back(keep);
}

// Tags start at 0, so asking an untagged view for 0 returns that view itself.
View* View::viewWithTag(int tag) {
    if (_tag == tag) return this;
    for (auto& subview : _subviews)
        if (View* found = subview->viewWithTag(tag)) return found;
    return nullptr;
}

// Asks up the tree; a non-null answer can only come from an override in an ancestor.
Window* View::window() const { return _superview ? _superview->window() : nullptr; }

bool View::pointInside(Point point) const { return bounds().contains(point); }

View* View::hitTest(Point point) {
    if (_hidden || !_userInteraction || _alpha < 0.01) return nullptr;
    if (!pointInside(point)) return nullptr;
    // Later subviews lie on top, so they are tried first.
    for (auto it = _subviews.rbegin(); it != _subviews.rend(); ++it) {
        View* child = it->get();
        Point inChild = child->fromSuperview(point);
        if (View* hit = child->hitTest(inChild)) return hit;
    }
    // No subview took the point, so it falls to this view.
    return this;
}

// A controller's root view passes to the controller, which passes on to this view's superview, so
// the chain skips nobody.
Responder* View::nextResponder() const {
    if (_controller) return _controller;
    return _superview;
}

void View::addGestureRecognizer(GestureRecognizer* recognizer) {
    if (!recognizer) return;
    if (recognizer->_view && recognizer->_view != this) recognizer->_view->removeGestureRecognizer(recognizer);
    // Adding a recognizer again to its own view leaves the list without a duplicate.
    if (recognizer->_view == this) return;
    recognizer->_view = this;
    _recognizers.emplace_back(recognizer);
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer) {
    auto it = std::find(_recognizers.begin(), _recognizers.end(), recognizer);
    if (it == _recognizers.end()) return;
    // Cleared before the erase, which may free the recognizer.
    recognizer->_view = nullptr;
    _recognizers.erase(it);
}

void View::layoutIfNeeded() { solveLayout(this); }

// The changes take effect at once with no values in between, and the booked completion can't be
// cancelled, so it gets true.
void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool finished)> completion) {
    if (changes) changes();
    if (completion) {
        Clock::shared().after(duration > 0 ? duration : 0, [completion = std::move(completion)] { completion(true); });
    }
}

}  // namespace platform::ui
