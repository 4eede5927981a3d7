#pragma once
// Windows and the application's window list. A window is a view with a
// level and a root view controller; the application keeps the windows, the
// key window and the main screen's size, and routes touches: a touch goes
// to the top-most visible window whose hit test finds a view other than the
// window itself and its root controller's view (which stand for the game
// underneath), and then to that view and the gesture recognisers of its
// chain. A touch no window takes is left to the game.
#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "views/View.h"
#include "views/ViewController.h"

namespace platform::ui {

class Window : public View {
public:
    static ge::RefPtr<Window> create(const Rect& frame);
    const char* kindName() const override { return "Window"; }
    Window* window() const override { return const_cast<Window*>(this); }

    double windowLevel() const { return _level; }
    void setWindowLevel(double level) { _level = level; }
    ViewController* rootViewController() const { return _root.get(); }
    // The controller's view becomes the window's first subview, window-sized.
    void setRootViewController(ViewController* controller);
    // Adds the window to the application (if needed) and makes it key.
    void makeKeyAndVisible();

    // The view that takes a touch at the point (window coordinates), or null
    // when it falls through to the game.
    View* touchTarget(Point point);

private:
    double _level = 0;
    ge::RefPtr<ViewController> _root;
};

class Application {
public:
    static Application& shared();

    // The main screen's bounds in points. Tests set it; the view overlay
    // sets it from the engine's visible size.
    Rect mainScreenBounds() const { return _screen; }
    void setMainScreenBounds(const Rect& bounds);
    double screenScale() const { return _scale; }
    void setScreenScale(double scale) { _scale = scale; }

    const std::vector<ge::RefPtr<Window>>& windows() const { return _windows; }
    Window* keyWindow() const { return _key; }
    void addWindow(Window* window);
    void removeWindow(Window* window);
    void makeKey(Window* window);
    // The key window, made (screen-sized, with a plain root controller that
    // stands for the game's view) when there is none.
    Window* ensureKeyWindow();
    // The top of the presented chain from the key window's root controller.
    ViewController* topViewController() const;

    // A touch in window points (top-left origin). True when a window took
    // it (for Began) or the touch is one a window took (later phases).
    bool handleTouch(TouchPhase phase, int id, Point location);
    // Cancels every touch in progress.
    void cancelAllTouches();

    // Lays out every window's tree.
    void layoutIfNeeded();
    // Back to no windows, the default screen and no touches (tests).
    void reset();

private:
    Application();
    struct TouchRecord {
        ge::RefPtr<View> view;
        ge::RefPtr<Window> window;
        std::vector<ge::RefPtr<GestureRecognizer>> recognizers;
        Touch touch;
        bool cancelledInView = false;
    };
    void deliver(TouchRecord& record, TouchPhase phase);

    Rect _screen;
    double _scale = 1.0;
    std::vector<ge::RefPtr<Window>> _windows;
    Window* _key = nullptr;
    std::map<int, TouchRecord> _touches;
};

}  // namespace platform::ui
