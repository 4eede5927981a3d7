#include "views/View.h"

#include <algorithm>
#include <atomic>

#include "views/Clock.h"
#include "views/Gestures.h"
#include "views/ViewController.h"
#include "views/Window.h"

namespace platform::ui {
namespace {
std::atomic<size_t> gLiveViews{0};
}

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

void View::setCenter(Point center) {
    _frame.x = center.x - _frame.width * 0.5;
    _frame.y = center.y - _frame.height * 0.5;
}

// The view's origin in its tree root's coordinates.
static Point originInRoot(const View* view) {
    Point origin;
    for (const View* v = view; v && v->superview(); v = v->superview()) {
        origin.x += v->frame().x;
        origin.y += v->frame().y;
    }
    return origin;
}

Point View::convertPoint(Point point, const View* other) const {
    Point mine = originInRoot(this);
    Point theirs = other ? originInRoot(other) : Point{};
    return {point.x + mine.x - theirs.x, point.y + mine.y - theirs.y};
}

Point View::convertPointFrom(Point point, const View* other) const {
    Point theirs = other ? originInRoot(other) : Point{};
    Point mine = originInRoot(this);
    return {point.x + theirs.x - mine.x, point.y + theirs.y - mine.y};
}

Rect View::convertRect(const Rect& rect, const View* other) const {
    Point origin = convertPoint({rect.x, rect.y}, other);
    return {origin.x, origin.y, rect.width, rect.height};
}

bool View::isDescendantOf(const View* ancestor) const {
    for (const View* v = this; v; v = v->_superview)
        if (v == ancestor) return true;
    return false;
}

bool View::addSubview(View* view) { return insertSubviewAt(view, _subviews.size()); }

bool View::insertSubviewAt(View* view, size_t index) {
    if (!view || isDescendantOf(view)) return false;
    ge::RefPtr<View> keep(view);
    if (view->_superview) view->removeFromSuperview();
    index = std::min(index, _subviews.size());
    _subviews.insert(_subviews.begin() + static_cast<long>(index), keep);
    view->_superview = this;
    return true;
}

void View::removeFromSuperview() {
    View* parent = _superview;
    if (!parent) return;
    ge::RefPtr<View> keep(this);
    _superview = nullptr;
    auto& list = parent->_subviews;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void View::bringSubviewToFront(View* view) {
    if (!view || view->_superview != this) return;
    ge::RefPtr<View> keep(view);
    _subviews.erase(std::remove(_subviews.begin(), _subviews.end(), view), _subviews.end());
    _subviews.push_back(keep);
}

View* View::viewWithTag(int tag) {
    if (_tag == tag) return this;
    for (auto& subview : _subviews)
        if (View* found = subview->viewWithTag(tag)) return found;
    return nullptr;
}

Window* View::window() const { return _superview ? _superview->window() : nullptr; }

bool View::pointInside(Point point) const { return bounds().contains(point); }

View* View::hitTest(Point point) {
    if (_hidden || !_userInteraction || _alpha < 0.01) return nullptr;
    if (!pointInside(point)) return nullptr;
    for (auto it = _subviews.rbegin(); it != _subviews.rend(); ++it) {
        View* child = it->get();
        Point inChild{point.x - child->_frame.x, point.y - child->_frame.y};
        if (View* hit = child->hitTest(inChild)) return hit;
    }
    return this;
}

Responder* View::nextResponder() const {
    if (_controller) return _controller;
    return _superview;
}

void View::addGestureRecognizer(GestureRecognizer* recognizer) {
    if (!recognizer) return;
    if (recognizer->_view && recognizer->_view != this) recognizer->_view->removeGestureRecognizer(recognizer);
    if (recognizer->_view == this) return;
    recognizer->_view = this;
    _recognizers.emplace_back(recognizer);
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer) {
    auto it = std::find(_recognizers.begin(), _recognizers.end(), recognizer);
    if (it == _recognizers.end()) return;
    recognizer->_view = nullptr;
    _recognizers.erase(it);
}

void View::layoutIfNeeded() { solveLayout(this); }

void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool finished)> completion) {
    if (changes) changes();
    if (completion) {
        Clock::shared().after(duration > 0 ? duration : 0, [completion = std::move(completion)] { completion(true); });
    }
}

}  // namespace platform::ui
