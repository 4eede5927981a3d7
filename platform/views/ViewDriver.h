#pragma once
// Drives the toolkit as a player would, for tests and the debug console:
// finds views, taps them through the real touch routing, types into text
// fields, drags, presses alert buttons and moves the toolkit's clock (which
// also runs what the main queue holds).
//
//   ui::ViewDriver driver;
//   driver.present(controller);
//   driver.tap(driver.findButton("支付"));
//   driver.advance(0.5);
#include <string>
#include <vector>

#include "views/Controls.h"
#include "views/Window.h"

namespace platform::ui {

class ViewDriver {
public:
    // Lays out the windows and runs the due calls and the main queue: what
    // a frame of the overlay does.
    void pass() { advance(0); }
    // Moves the toolkit's clock, running the main queue before each step
    // (steps of at most 1/60 s, so replies and timers interleave as in
    // frames).
    void advance(double seconds);

    // Presents the controller over the key window's top controller.
    bool present(ViewController* controller, bool animated = false);

    // The views of every window in drawing order, depth first.
    std::vector<View*> allViews() const;
    // The first visible view with the accessibility id, or null.
    View* find(const std::string& accessibilityId) const;
    // The first visible label (or button) whose text is `text`.
    View* findByText(const std::string& text) const;
    Button* findButton(const std::string& title) const;
    template <class T>
    std::vector<T*> all() const {
        std::vector<T*> found;
        for (View* view : allViews())
            if (auto* typed = dynamic_cast<T*>(view)) found.push_back(typed);
        return found;
    }

    // A touch down and up at the view's centre (or a point of the window).
    // False when the view is null, not on screen or the touch lands on
    // another view (covered, hidden, outside its superview).
    bool tap(View* view);
    void tapAt(Point windowPoint);
    // A touch that moves through the points (window coordinates) and lifts.
    void drag(const std::vector<Point>& points);
    // Taps the field and types the text (each character asked of the
    // field's delegate); false when the field did not take the focus.
    bool type(TextField* field, const std::string& text);

    // The top alert's title and message, and pressing one of its buttons.
    std::string alertTitle() const;
    std::string alertMessage() const;
    bool tapAlertButton(const std::string& title);

    // The tree as indented text, for failure messages.
    static std::string dump(const View* root);
    std::string dumpWindows() const;

private:
    int _nextTouch = 100;
};

}  // namespace platform::ui
