/*
 * Acts as a user on the live view tree: searches walk all the windows, gestures enter through
 * Application::handleTouch, and results are read back from the views or the alert presenter. An
 * action that gets as far as the toolkit ends in pass(), which is advance(0) and so one step(0),
 * letting queued calls and layout settle before the caller looks again. Searches return raw
 * pointers that own nothing, so find a view again after an action that may remove it.
 */
#include "views/ViewDriver.h"

#include <cstdio>
#include <functional>

#include "app/AlertController.h"
#include "foundation/MainQueue.h"
#include "views/Clock.h"

namespace platform::ui {
namespace {

// Layout runs on both sides of the clock: first so timers see frames that reflect the drained
// calls, then again to take in what the timers changed.
void step(double seconds) {
    MainQueue::shared().drain();
    Application::shared().layoutIfNeeded();
    Clock::shared().advance(seconds);
    Application::shared().layoutIfNeeded();
}

// Alpha is tested view by view, not multiplied down the chain: 0.05 inside 0.1 still counts as
// visible. Position and covering views are not considered. The view must not be null.
bool visibleInTree(const View* view) {
    for (const View* v = view; v; v = v->superview())
        if (v->isHidden() || v->alpha() < 0.01) return false;
    return view->window() != nullptr;
}

std::string textOf(const View* view) {
    if (auto* label = dynamic_cast<const Label*>(view)) return label->text();
    if (auto* button = dynamic_cast<const Button*>(view)) return button->currentTitle();
    if (auto* field = dynamic_cast<const TextField*>(view)) return field->text();
    return {};
}

}  // namespace

void ViewDriver::advance(double seconds) {
    constexpr double kStep = 1.0 / 60.0;
    // Negative and NaN both become 0, leaving just the final step. For 0.04 the steps are 1/60,
    // 1/60 and about 0.0067; the 1e-9 limit keeps a rounding remainder from adding another.
    double left = seconds > 0 ? seconds : 0;
    while (left > 1e-9) {
        double dt = left < kStep ? left : kStep;
        step(dt);
        left -= dt;
    }
    // Drains once more, so calls queued by the last timed step have run on return.
    step(0);
}

bool ViewDriver::present(ViewController* controller, bool animated) {
    Application::shared().ensureKeyWindow();
    ViewController* top = Application::shared().topViewController();
    bool presented = top && top->presentViewController(controller, animated);
    pass();
    return presented;
}

std::vector<View*> ViewDriver::allViews() const {
    std::vector<View*> views;
    // A parent is listed before its subviews, so the searches meet the outer of two matching views
    // first.
    std::function<void(View*)> walk = [&](View* view) {
        views.push_back(view);
        for (auto& subview : view->subviews()) walk(subview.get());
    };
    for (auto& window : Application::shared().windows()) walk(window.get());
    return views;
}

View* ViewDriver::find(const std::string& accessibilityId) const {
    for (View* view : allViews())
        if (view->accessibilityId() == accessibilityId && visibleInTree(view)) return view;
    return nullptr;
}

View* ViewDriver::findByText(const std::string& text) const {
    for (View* view : allViews()) {
        // A button is matched by its current title; its direct label is passed over so that the
        // caller gets the control and not its inner part.
        if (dynamic_cast<Label*>(view) && dynamic_cast<Button*>(view->superview())) continue;
        if (textOf(view) == text && visibleInTree(view)) return view;
    }
    return nullptr;
}

Button* ViewDriver::findButton(const std::string& title) const {
    for (Button* button : all<Button>())
        if (button->currentTitle() == title && visibleInTree(button)) return button;
    return nullptr;
}

bool ViewDriver::tap(View* view) {
    if (!view || !visibleInTree(view)) return false;
    Window* window = view->window();
    Rect bounds = view->bounds();
    Point center = view->convertPoint({bounds.midX(), bounds.midY()}, nullptr);
    // Worked out before the touch is sent, since handling the tap may move or remove the view. A
    // hit on a subview or on an ancestor of the view counts as reaching it.
    View* hit = window->touchTarget(center);
    bool reaches = hit && (hit->isDescendantOf(view) || view->isDescendantOf(hit));
    // handleTouch subtracts the window's origin again: centre (50, 30) in a window at (20, 0) is
    // sent as (70, 30).
    tapAt({center.x + window->frame().x, center.y + window->frame().y});
    return reaches;
}

void ViewDriver::tapAt(Point windowPoint) {
    int id = _nextTouch++;
    Application::shared().handleTouch(TouchPhase::Began, id, windowPoint);
    Application::shared().handleTouch(TouchPhase::Ended, id, windowPoint);
    pass();
}

void ViewDriver::drag(const std::vector<Point>& points) {
    if (points.empty()) return;
    // One id ties the phases together, and a new one per gesture keeps it apart from the driver's
    // earlier touches. A single point gives Began and Ended with no move.
    int id = _nextTouch++;
    Application::shared().handleTouch(TouchPhase::Began, id, points.front());
    for (size_t i = 1; i < points.size(); ++i) Application::shared().handleTouch(TouchPhase::Moved, id, points[i]);
    Application::shared().handleTouch(TouchPhase::Ended, id, points.back());
    pass();
}

bool ViewDriver::type(TextField* field, const std::string& text) {
    if (!field) return false;
    tap(field);
    // Focus decides, not the result of tap(), which is ignored here.
    if (!field->input().isFirstResponder()) return false;
    bool typed = field->input().typeText(text);
    pass();
    return typed;
}

std::string ViewDriver::alertTitle() const {
    AlertController* alert = AlertPresenter::shared().topAlert();
    return alert ? alert->title() : std::string();
}

std::string ViewDriver::alertMessage() const {
    AlertController* alert = AlertPresenter::shared().topAlert();
    return alert ? alert->message() : std::string();
}

bool ViewDriver::tapAlertButton(const std::string& title) {
    bool tapped = AlertPresenter::shared().tapButton(title);
    pass();
    return tapped;
}

std::string ViewDriver::dump(const View* root) {
    std::string out;
    std::function<void(const View*, int)> walk = [&](const View* view, int depth) {
        char line[256];
        const Rect& f = view->frame();
        // The width depth * 2 pads an empty string to make the indent. snprintf cuts the line at
        // 255 characters; the view's text is appended separately and stays whole.
        std::snprintf(line, sizeof line, "%*s%s%s%s (%g, %g, %g, %g)%s", depth * 2, "", view->kindName(),
                      view->accessibilityId().empty() ? "" : " #", view->accessibilityId().c_str(), f.x, f.y,
                      f.width, f.height, view->isHidden() ? " hidden" : "");
        out += line;
        std::string text = textOf(view);
        if (!text.empty()) out += " \"" + text + "\"";
        out += "\n";
        // The title is already printed, so the button's inner views are left out.
        if (dynamic_cast<const Button*>(view)) return;
        for (auto& subview : view->subviews()) walk(subview.get(), depth + 1);
    };
    if (root) walk(root, 0);
    return out;
}

std::string ViewDriver::dumpWindows() const {
    std::string out;
    for (auto& window : Application::shared().windows()) out += dump(window.get());
    return out;
}

}  // namespace platform::ui
