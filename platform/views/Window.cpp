/*
 * Keeps the window list, the key window and the touches in progress. On Began, handleTouch picks a
 * window and a view, gathers the recognisers and stores them in a record under the touch id; later
 * phases find that record by id, so they go to the same view wherever the finger moves. deliver()
 * offers each phase to the recognisers before the view. The list owns its windows while _key is a
 * plain pointer, so a key window must stay in the list. Handlers may call back into the
 * application, which is why records and lists are copied or moved out before use.
 */
#include "views/Window.h"

#include <algorithm>

#include "views/Gestures.h"

namespace platform::ui {

ge::RefPtr<Window> Window::create(const Rect& frame) {
    auto window = make<Window>();
    window->setFrame(frame);
    return window;
}

// The old view leaves before the new one enters. Index 0 puts the root view beneath the window's
// other subviews, and null leaves the window without a root.
void Window::setRootViewController(ViewController* controller) {
    if (_root && _root->_view) _root->_view->removeFromSuperview();
    if (_root) _root->_isRoot = false;
    _root = controller;
    if (!controller) return;
    controller->_isRoot = true;
    View* view = controller->view();
    view->setFrame(bounds());
    insertSubviewAt(view, 0);
}

void Window::makeKeyAndVisible() {
    Application::shared().addWindow(this);
    Application::shared().makeKey(this);
    setHidden(false);
}

View* Window::touchTarget(Point point) {
    View* hit = hitTest(point);
    if (!hit || hit == this || (_root && hit == _root->_view.get())) return nullptr;
    return hit;
}

Application& Application::shared() {
    static Application application;
    return application;
}

Application::Application() { _screen = {0, 0, 375, 667}; }

// Every window takes the full screen, whatever frame it had. Root views get the window's own
// bounds, because their frames are in its coordinates.
void Application::setMainScreenBounds(const Rect& bounds) {
    _screen = bounds;
    for (auto& window : _windows) {
        window->setFrame(bounds);
        if (ViewController* root = window->rootViewController()) root->view()->setFrame(window->bounds());
    }
}

void Application::addWindow(Window* window) {
    if (!window || std::find(_windows.begin(), _windows.end(), window) != _windows.end()) return;
    _windows.emplace_back(window);
}

void Application::removeWindow(Window* window) {
    // Cleared before the erase, which may drop the last reference to the window. A touch in
    // progress holds its own reference and can still finish.
    if (_key == window) _key = nullptr;
    _windows.erase(std::remove(_windows.begin(), _windows.end(), window), _windows.end());
}

void Application::makeKey(Window* window) {
    // Being in the list is what keeps the key window alive. Null is not added and simply leaves no
    // key window.
    addWindow(window);
    _key = window;
}

Window* Application::ensureKeyWindow() {
    if (_key) return _key;
    auto window = Window::create(_screen);
    // The temporary controller lives to the end of this statement, by which time the window's
    // _root holds it.
    window->setRootViewController(ViewController::create().get());
    window->makeKeyAndVisible();
    return _key;
}

ViewController* Application::topViewController() const {
    if (!_key || !_key->rootViewController()) return nullptr;
    ViewController* top = _key->rootViewController();
    while (top->presentedViewController()) top = top->presentedViewController();
    return top;
}

bool Application::handleTouch(TouchPhase phase, int id, Point location) {
    if (phase == TouchPhase::Began) {
        // An id that begins again without having ended has its old touch cancelled first. The
        // record leaves the map before delivery, so a handler cannot find it there.
        if (auto old = _touches.find(id); old != _touches.end()) {
            TouchRecord stale = std::move(old->second);
            _touches.erase(old);
            deliver(stale, TouchPhase::Cancelled);
        }
        // Top-most first: higher levels, then later windows.
        std::vector<Window*> byLevel;
        // Reversing first lets the stable sort keep later windows ahead within a level: A(0),
        // B(1), C(0) becomes C, B, A and then B, C, A.
        for (auto it = _windows.rbegin(); it != _windows.rend(); ++it) byLevel.push_back(it->get());
        std::stable_sort(byLevel.begin(), byLevel.end(),
                         [](Window* a, Window* b) { return a->windowLevel() > b->windowLevel(); });
        for (Window* window : byLevel) {
            if (window->isHidden()) continue;
            Point inWindow{location.x - window->frame().x, location.y - window->frame().y};
            View* target = window->touchTarget(inWindow);
            if (!target) continue;
            TouchRecord record;
            record.view = target;
            record.window = window;
            // Recognisers are gathered from the target outwards, and this order decides which one
            // wins in deliver(). The set is fixed for the whole touch.
            for (View* v = target; v; v = v->superview()) {
                for (auto& recognizer : v->gestureRecognizers()) {
                    if (!recognizer->isEnabled()) continue;
                    // A tap recogniser on an ancestor stays out when the target is a control, so a
                    // button inside a tappable panel keeps its own tap.
                    if (recognizer->isTap() && v != target && target->isControl()) continue;
                    record.recognizers.push_back(recognizer);
                }
            }
            record.touch.id = id;
            record.touch.location = inWindow;
            record.touch.previousLocation = inWindow;
            record.touch.view = target;
            record.touch.window = window;
            deliver(record, TouchPhase::Began);
            _touches[id] = std::move(record);
            return true;
        }
        // Nothing is recorded, so later phases of this id return false too.
        return false;
    }
    auto found = _touches.find(id);
    if (found == _touches.end()) return false;
    // A copy, whose references keep the view and window alive even if a handler empties the map.
    TouchRecord record = found->second;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) _touches.erase(found);
    Point inWindow{location.x - record.window->frame().x, location.y - record.window->frame().y};
    record.touch.previousLocation = record.touch.location;
    record.touch.location = inWindow;
    deliver(record, phase);
    if (phase == TouchPhase::Moved) {
        // Looked up again because a handler may have cancelled the touch; writing back regardless
        // would revive it. The copy carries the new location and cancelledInView.
        auto again = _touches.find(id);
        if (again != _touches.end()) again->second = record;
    }
    return true;
}

// Every recogniser sees the phase, even after one has taken it; the first to take it wins, and
// those still in Possible are cancelled. If a recogniser takes the second move, the view gets
// Began, Moved and Cancelled, then nothing more.
void Application::deliver(TouchRecord& record, TouchPhase phase) {
    record.touch.phase = phase;
    const Touch& touch = record.touch;
    bool takenOver = false;
    GestureRecognizer* taker = nullptr;
    for (auto& recognizer : record.recognizers) {
        bool took = false;
        switch (phase) {
            case TouchPhase::Began: took = recognizer->touchesBegan(touch); break;
            case TouchPhase::Moved: took = recognizer->touchesMoved(touch); break;
            case TouchPhase::Ended: took = recognizer->touchesEnded(touch); break;
            case TouchPhase::Cancelled: recognizer->touchesCancelled(touch); break;
        }
        if (took && !taker) taker = recognizer.get();
        takenOver = takenOver || took;
    }
    if (taker) {
        // One recogniser has the touch now: the others fail.
        for (auto& recognizer : record.recognizers)
            if (recognizer.get() != taker && recognizer->state() == GestureState::Possible)
                recognizer->touchesCancelled(touch);
    }
    // The flag stays in the record, so the view is cancelled once while recognisers go on
    // receiving phases.
    if (record.cancelledInView) return;
    if (takenOver) {
        record.cancelledInView = true;
        record.view->touchesCancelled(touch);
        return;
    }
    switch (phase) {
        case TouchPhase::Began: record.view->touchesBegan(touch); break;
        case TouchPhase::Moved: record.view->touchesMoved(touch); break;
        case TouchPhase::Ended: record.view->touchesEnded(touch); break;
        case TouchPhase::Cancelled: record.view->touchesCancelled(touch); break;
    }
}

void Application::cancelAllTouches() {
    // Moved out first, so handlers can change _touches without disturbing the loop.
    auto touches = std::move(_touches);
    _touches.clear();
    for (auto& [id, record] : touches) deliver(record, TouchPhase::Cancelled);
}

void Application::layoutIfNeeded() {
    // The copy keeps the windows alive and the loop valid if layout adds or removes one.
    auto windows = _windows;
    for (auto& window : windows) solveLayout(window.get());
}

void Application::reset() {
    // Touches are dropped without a Cancelled phase, unlike in cancelAllTouches().
    _touches.clear();
    auto windows = std::move(_windows);
    _windows.clear();
    _key = nullptr;
    for (auto& window : windows) {
        if (ViewController* root = window->rootViewController()) {
            while (root->presentedViewController()) root->dismissViewController(false);
        }
        window->setRootViewController(nullptr);
    }
    // Same size as in the constructor; change the two together.
    _screen = {0, 0, 375, 667};
    _scale = 1.0;
}

}  // namespace platform::ui
